#pragma once
// The "camera" that is a JPEG file another program keeps rewriting (DeviceType 11). Each new
// version of the file becomes one frame; the file may be deleted once it was read, so that the
// producer writes a fresh one, and may be looked at only at a fixed interval.
#include <memory>
#include <optional>
#include <vector>

#include "capture/capture_device.h"
#include "capture/file_image_settings.h"
#include "capture/file_watch.h"
#include "capture/picture_file.h"
#include "image/frame_image.h"
#include "platform/clock.h"

namespace korvan {

class CFileImageDevice final : public CCaptureDevice {
 public:
  // `watch` paces the source; by default the picture's directory is watched with inotify.
  // `clock` (outliving the device) times the looks of a source read at times.
  explicit CFileImageDevice(std::unique_ptr<IFileWatch> watch = nullptr,
                            const IClock& clock = SystemClock());
  ~CFileImageDevice() override;

  // Takes a FileImageSettings; other data is ignored.
  void SetDeviceInfo(const std::any& data) override;
  bool Open(ICaptureUi* parent) override;
  int Enumerate(std::vector<DeviceListItem>& list) override;
  bool Start(ICaptureUi* parent) override;
  // kGrabFrame when a new version of the file was decoded into `frame`. A file that has not
  // changed since the last frame, a missing one or one that does not decode whole gives
  // kGrabNoFrameYet, one that cannot be read at all (not a regular file, too large, a read
  // error) kGrabFault, each after a bounded wait that ends early when the file changes.
  GrabOutcome Grab(CCameraFrame& frame) override;
  void WakeGrab() override;
  bool Stop() override;
  bool Load() override;
  bool Save() override;
  bool SourceDialog(ICaptureUi* parent) override;
  bool FormatDialog(ICaptureUi* parent) override;
  bool RefreshFormat(ICaptureUi* parent) override;
  // "At times": the refresh interval; "Continuous": the default.
  std::uint32_t ExpectedFrameIntervalMs() const override;

  const FileImageSettings& Settings() const { return settings_; }

  static constexpr const char* kListName = "FILE Image Capture Version: 1.0.0";

 private:
  // Waits for the file to change, at most `ms`.
  void AwaitChange(int ms);
  // Deletes the file just decoded, unless the producer has replaced it meanwhile.
  void DeleteDecodedFile();

  FileImageSettings settings_;
  std::unique_ptr<IFileWatch> watch_;
  const IClock& clock_;
  std::int64_t lastReadMs_ = 0;
  std::optional<FileIdentity> lastDecoded_;  // the file version of the last frame
  std::vector<std::uint8_t> fileBytes_;      // kept between grabs so its storage is reused
  CFrameImage scratch_;
};

}  // namespace korvan
