#pragma once
// Assembles SMTP replies from what the socket delivers: a reply may arrive in pieces, and may
// span several lines ("250-first", "250-second", "250 last"); it is complete with its last line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

struct SmtpReply {
  int code = 0;                    // the three digits
  std::vector<std::string> lines;  // the text after the code and separator, one per line

  bool Positive() const { return code >= 200 && code < 300; }
  // True when a line's first word is `keyword` (case-insensitive): an EHLO extension.
  bool HasKeyword(std::string_view keyword) const;
  // The words after `keyword` on its line, e.g. the mechanisms of "AUTH PLAIN LOGIN".
  std::vector<std::string> KeywordArguments(std::string_view keyword) const;
};

class CSmtpReplyReader {
 public:
  enum class State { kIncomplete, kComplete, kMalformed };

  // A reply longer than this is refused as malformed.
  static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

  // Takes received bytes; once kComplete, Take() hands the reply out.
  State Feed(std::string_view bytes);
  // The completed reply; bytes already received after it stay for the next one.
  SmtpReply Take();
  // Bytes received that belong to no completed reply yet.
  bool Buffered() const { return !pending_.empty() || !reply_.lines.empty(); }

 private:
  State Parse();

  std::string pending_;
  SmtpReply reply_;
  std::size_t replyBytes_ = 0;  // lines of the current reply taken from pending_
  State state_ = State::kIncomplete;
};

}  // namespace korvan
