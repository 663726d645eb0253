// The web server's request line parser and the path it resolves below the web root. Besides
// crashes, a parsed path that could leave the root or name a dot-file stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/http_content_type.h"
#include "web/http_request_parser.h"
#include "web/http_target_path.h"

namespace {

// A path below the web root: "/"-separated names, none empty, none beginning with "." and
// none holding a backslash or a control byte.
void CheckInsideRoot(std::string_view path) {
  if (path.empty()) std::abort();
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view name =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (name.empty() || name.front() == '.') std::abort();
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\\' || byte < 0x20 || byte == 0x7F) std::abort();
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  korvan::FindRequestLineEnd(bytes);

  const korvan::ParsedRequestLine line = korvan::ParseRequestLine(bytes, "index.html");
  if (line.outcome == korvan::RequestLineOutcome::kParsed) {
    CheckInsideRoot(line.path);
    korvan::ContentTypeFor(line.path);
    if (!line.query.empty() && line.query.front() != '?') std::abort();
  }

  // The whole input as the path part of a target, without the request line's separators.
  std::string path;
  if (korvan::ResolveTargetPath(bytes, "index.html", path) == korvan::TargetPathOutcome::kInside) {
    CheckInsideRoot(path);
  }
  return 0;
}
