#pragma once
// Four-character codes of pixel formats, as cameras and capture pipelines name them.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan {

// "YUYV" for the code; a byte that is not printable shows as '?', so the text is safe to show
// and to put into a pipeline's caps.
std::string FourccText(std::uint32_t fourcc);
// The code of up to four characters, padded with blanks.
std::uint32_t MakeFourcc(std::string_view text);

}  // namespace korvan
