/*
 * Declares the desktop implementation of ICaptureUi, which opens every capture dialog over one
 * parent widget held for the object's lifetime.
 */
#pragma once
// The capture user interface of the desktop window: the capture dialogs over `parent`.
#include "capture/capture_ui.h"

// A forward declaration is enough, since only a pointer is stored, so this header pulls in no Qt
// headers.
class QWidget;

namespace korvan {

class CQtCaptureUi final : public ICaptureUi {
 public:
  // Without a parent, the dialogs get nullptr as their parent.
  explicit CQtCaptureUi(QWidget* parent = nullptr) : parent_(parent) {}

  int SelectDevice(const std::vector<std::string>& names, int current) override;
  bool ChooseResolution(int& entry) override;
  bool EditFileCapture(FileImageSettings& settings) override;
  bool ChooseV4l2Format(const std::vector<PixelFormatOption>& formats,
                        V4l2FormatChoice& choice) override;
  bool EditV4l2Controls(std::vector<V4l2Control>& controls,
                        const std::function<void(std::uint32_t id, std::int32_t value)>& apply) override;
  bool EditFtpCapture(FtpImageSettings& settings) override;
  bool EditGStreamerSource(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras) override;
  bool ChooseGStreamerFormat(const std::vector<GStreamerFormat>& offered, int& chosen) override;
  void ShowTimedMessage(const std::string& text, const std::string& caption,
                        int seconds) override;

 private:
  // Not deleted by this class, which has no destructor of its own.
  QWidget* parent_;
};

}  // namespace korvan
