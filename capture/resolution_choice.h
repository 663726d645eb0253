#pragma once
// The format dialog of the picture sources: "Image Resolution" offers the fixed picture sizes.
namespace korvan {

class ICaptureUi;

// Asks for one of the fixed picture sizes, starting from the entry of `width`; true with `width`
// and `height` set to the chosen size, false (both unchanged) when nothing was chosen.
bool AskFrameResolution(ICaptureUi& ui, int& width, int& height);

}  // namespace korvan
