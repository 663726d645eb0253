/*
 * Tests for the login response and for CLoginTable, with time driven by a CManualClock.
 * LoginResponseFor and IsValidLoginResponse turn a password and a ten-digit challenge into a
 * 20-hex-digit answer, and NewChallenge makes those challenges. The table keeps one record per
 * digits-only client identifier: IssueChallenge opens or refreshes that record for a peer address,
 * and CheckResponse uses up the challenge whatever the result. The fixture's helpers chain
 * Challenge, LoginResponseFor and Check to model one client's round trip. The tests pin single
 * use, login purpose, expiry, a limit of six records and two per address, and doubling pauses
 * after repeated failures.
 */
#include "web/login_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "web/login_response.h"

namespace korvan {
namespace {

// Both peers use the same port and differ only in the last address byte, so the per-address rules
// treat them as two peers.
constexpr PeerAddress kPeer{{192, 168, 1, 20}, 4000};
constexpr PeerAddress kOtherPeer{{192, 168, 1, 21}, 4000};

TEST(LoginResponseTest, MatchesTheAgreedHmacVector) {
  // HMAC-SHA256 keyed with the password's UTF-8 bytes over the ten digits, first 20 hex digits;
  // the login page's script is checked against the same values.
  EXPECT_EQ(LoginResponseFor("secret", "0123456789"), "1212b0f91afdc1c47cb2");
  // The password is passed as raw UTF-8 bytes, and those bytes are keyed exactly as given.
  EXPECT_EQ(LoginResponseFor("p\xC3\xA4sswort", "4711000042"), "cbba0ad4cb63ff6fc826");
  EXPECT_TRUE(IsValidLoginResponse("secret", "0123456789", "1212b0f91afdc1c47cb2"));
  // The wrong answers are one digit off, upper case, one digit short, and empty, so the comparison
  // must be exact in both case and length.
  for (const char* wrong : {"1266cbe4720d6345dd30", "1266CBE4720D6345DD31", "1266cbe4720d6345dd3", ""}) {
    EXPECT_FALSE(IsValidLoginResponse("secret", "0123456789", wrong)) << wrong;
  }
}

TEST(LoginResponseTest, ChallengesAreTenFreshDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string challenge = NewChallenge();
    ASSERT_EQ(challenge.size(), kChallengeLength);
    EXPECT_EQ(challenge.find_first_not_of("0123456789"), std::string::npos) << challenge;
    seen.insert(challenge);
  }
  // Fifty challenges drawn from ten-digit space are expected to be all distinct.
  EXPECT_EQ(seen.size(), 50u);
}

class LoginTableTest : public ::testing::Test {
 protected:
  // value_or("") turns a refused challenge into an empty string, which is what the tests check for
  // refusal.
  std::string Challenge(const std::string& client, const PeerAddress& peer = kPeer) {
    return logins_.IssueChallenge(client, peer).value_or("");
  }
  bool Check(const std::string& client, const std::string& response, const std::string& password,
             LoginPurpose purpose = LoginPurpose::kLogin, const PeerAddress& peer = kPeer) {
    return logins_.CheckResponse(client, response, password, purpose, peer);
  }
  // The same password is used on both sides, so this helper succeeds unless the table itself
  // refuses.
  bool LogIn(const std::string& client, const std::string& password = "pw") {
    return Check(client, LoginResponseFor(password, Challenge(client)), password);
  }

