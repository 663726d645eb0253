#pragma once
// The station's command line: the camera option "/c N" picks the camera this process watches.
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Reads the camera option from the command line (the text after the program name): the first
// "/c" anywhere in it; the value starts one separator character after "/c" and runs up to the
// character before the next "/", read like atoi (leading blanks, optional sign, digits; no
// digits give 0). Returns nothing when the line holds no "/c".
std::optional<int> ParseCameraOption(std::string_view commandLine);

}  // namespace korvan
