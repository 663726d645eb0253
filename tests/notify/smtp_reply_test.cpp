/*
 * Checks the incremental SMTP reply reader and the helpers that shape mail text. ReadByteByByte
 * feeds CSmtpReplyReader one byte per call. After each kComplete it takes the reply and feeds an
 * empty piece, so a reply already buffered can complete, and it stops at the first kMalformed. The
 * other tests cover Base64 broken into lines, the doubling of leading dots, and the folding of a
 * setting onto one header line.
 */
#include "notify/smtp_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/smtp_base64.h"
#include "notify/smtp_message.h"

namespace korvan {
namespace {

// Feeds `stream` one byte at a time, as the slowest network would deliver it.
std::vector<SmtpReply> ReadByteByByte(const std::string& stream, bool* malformed = nullptr) {
  CSmtpReplyReader reader;
  std::vector<SmtpReply> replies;
  for (const char c : stream) {
    CSmtpReplyReader::State state = reader.Feed(std::string(1, c));
    while (state == CSmtpReplyReader::State::kComplete) {
      replies.push_back(reader.Take());
      // An empty piece adds no bytes and only lets the reader finish a reply that is already in
      // its buffer.
      state = reader.Feed({});
    }
    if (state == CSmtpReplyReader::State::kMalformed) {
      if (malformed != nullptr) *malformed = true;
      break;
    }
  }
  return replies;
}

TEST(SmtpReplyTest, MultiLineRepliesArriveWholeWhateverTheirPieces) {
  const std::vector<SmtpReply> replies =
      ReadByteByByte("220-mail.test greets\r\n220 ready\r\n250-mail.test\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\n354\r\n");
  ASSERT_EQ(replies.size(), 3U);
  EXPECT_EQ(replies[0].code, 220);
  EXPECT_EQ(replies[0].lines, (std::vector<std::string>{"mail.test greets", "ready"}));
  EXPECT_TRUE(replies[1].HasKeyword("starttls"));
  EXPECT_EQ(replies[1].KeywordArguments("AUTH"), (std::vector<std::string>{"PLAIN", "LOGIN"}));
  // PLAIN appears only as an argument of AUTH, so it is not a keyword of its own.
  EXPECT_FALSE(replies[1].HasKeyword("PLAIN"));
  EXPECT_EQ(replies[2].code, 354);
  EXPECT_FALSE(replies[2].Positive());

  // Two replies in one piece: the second waits behind the first.
  CSmtpReplyReader reader;
  ASSERT_EQ(reader.Feed("250 OK\r\n221 bye\r\n"), CSmtpReplyReader::State::kComplete);
  EXPECT_EQ(reader.Take().code, 250);
  ASSERT_EQ(reader.Feed({}), CSmtpReplyReader::State::kComplete);
  EXPECT_EQ(reader.Take().code, 221);
}

TEST(SmtpReplyTest, MalformedRepliesAreRefused) {
  for (const std::string& stream : std::vector<std::string>{"hello\r\n", "25\r\n", "250-a\r\n220 b\r\n", "250+x\r\n",
                                   "250-" + std::string(CSmtpReplyReader::kMaxReplyBytes, 'x')}) {
    bool malformed = false;
    EXPECT_TRUE(ReadByteByByte(stream, &malformed).empty()) << stream.substr(0, 20);
    EXPECT_TRUE(malformed) << stream.substr(0, 20);
  }
}

TEST(SmtpMessageTest, Base64LinesBreakAfterEvery45Bytes) {
  const std::vector<std::uint8_t> bytes(45, 'a');
  const std::string text = Base64Lines(bytes);
  // A full 45-byte group gives 60 characters, then a CR LF pair and a second CR LF pair, 64 in
  // all. A single byte gives one line with one CR LF.
  EXPECT_EQ(text, Base64(std::string(45, 'a')) + "\r\n\r\n");
  EXPECT_EQ(text.size(), 64U);
  EXPECT_EQ(Base64("ab"), "YWI=");
  EXPECT_EQ(Base64Lines(std::vector<std::uint8_t>{'a'}), "YQ==\r\n");
}

TEST(SmtpMessageTest, DotsAtLineStartsAreDoubledAndSettingsStayOnOneLine) {
  // A dot at the start of the text or right after CR LF gets a second dot, while a dot elsewhere,
  // as in "b.", stays single.
  EXPECT_EQ(DotStuff(".a\r\nb.\r\n.\r\n..c"), "..a\r\nb.\r\n..\r\n...c");
  // CR, LF and tab each become one space, which is why "Alarm\r\n" turns into two spaces and the
  // "Bcc:" text stays inside the subject.
  EXPECT_EQ(SingleLine("Alarm\r\nBcc: x@y\t!"), "Alarm  Bcc: x@y !");
}

}  // namespace
}  // namespace korvan
