#pragma once
// The frame sizes the picture sources offer in the "Image Resolution" dialog.
#include <array>
#include <string>

namespace korvan {

struct FrameResolution {
  int width;
  int height;
};

inline constexpr std::array<FrameResolution, 6> kFrameResolutions{{
    {160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}}};

// The entry to pre-select for a frame `width` wide: the last entry of that width, else entry 0.
int ResolutionEntryForWidth(int width);

// The list text of an entry, "320 x 240".
std::string ResolutionText(const FrameResolution& resolution);

// True for a frame size the pipeline can hold (within the JPEG layer's picture caps).
bool IsUsableFrameSize(int width, int height);

}  // namespace korvan
