#pragma once
// The still part of the demo scene: a small shop room with a wooden floor, a door, a shelf of
// goods, a framed picture and a plant, lit by a ceiling lamp and seen through a lens that
// darkens the corners a little.
#include <cstdint>

#include "capture/demo_scene_canvas.h"

namespace korvan {

// The row of the picture (as a share of its height) where the floor meets the wall; the walker
// stays below it.
inline constexpr float kDemoWallLine = 0.60f;

// Paints the whole canvas; `seed` chooses the goods on the shelf and the grain of the planks.
void PaintDemoRoom(CDemoCanvas& canvas, std::uint32_t seed);

}  // namespace korvan
