#pragma once
// What the capture devices and their selector ask of the user interface: the "parent window" of
// their operations. The desktop window answers with Qt dialogs, the headless station without
// asking anybody, tests with scripted answers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/file_image_settings.h"
#include "capture/v4l2_options.h"
#include "capture/ftp_image_settings.h"
#include "capture/gstreamer_cameras.h"
#include "capture/gstreamer_settings.h"

namespace korvan {

// Answers of the selection dialog besides an index into the list.
inline constexpr int kNoDeviceSelected = -1;
inline constexpr int kSelectionCancelled = -2;

class ICaptureUi {
 public:
  virtual ~ICaptureUi() = default;

  // "Select Capture Device": the list's names with `current` pre-selected. Returns the chosen
  // index, kNoDeviceSelected on "OK" without a choice, kSelectionCancelled on "Cancel".
  virtual int SelectDevice(const std::vector<std::string>& names, int current) = 0;
  // "Image Resolution" with `entry` (of kFrameResolutions) pre-selected; on "OK" true with
  // `entry` set to the chosen one.
  virtual bool ChooseResolution(int& entry) = 0;
  // "File Capture Device" filled from `settings`; on "OK" true with the edits stored in it.
  virtual bool EditFileCapture(FileImageSettings& settings) = 0;
  // "Video Format" of a camera: its `formats` with `choice` pre-selected; on "OK" true with
  // `choice` set to the format, size and rate chosen.
  virtual bool ChooseV4l2Format(const std::vector<PixelFormatOption>& formats,
                                V4l2FormatChoice& choice) = 0;
  // "Video Source" of a camera: its picture `controls`, each change handed to `apply` at once so
  // the picture follows; on "OK" true with the values kept in `controls`.
  virtual bool EditV4l2Controls(std::vector<V4l2Control>& controls,
                                const std::function<void(std::uint32_t id, std::int32_t value)>& apply) = 0;
  // "FTP Capture Device" filled from `settings`; on "OK" true with the edits stored in it.
  virtual bool EditFtpCapture(FtpImageSettings& settings) = 0;
  // The pipeline source's dialog filled from `settings`, offering the `cameras` present; on "OK"
  // true with the edits stored in it.
  virtual bool EditGStreamerSource(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras) = 0;
  // The camera formats `offered`, `chosen` pre-selected (-1: the camera's own format); on "OK"
  // true with `chosen` set to the index taken, or -1.
  virtual bool ChooseGStreamerFormat(const std::vector<GStreamerFormat>& offered, int& chosen) = 0;
  // A message that closes by itself after `seconds` unless "OK" is pressed before.
  virtual void ShowTimedMessage(const std::string& text, const std::string& caption,
                                int seconds) = 0;
};

}  // namespace korvan
