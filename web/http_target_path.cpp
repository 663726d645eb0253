/*
 * Turns a raw target path into a relative path under the web root. It decodes percent escapes once
 * and rejects control bytes and backslashes. Then it walks the components, resolving "." and "..",
 * and appends the default document when the path ends at a directory.
 */
#include "web/http_target_path.h"

#include <vector>

namespace korvan {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PercentDecode(std::string_view raw, std::string& decoded) {
  decoded.clear();
  decoded.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      decoded.push_back(raw[i]);
      continue;
    }
    // A "%" needs two more characters, so "%4" at the end, or "%G1" anywhere, makes the target
    // malformed.
    if (i + 2 >= raw.size()) return false;
    const int high = HexValue(raw[i + 1]);
    const int low = HexValue(raw[i + 2]);
    if (high < 0 || low < 0) return false;
    // A decoded "%2F" becomes a real "/" and so splits components below; a decoded "%00" is caught
    // by HasForbiddenByte.
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

// Bytes that have no business in a file name asked for over the web: a backslash would be a
// separator to some readers, control bytes end or disguise names.
bool HasForbiddenByte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

TargetPathOutcome ResolveTargetPath(std::string_view rawPath, std::string_view defaultDocument,
                                    std::string& path) {
  path.clear();
  std::string decoded;
  if (!PercentDecode(rawPath, decoded)) return TargetPathOutcome::kMalformed;
  if (HasForbiddenByte(decoded)) return TargetPathOutcome::kForbidden;

  std::vector<std::string_view> components;
  bool namesDirectory = true;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Only the last component decides. "docs/" and "a/b/.." name directories, so with "index.html"
    // the latter resolves to "a/index.html", and an empty path becomes just the default document.
    namesDirectory = slash != std::string_view::npos || component.empty() || component == "." ||
                     component == "..";
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // A ".." with nothing left to remove would climb above the root.
      if (components.empty()) return TargetPathOutcome::kForbidden;
      components.pop_back();
      continue;
    }
    if (component.front() == '.') return TargetPathOutcome::kForbidden;
    components.push_back(component);
  }

  for (const std::string_view component : components) {
    if (!path.empty()) path.push_back('/');
    path.append(component);
  }
  if (namesDirectory) {
    if (!path.empty()) path.push_back('/');
    path.append(defaultDocument);
  }
  return TargetPathOutcome::kInside;
}

}  // namespace korvan
