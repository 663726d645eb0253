#pragma once
// The remote clients known to the web server: each asks for a challenge ("r"), proves a password
// with the response to it, and after a login may fetch the guarded pictures while it keeps coming
// back within 30 seconds. A peer that keeps failing is made to wait before it may try again.
// The few records cannot be filled by one address asking for challenges: each address holds at
// most two, and a new client takes the place of the record least recently used among those that
// never logged in. Every operation is safe from several connection threads at once.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "web/http_request.h"

namespace korvan {

// What a checked response is for: only a login sets the logged-in state.
enum class LoginPurpose { kCommand, kLogin };

class CLoginTable {
 public:
  static constexpr std::size_t kMaxRecords = 6;
  static constexpr std::size_t kMaxRecordsPerAddress = 2;
  static constexpr std::int64_t kExpiryMs = 30000;
  // Failures from one address tolerated before it must wait; each further failure doubles the
  // wait, from kFirstPauseMs up to kLongestPauseMs.
  static constexpr int kFailuresBeforePause = 5;
  static constexpr std::int64_t kFirstPauseMs = 1000;
  static constexpr std::int64_t kLongestPauseMs = 5 * 60 * 1000;

  explicit CLoginTable(const IClock& clock) : clock_(clock) {}

  // A new challenge for `clientId` (ten digits). A new client whose address holds two records
  // already replaces the one of them that expired or never logged in, least recently used
  // first; in a full table it replaces such a record of any address. Nullopt when no record can
  // be replaced, the client's record has expired, the identifier is not made of digits, `peer`
  // must still wait, or no random digits could be had.
  std::optional<std::string> IssueChallenge(std::string_view clientId, const PeerAddress& peer);
  // The client has logged in and its record has not expired; renews the record.
  bool IsLoggedIn(std::string_view clientId);
  // Checks `response` against the client's last challenge, which is used up whatever the result.
  // An empty password is never accepted. A success renews the record (and logs the client in
  // for kLogin); a failure logs it out and counts against `peer`.
  bool CheckResponse(std::string_view clientId, std::string_view response, std::string_view password,
                     LoginPurpose purpose, const PeerAddress& peer);
  // Drops the expired records and the failure counts nobody needs any more.
  void PurgeExpired();

  std::size_t RecordCount() const;

 private:
  struct LoginRecord {
    std::string clientId;
    bool loggedIn = false;
    std::int64_t lastUse = 0;
    std::string challenge;
    // The address that asked for the record first.
    std::uint32_t address = 0;
  };
  struct PeerFailures {
    int count = 0;
    std::int64_t lastFailure = 0;
    std::int64_t blockedUntil = 0;
  };

  bool Expired(const LoginRecord& record, std::int64_t now) const { return now - record.lastUse > kExpiryMs; }
  LoginRecord* Find(std::string_view clientId);
  // The record a new client of `address` may take, or a new place; nullptr when there is none.
  LoginRecord* PlaceFor(std::uint32_t address, std::int64_t now);
  bool MustWait(std::uint32_t peer, std::int64_t now) const;
  void CountFailure(std::uint32_t peer, std::int64_t now);

  const IClock& clock_;
  mutable std::mutex mutex_;
  std::vector<LoginRecord> records_;
  std::map<std::uint32_t, PeerFailures> failures_;
};

}  // namespace korvan
