/*
 * Lets the user pick one of the fixed frame sizes, starting from the entry that matches the
 * current width.
 */
#include "capture/resolution_choice.h"

#include <cstddef>

#include "capture/capture_ui.h"
#include "capture/frame_resolutions.h"

namespace korvan {

bool AskFrameResolution(ICaptureUi& ui, int& width, int& height) {
  int entry = ResolutionEntryForWidth(width);
  // An index outside the table is refused even when the dialog reports a choice, so the lookups
  // below stay in bounds.
  if (!ui.ChooseResolution(entry) || entry < 0 || static_cast<std::size_t>(entry) >= kFrameResolutions.size()) {
    return false;
  }
  width = kFrameResolutions[static_cast<std::size_t>(entry)].width;
  height = kFrameResolutions[static_cast<std::size_t>(entry)].height;
  return true;
}

}  // namespace korvan
