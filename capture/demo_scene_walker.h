#pragma once
// The person who walks through the demo scene, drawn from the side in mid-stride.
#include "capture/demo_scene_canvas.h"

namespace korvan {

struct DemoWalkerPose {
  float centreX = 0;      // pixels; the hips
  float feetY = 0;        // pixels; where the shoes touch the floor
  float height = 0;       // pixels from the soles to the top of the head
  float stridePhase = 0;  // radians; one full turn is two steps
  int direction = 1;      // +1 walking right, -1 walking left
};

struct DemoRect {
  int left = 0;
  int top = 0;
  int right = 0;   // excluded
  int bottom = 0;  // excluded

  bool Empty() const { return right <= left || bottom <= top; }
};

void PaintDemoWalker(CDemoCanvas& canvas, const DemoWalkerPose& pose);

// Every pixel the walker and its shadow may touch in `pose` (not clipped to any picture).
DemoRect DemoWalkerBounds(const DemoWalkerPose& pose);

}  // namespace korvan
