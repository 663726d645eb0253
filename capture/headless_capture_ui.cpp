#include "capture/headless_capture_ui.h"

#include "support/messages.h"

namespace korvan {

int CHeadlessCaptureUi::SelectDevice(const std::vector<std::string>& /*names*/, int /*current*/) {
  return kSelectionCancelled;
}

bool CHeadlessCaptureUi::ChooseResolution(int& /*entry*/) { return false; }

bool CHeadlessCaptureUi::EditFileCapture(FileImageSettings& /*settings*/) { return false; }

void CHeadlessCaptureUi::ShowTimedMessage(const std::string& text, const std::string& caption,
                                          int /*seconds*/) {
  ShowMessage(caption + ": " + text, kMbOk | kMbIconWarning, false);
}

}  // namespace korvan
