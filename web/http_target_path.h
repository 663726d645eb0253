#pragma once
// The path part of a request target turned into a path below the web root. Decoding happens
// once, so "%252e" stays the three characters "%2e" and never becomes a "." later on.
#include <string>
#include <string_view>

namespace korvan {

enum class TargetPathOutcome {
  kInside,     // `path` names something below the web root
  kMalformed,  // a "%" not followed by two hexadecimal digits
  kForbidden,  // leaves the web root, names a dot-file, or holds a backslash or control byte
};

// Decodes `rawPath` (the target before its "?"), drops empty and "." components, lets ".."
// remove the component before it, and appends `defaultDocument` when the result names a
// directory. On kInside `path` is "/"-separated without a leading "/".
TargetPathOutcome ResolveTargetPath(std::string_view rawPath, std::string_view defaultDocument,
                                    std::string& path);

}  // namespace korvan
