/*
 * Puts the capture interface on the desktop window's dialogs. Each method passes its arguments
 * unchanged to the static Run of one dialog class, with parent_ as the dialog's parent, and
 * returns what Run returns. The settings and choices passed by reference are left for the dialogs
 * to fill in.
 */
#include "capture/qt/qt_capture_ui.h"

#include "capture/dialogs/file_capture_dialog.h"
#include "capture/dialogs/ftp_capture_dialog.h"
#include "capture/dialogs/gstreamer_format_dialog.h"
#include "capture/dialogs/gstreamer_source_dialog.h"
#include "capture/dialogs/resolution_dialog.h"
#include "capture/dialogs/select_device_dialog.h"
#include "capture/dialogs/v4l2_controls_dialog.h"
#include "capture/dialogs/v4l2_format_dialog.h"
#include "support/dialogs/timed_message_box.h"

namespace korvan {

// Returns whatever index the device dialog gives back.
int CQtCaptureUi::SelectDevice(const std::vector<std::string>& names, int current) {
  return CSelectDeviceDialog::Run(names, current, parent_);
}

// entry is the resolution entry the dialog starts on and, on success, the one chosen.
bool CQtCaptureUi::ChooseResolution(int& entry) { return CResolutionDialog::Run(entry, parent_); }

bool CQtCaptureUi::EditFileCapture(FileImageSettings& settings) {
  return CFileCaptureDialog::Run(settings, parent_);
}

bool CQtCaptureUi::ChooseV4l2Format(const std::vector<PixelFormatOption>& formats,
                                    V4l2FormatChoice& choice) {
  return CV4l2FormatDialog::Run(formats, choice, parent_);
}

bool CQtCaptureUi::EditV4l2Controls(
    std::vector<V4l2Control>& controls,
    const std::function<void(std::uint32_t id, std::int32_t value)>& apply) {
  // The apply callback is handed on to the dialog, so it can act on a value before the dialog is
  // closed.
  return CV4l2ControlsDialog::Run(controls, apply, parent_);
}

bool CQtCaptureUi::EditFtpCapture(FtpImageSettings& settings) { return CFtpCaptureDialog::Run(settings, parent_); }

bool CQtCaptureUi::EditGStreamerSource(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras) {
  return CGStreamerSourceDialog::Run(settings, cameras, parent_);
}

bool CQtCaptureUi::ChooseGStreamerFormat(const std::vector<GStreamerFormat>& offered, int& chosen) {
  return CGStreamerFormatDialog::Run(offered, chosen, parent_);
}

void CQtCaptureUi::ShowTimedMessage(const std::string& text, const std::string& caption,
                                    int seconds) {
  // seconds is passed unchanged to the timed message box.
  CTimedMessageBox::Run(text, caption, seconds, parent_);
}

}  // namespace korvan
