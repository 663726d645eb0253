/*
 * The login records and per-address failure counts sit behind one mutex; each public method reads
 * the clock, takes the lock and works on records_ and failures_. IssueChallenge places or renews a
 * record, CheckResponse uses up its challenge and may log it in, IsLoggedIn renews it, and
 * PurgeExpired drops what has expired. The private helpers are called only with the lock held.
 */
#include "web/login_table.h"

#include <algorithm>

#include "web/login_response.h"

namespace korvan {
namespace {

std::uint32_t AddressKey(const PeerAddress& peer) {
  // Packs the four octets with the first one highest: {1, 2, 3, 4} becomes 0x01020304.
  return static_cast<std::uint32_t>(peer.ipv4[0]) << 24 | static_cast<std::uint32_t>(peer.ipv4[1]) << 16 |
         static_cast<std::uint32_t>(peer.ipv4[2]) << 8 | peer.ipv4[3];
}

bool AllDigits(std::string_view text) {
  // An empty identifier counts as not made of digits.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Peers remembered for their failures; beyond this the one that failed longest ago is forgotten.
constexpr std::size_t kMaxRememberedPeers = 1024;
// A peer's failures are forgotten this long after its last one.
constexpr std::int64_t kForgetFailuresMs = 15 * 60 * 1000;

}  // namespace

CLoginTable::LoginRecord* CLoginTable::Find(std::string_view clientId) {
  for (LoginRecord& record : records_) {
    if (record.clientId == clientId) return &record;
  }
  return nullptr;
}

CLoginTable::LoginRecord* CLoginTable::PlaceFor(std::uint32_t address, std::int64_t now) {
  // Only unexpired records count toward an address's share; expired ones still take a place in
  // records_ until they are purged.
  const auto held = static_cast<std::size_t>(std::count_if(
      records_.begin(), records_.end(),
      [&](const LoginRecord& record) { return record.address == address && !Expired(record, now); }));
  const bool ownOnly = held >= kMaxRecordsPerAddress;
  // Once the share is reached, the address may only replace one of its own records, even when the
  // table has room.
  if (!ownOnly && records_.size() < kMaxRecords) {
    records_.emplace_back();
    return &records_.back();
  }
  // An expired record first, then the one that never logged in and was used least recently: a
  // client in the middle of its login has just asked for its challenge.
  LoginRecord* best = nullptr;
  for (LoginRecord& record : records_) {
    if (ownOnly && record.address != address) continue;
    const bool expired = Expired(record, now);
    // A live logged-in client is never displaced; when every candidate is one, nullptr is
    // returned.
    if (!expired && record.loggedIn) continue;
    if (best == nullptr) {
      best = &record;
      continue;
    }
    const bool bestExpired = Expired(*best, now);
    if (expired != bestExpired) {
      if (expired) best = &record;
    } else if (record.lastUse < best->lastUse) {
      best = &record;
    }
  }
  return best;
}

bool CLoginTable::MustWait(std::uint32_t peer, std::int64_t now) const {
  const auto found = failures_.find(peer);
  return found != failures_.end() && now < found->second.blockedUntil;
}

void CLoginTable::CountFailure(std::uint32_t peer, std::int64_t now) {
  // When the map is full, a new peer evicts the one whose last failure is oldest.
  if (failures_.size() >= kMaxRememberedPeers && !failures_.contains(peer)) {
    const auto oldest = std::min_element(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) {
      return a.second.lastFailure < b.second.lastFailure;
    });
    failures_.erase(oldest);
  }
  PeerFailures& failures = failures_[peer];
  ++failures.count;
  failures.lastFailure = now;
  if (failures.count >= kFailuresBeforePause) {
    // A count of 5 waits 1000 ms, 6 waits 2000, 13 waits 256000, and from 14 on the cap of 300000
    // holds; the 20 bounds the shift.
    const int doublings = std::min(failures.count - kFailuresBeforePause, 20);
    const std::int64_t pause = std::min(kFirstPauseMs << doublings, kLongestPauseMs);
    failures.blockedUntil = now + pause;
  }
}

std::optional<std::string> CLoginTable::IssueChallenge(std::string_view clientId, const PeerAddress& peer) {
  const std::int64_t now = clock_.MonotonicMs();
  std::lock_guard lock(mutex_);
  const std::uint32_t address = AddressKey(peer);
  if (MustWait(address, now)) return std::nullopt;
  LoginRecord* record = Find(clientId);
  // An expired record is not renewed by asking again.
  if (record != nullptr && Expired(*record, now)) return std::nullopt;
  // A known client may always ask again; a new one needs a place.
  if (record == nullptr && !AllDigits(clientId)) return std::nullopt;
  std::string challenge = NewChallenge();
  if (challenge.empty()) return std::nullopt;
  if (record == nullptr) {
    record = PlaceFor(address, now);
    if (record == nullptr) return std::nullopt;
    *record = LoginRecord{std::string(clientId), false, now, challenge, address};
  } else {
    // Asking again replaces the previous challenge, so only the newest one can be answered.
    record->challenge = challenge;
    record->lastUse = now;
  }
  return challenge;
}

bool CLoginTable::IsLoggedIn(std::string_view clientId) {
  const std::int64_t now = clock_.MonotonicMs();
  std::lock_guard lock(mutex_);
  LoginRecord* record = Find(clientId);
  if (record == nullptr || Expired(*record, now) || !record->loggedIn) return false;
  record->lastUse = now;
  return true;
}

bool CLoginTable::CheckResponse(std::string_view clientId, std::string_view response, std::string_view password,
                                LoginPurpose purpose, const PeerAddress& peer) {
  const std::int64_t now = clock_.MonotonicMs();
  const std::uint32_t address = AddressKey(peer);
  std::lock_guard lock(mutex_);
  LoginRecord* record = Find(clientId);
  if (record == nullptr) return false;
  // The challenge is taken out before any check, so each challenge allows one attempt; clear()
  // makes sure the moved-from string is empty.
  const std::string challenge = std::move(record->challenge);
  record->challenge.clear();
  bool valid = false;
  // While the peer must wait, no check runs and nothing is counted, but the response still fails.
  if (!Expired(*record, now) && !challenge.empty() && !password.empty() && !MustWait(address, now)) {
    valid = IsValidLoginResponse(password, challenge, response);
    // Only a real guess counts against the peer.
    if (!valid) CountFailure(address, now);
  }
  if (!valid) {
    // Any failed response, counted or not, logs the client out.
    record->loggedIn = false;
    return false;
  }
  record->lastUse = now;
  // A kCommand success renews the record but leaves loggedIn as it was.
  if (purpose == LoginPurpose::kLogin) record->loggedIn = true;
  // A success forgets the address's failures and any pause.
  failures_.erase(address);
  return true;
}

void CLoginTable::PurgeExpired() {
  const std::int64_t now = clock_.MonotonicMs();
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [&](const LoginRecord& record) { return Expired(record, now); });
  std::erase_if(failures_, [&](const auto& entry) {
    // A failure entry goes only once its pause is over and 15 minutes have passed since its last
    // failure.
    return now >= entry.second.blockedUntil && now - entry.second.lastFailure > kForgetFailuresMs;
  });
}

std::size_t CLoginTable::RecordCount() const {
  std::lock_guard lock(mutex_);
  // Includes expired records that are not yet purged.
  return records_.size();
}

}  // namespace korvan
