/*
 * Maps a served path to a reply content type by looking up its extension in a fixed table of
 * fifteen entries; any extension not in the table yields an empty type.
 */
#include "web/http_content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace korvan {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kContentTypes{{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".txt", "text/plain"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".json", "application/json"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".avi", "video/x-msvideo"},
    {".wav", "audio/wav"},
    {".xml", "text/xml"},
}};

}  // namespace

std::string_view ContentTypeFor(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // Only the last component is searched for a dot, so "a.d/readme" has no extension and gets "".
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  // The extension keeps its dot and is lowered before the exact compare, so "photo.JPG" becomes
  // ".jpg" and gives "image/jpeg".
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known) return type;
  }
  return {};
}

}  // namespace korvan
