#include "web/http_request_parser.h"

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

  bool AtLineEnd() const { return bytes_.substr(pos_, 2) == "\r\n"; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::size_t FindRequestLineEnd(std::string_view received) {
  const std::size_t lineFeed = received.find('\n');
  return lineFeed == std::string_view::npos ? lineFeed : lineFeed + 1;
}

ParsedRequestLine ParseRequestLine(std::string_view received, std::string_view defaultDocument) {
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
  const std::size_t question = target.find('?');
  const std::string_view rawPath = target.substr(0, question);
  if (question != std::string_view::npos) parsed.query = target.substr(question);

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
