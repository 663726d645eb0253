/*
 * CSmtpReplyReader collects received bytes in pending_. Parse moves complete lines from there into
 * reply_ until a line with a blank separator completes the reply, or a bad line or too many bytes
 * mark it malformed. Take hands the reply out and parses whatever is still buffered, so a second
 * reply already received is ready without another Feed. SmtpReply's keyword queries split each
 * line into words to read EHLO extensions.
 */
#include "notify/smtp_reply.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

namespace korvan {
namespace {

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

bool SmtpReply::HasKeyword(std::string_view keyword) const {
  return std::any_of(lines.begin(), lines.end(), [keyword](const std::string& line) {
    const std::vector<std::string> words = Words(line);
    return !words.empty() && SameWord(words.front(), keyword);
  });
}

std::vector<std::string> SmtpReply::KeywordArguments(std::string_view keyword) const {
  for (const std::string& line : lines) {
    std::vector<std::string> words = Words(line);
    if (!words.empty() && SameWord(words.front(), keyword)) {
      words.erase(words.begin());
      return words;
    }
  }
  return {};
}

CSmtpReplyReader::State CSmtpReplyReader::Feed(std::string_view bytes) {
  if (state_ != State::kIncomplete) return state_;
  pending_.append(bytes);
  return Parse();
}

CSmtpReplyReader::State CSmtpReplyReader::Parse() {
  std::size_t end;
  while (state_ == State::kIncomplete && (end = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    // replyBytes_ counts consumed lines with their LF, so the 64 KiB limit below covers the whole
    // reply and not just the unparsed tail.
    replyBytes_ += end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "ddd", "ddd text" or "ddd-text"; every line of one reply carries the same code.
    const bool digits = line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](unsigned char c) {
                          return std::isdigit(c) != 0;
                        });
    // A bare "250" has no separator and counts as a last line with empty text.
    const char separator = line.size() > 3 ? line[3] : ' ';
    const int code = digits ? std::stoi(line.substr(0, 3)) : 0;
    // "250-A\r\n250 B\r\n" gives code 250 and lines "A" and "B"; "250-A" followed by "251 B" is
    // malformed, as is a line without three leading digits.
    if (!digits || (separator != ' ' && separator != '-') ||
        (!reply_.lines.empty() && code != reply_.code)) {
      state_ = State::kMalformed;
      break;
    }
    reply_.code = code;
    reply_.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
    if (separator == ' ') state_ = State::kComplete;
  }
  if (state_ == State::kIncomplete && replyBytes_ + pending_.size() > kMaxReplyBytes) {
    state_ = State::kMalformed;
  }
  return state_;
}

SmtpReply CSmtpReplyReader::Take() {
  SmtpReply reply = std::move(reply_);
  reply_ = {};
  replyBytes_ = 0;
  state_ = State::kIncomplete;
  // A malformed state is also reset here, so a reader can go on after Take.
  Parse();  // a reply that arrived whole behind this one is ready at once
  return reply;
}

}  // namespace korvan
