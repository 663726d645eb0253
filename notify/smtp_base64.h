#pragma once
// Base64 for mail: the standard alphabet with "=" padding. The attachment form breaks a line
// (CR LF) after every 45 input bytes and always ends with CR LF, so the text never has a line
// longer than 60 characters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvan {

// One line of base64, no breaks (for AUTH arguments and encoded header words).
std::string Base64(std::string_view data);
// The attachment form.
std::string Base64Lines(std::span<const std::uint8_t> data);

}  // namespace korvan