  CManualClock clock_{1000};
  CLoginTable logins_{clock_};
};

TEST_F(LoginTableTest, AChallengeIsUsedOnceWhateverTheResult) {
  const std::string challenge = Challenge("0000000001");
  ASSERT_EQ(challenge.size(), 10u);
  const std::string response = LoginResponseFor("pw", challenge);
  EXPECT_FALSE(logins_.IsLoggedIn("0000000001"));
  EXPECT_TRUE(Check("0000000001", response, "pw"));
  EXPECT_TRUE(logins_.IsLoggedIn("0000000001"));
  // Replaying a used response fails, and the failed check also clears the login made just before.
  EXPECT_FALSE(Check("0000000001", response, "pw")) << "the same response twice";
  EXPECT_FALSE(logins_.IsLoggedIn("0000000001")) << "a failed check logs out";

  const std::string next = Challenge("0000000001");
  // A wrong answer uses up the challenge, so the right answer that follows to the same challenge
  // fails too.
  EXPECT_FALSE(Check("0000000001", LoginResponseFor("other", next), "pw"));
  EXPECT_FALSE(Check("0000000001", LoginResponseFor("pw", next), "pw")) << "used up by the wrong try";
  EXPECT_FALSE(Check("0000000002", LoginResponseFor("pw", next), "pw")) << "unknown client";
}

TEST_F(LoginTableTest, OnlyALoginLogsInAndAnEmptyPasswordNeverPasses) {
  // A kCommand check passes but does not mark the client as logged in.
  EXPECT_TRUE(Check("0000000001", LoginResponseFor("pw", Challenge("0000000001")), "pw", LoginPurpose::kCommand));
  EXPECT_FALSE(logins_.IsLoggedIn("0000000001"));
  // Even a response computed from the empty password fails against the empty password.
  EXPECT_FALSE(Check("0000000001", LoginResponseFor("", Challenge("0000000001")), ""));
  EXPECT_FALSE(logins_.IsLoggedIn("0000000001"));
}

TEST_F(LoginTableTest, IdentifiersMustBeDigits) {
  // Non-digit and empty identifiers are refused before any record is made.
  EXPECT_EQ(logins_.IssueChallenge("00000a0001", kPeer), std::nullopt);
  EXPECT_EQ(logins_.IssueChallenge("", kPeer), std::nullopt);
  EXPECT_EQ(logins_.RecordCount(), 0u);
}

TEST_F(LoginTableTest, RecordsExpireAfterThirtySecondsWithoutUse) {
  ASSERT_TRUE(LogIn("0000000001"));
  // After exactly 30000 ms the record is still valid, and the IsLoggedIn call renews it, so the
  // next 30001 ms are counted from this point.
  clock_.Advance(30000);
  EXPECT_TRUE(logins_.IsLoggedIn("0000000001")) << "30 s exactly still counts, and renews";
  clock_.Advance(30001);
  EXPECT_FALSE(logins_.IsLoggedIn("0000000001"));
  // The expired record still holds its identifier until PurgeExpired runs, so a new challenge for
  // it is refused.
  EXPECT_EQ(logins_.IssueChallenge("0000000001", kPeer), std::nullopt) << "an expired record waits for the purge";
  const std::string late = Challenge("0000000002");
  clock_.Advance(30001);
  // The challenge was issued and then left unanswered for 30001 ms, so it expired before the
  // check.
  EXPECT_FALSE(Check("0000000002", LoginResponseFor("pw", late), "pw")) << "expired before its answer";
  logins_.PurgeExpired();
  EXPECT_EQ(logins_.RecordCount(), 0u);
  EXPECT_TRUE(LogIn("0000000001"));
}

// The n-th address of a little network.
PeerAddress Address(int n) { return PeerAddress{{10, 0, 0, static_cast<std::uint8_t>(n)}, 4000}; }

// Client(n) gives "00000000" followed by 10 + n, for example Client(0) is "0000000010" and
// Client(6) is "0000000016", which keeps every identifier ten digits long.
std::string Client(int n) { return "00000000" + std::to_string(10 + n); }

TEST_F(LoginTableTest, SixClientsAtMostAndNewcomersReplaceThoseThatNeverLoggedIn) {
  std::string challenges[6];
  for (int i = 0; i < 6; ++i) {
    challenges[i] = Challenge(Client(i), Address(i));
    ASSERT_FALSE(challenges[i].empty()) << i;
    // Advancing 10 ms per client orders the issue times, so client 0 is the oldest.
    clock_.Advance(10);
  }
  EXPECT_EQ(logins_.RecordCount(), 6u);
  // Clients 1 and 4 log in and clients 0 and 2 ask again: of those that never logged in,
  // client 3 has waited longest.
  for (int i : {1, 4}) {
    ASSERT_TRUE(Check(Client(i), LoginResponseFor("pw", challenges[i]), "pw", LoginPurpose::kLogin, Address(i)));
  }
  // Asking again refreshes clients 0 and 2, which leaves client 3 as the oldest record that never
  // logged in.
  for (int i : {0, 2}) challenges[i] = Challenge(Client(i), Address(i));

  // The table is full, so the newcomer takes client 3's record and the count stays at 6.
  const std::string late = Challenge(Client(6), Address(6));
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(logins_.RecordCount(), 6u);
  EXPECT_TRUE(Check(Client(6), LoginResponseFor("pw", late), "pw", LoginPurpose::kLogin, Address(6)));
  EXPECT_FALSE(Check(Client(3), LoginResponseFor("pw", challenges[3]), "pw", LoginPurpose::kLogin, Address(3)))
      << "its record was given to the newcomer";
  for (int i : {1, 4, 6}) EXPECT_TRUE(logins_.IsLoggedIn(Client(i))) << i;

  // With every record logged in, a newcomer finds no place until one expires; an expired
  // record is taken before any purge.
  for (int i : {0, 2, 5}) {
    ASSERT_TRUE(Check(Client(i), LoginResponseFor("pw", Challenge(Client(i), Address(i))), "pw",
                      LoginPurpose::kLogin, Address(i)))
        << i;
  }
  // All six records are logged in and none has expired, so there is no place for client 7.
  EXPECT_EQ(logins_.IssueChallenge(Client(7), Address(7)), std::nullopt);
  // At exactly kExpiryMs nothing has expired yet, and the IsLoggedIn calls below renew five of the
  // clients; client 5 is not renewed, so one more millisecond expires it and client 7 takes its
  // record.
  clock_.Advance(CLoginTable::kExpiryMs);
  for (int i : {0, 1, 2, 4, 6}) EXPECT_TRUE(logins_.IsLoggedIn(Client(i))) << i;
  clock_.Advance(1);
  EXPECT_FALSE(Challenge(Client(7), Address(7)).empty()) << "client 5 expired";
  EXPECT_EQ(logins_.RecordCount(), 6u);
  for (int i : {0, 1, 2, 4, 6}) EXPECT_TRUE(logins_.IsLoggedIn(Client(i))) << i;
}

TEST_F(LoginTableTest, OneAddressHoldsTwoRecords) {
  // An address that asks under one identifier after another keeps only its last two.
  for (int i = 0; i < 6; ++i) {
    ASSERT_FALSE(Challenge(Client(i)).empty()) << i;
    clock_.Advance(10);
  }
  // All six identifiers come from kPeer, so only the last two, Client(4) and Client(5), remain.
  EXPECT_EQ(logins_.RecordCount(), 2u);
  // Client(3)'s record was replaced, so any response for it now fails as unknown.
  EXPECT_FALSE(Check(Client(3), "00000000000000000000", "pw")) << "replaced: unknown now";
  // Asking again for Client(5) replaces its challenge without adding a third record.
  const std::string last = Challenge(Client(5));
  EXPECT_TRUE(Check(Client(5), LoginResponseFor("pw", last), "pw"));

  // Once both of its records are logged in, it gets no third.
  ASSERT_TRUE(LogIn(Client(4)));
  EXPECT_EQ(logins_.IssueChallenge(Client(6), kPeer), std::nullopt);
  EXPECT_TRUE(logins_.IsLoggedIn(Client(4)));
  EXPECT_TRUE(logins_.IsLoggedIn(Client(5)));
  // Other addresses still find their places.
  for (int i = 7; i < 11; ++i) EXPECT_FALSE(Challenge(Client(i), Address(i)).empty()) << i;
  EXPECT_EQ(logins_.RecordCount(), 6u);
}

TEST_F(LoginTableTest, RepeatedFailuresMakeThePeerWaitLongerAndLonger) {
  // The response is fixed and wrong, so each call counts as one failure for kPeer.
  const auto fail = [&] { return Check("0000000001", "00000000000000000000", "pw"); };
  for (int i = 0; i < 4; ++i) {
    Challenge("0000000001");
    EXPECT_FALSE(fail());
  }
  EXPECT_FALSE(Challenge("0000000001").empty()) << "four failures are tolerated";
  EXPECT_FALSE(fail());
  // The fifth failure starts a pause of kFirstPauseMs for kPeer.
  EXPECT_EQ(logins_.IssueChallenge("0000000001", kPeer), std::nullopt) << "the fifth makes it wait";
  EXPECT_FALSE(Challenge("0000000009", kOtherPeer).empty()) << "other peers are not held up";
  // After the first pause one more failure doubles the wait, so kFirstPauseMs later the peer is
  // still refused, and after twice that it may log in again.
  clock_.Advance(CLoginTable::kFirstPauseMs);
  const std::string challenge = Challenge("0000000001");
  ASSERT_FALSE(challenge.empty());
  EXPECT_FALSE(fail());
  clock_.Advance(CLoginTable::kFirstPauseMs);
  EXPECT_EQ(logins_.IssueChallenge("0000000001", kPeer), std::nullopt) << "the pause has doubled";
  clock_.Advance(CLoginTable::kFirstPauseMs);
  // The successful login resets the failure count, so the single failure that follows causes no
  // pause.
  EXPECT_TRUE(LogIn("0000000001"));
  Challenge("0000000001");
  EXPECT_FALSE(fail());
  EXPECT_FALSE(Challenge("0000000001").empty()) << "a success starts the count afresh";
}

}  // namespace
}  // namespace korvan
