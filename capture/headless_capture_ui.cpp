#include "capture/headless_capture_ui.h"

#include "support/messages.h"

namespace korvan {

int CHeadlessCaptureUi::SelectDevice(const std::vector<std::string>& /*names*/, int /*current*/) {
  return kSelectionCancelled;
}

bool CHeadlessCaptureUi::ChooseResolution(int& /*entry*/) { return false; }

bool CHeadlessCaptureUi::EditFileCapture(FileImageSettings& /*settings*/) { return false; }

bool CHeadlessCaptureUi::ChooseV4l2Format(const std::vector<PixelFormatOption>& /*formats*/,
                                          V4l2FormatChoice& /*choice*/) {
  return false;
}

bool CHeadlessCaptureUi::EditV4l2Controls(
    std::vector<V4l2Control>& /*controls*/,
    const std::function<void(std::uint32_t id, std::int32_t value)>& /*apply*/) {
  return false;
}

bool CHeadlessCaptureUi::EditFtpCapture(FtpImageSettings& /*settings*/) { return false; }

bool CHeadlessCaptureUi::EditGStreamerSource(GStreamerSettings& /*settings*/,
                                             const std::vector<GStreamerCamera>& /*cameras*/) {
  return false;
}

bool CHeadlessCaptureUi::ChooseGStreamerFormat(const std::vector<GStreamerFormat>& /*offered*/, int& /*chosen*/) {
  return false;
}

void CHeadlessCaptureUi::ShowTimedMessage(const std::string& text, const std::string& caption,
                                          int /*seconds*/) {
  ShowMessage(caption + ": " + text, kMbOk | kMbIconWarning, false);
}

}  // namespace korvan
