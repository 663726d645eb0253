#pragma once
// The content type of a reply, from the extension of the file served. The table is the
// server's own, so a reply never depends on what the computer has registered.
#include <string_view>

namespace korvan {

// The type for the extension of `path` (from its last "." on, in any letter case), or "" when
// the extension is not known or the path has none.
std::string_view ContentTypeFor(std::string_view path);

}  // namespace korvan
