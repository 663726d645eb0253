#include "web/http_request_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "web/http_target_path.h"

namespace korvan {
namespace {

// Reads tokens ended by a blank, CR or LF, skipping only blanks between them.
class CLineReader {
 public:
  explicit CLineReader(std::string_view bytes) : bytes_(bytes) {}

  std::string_view NextToken() {
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && bytes_[pos_] != ' ' && bytes_[pos_] != '\r' &&
           bytes_[pos_] != '\n') {
      ++pos_;
    }
    const std::string_view token = bytes_.substr(start, pos_ - start);
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    return token;
  }

  // A lone LF is taken as a line end too (as RFC 9112 allows); a lone CR is not.
  bool AtLineEnd() const { return bytes_.substr(pos_, 2) == "\r\n" || bytes_.substr(pos_, 1) == "\n"; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool IsSchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// A target in absolute form starts with a scheme: a letter, then letters, digits, "+", "-"
// or ".", then ":".
bool IsAbsoluteForm(std::string_view target) {
  const std::size_t colon = target.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (std::isalpha(static_cast<unsigned char>(target[0])) == 0) return false;
  return std::all_of(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeCharacter);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The path and query of an "http://host[:port]/path?query" target that names `self`;
// nullopt for another scheme, host or port, and for a target with user information.
std::optional<std::string_view> LocalPartOf(std::string_view target, const ServerIdentity& self) {
  constexpr std::string_view kScheme = "http://";
  if (target.size() < kScheme.size() || !EqualsIgnoringCase(target.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  target.remove_prefix(kScheme.size());
  const std::size_t authorityEnd = std::min(target.find_first_of("/?#"), target.size());
  const std::string_view authority = target.substr(0, authorityEnd);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  std::uint32_t port = 80;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view digits = authority.substr(colon + 1);
    // "host:" is the default port, as RFC 3986 has it.
    if (!digits.empty()) {
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
      if (error != std::errc() || end != digits.data() + digits.size() || port > 65535) return std::nullopt;
    }
  }
  // A fully qualified name may end in a dot.
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || port != self.port) return std::nullopt;
  const bool ours = std::any_of(self.hosts.begin(), self.hosts.end(),
                                [&](const std::string& name) { return EqualsIgnoringCase(host, name); });
  if (!ours) return std::nullopt;
  return target.substr(authorityEnd);
}

}  // namespace

std::size_t FindRequestLineEnd(std::string_view received) {
  const std::size_t lineFeed = received.find('\n');
  return lineFeed == std::string_view::npos ? lineFeed : lineFeed + 1;
}

ParsedRequestLine ParseRequestLine(std::string_view received, std::string_view defaultDocument,
                                   const ServerIdentity& self) {
  ParsedRequestLine parsed;
  CLineReader reader(received);

  const std::string_view method = reader.NextToken();
  if (method == "GET") {
    parsed.method = HttpMethod::kGet;
  } else if (method == "HEAD") {
    parsed.method = HttpMethod::kHead;
  } else {
    return parsed;
  }

  const std::string_view target = reader.NextToken();
  parsed.target = target;
  std::string_view local = target;
  if (IsAbsoluteForm(target)) {
    const std::optional<std::string_view> ours = LocalPartOf(target, self);
    if (!ours) return parsed;
    local = *ours;
  }
  const std::size_t question = local.find('?');
  const std::string_view rawPath = local.substr(0, question);
  if (question != std::string_view::npos) parsed.query = local.substr(question);

  const std::string_view version = reader.NextToken();
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return parsed;
  if (!reader.AtLineEnd()) return parsed;

  switch (ResolveTargetPath(rawPath, defaultDocument, parsed.path)) {
    case TargetPathOutcome::kInside:
      parsed.outcome = RequestLineOutcome::kParsed;
      break;
    case TargetPathOutcome::kMalformed:
      parsed.outcome = RequestLineOutcome::kBadRequest;
      parsed.path.clear();
      break;
    case TargetPathOutcome::kForbidden:
      parsed.outcome = RequestLineOutcome::kForbiddenPath;
      parsed.path.clear();
      break;
  }
  return parsed;
}

}  // namespace korvan
