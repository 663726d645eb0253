#pragma once
// The "camera" that is a JPEG picture on an FTP server (DeviceType 10), fetched again at every
// grab: over one connection kept for the run, or one session per picture ("disconnect after").
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "capture/capture_device.h"
#include "capture/ftp_image_session.h"
#include "capture/ftp_image_settings.h"
#include "image/frame_image.h"
#include "platform/clock.h"

namespace korvan {

class CFtpImageDevice final : public CCaptureDevice {
 public:
  static constexpr const char* kListName = "FTP Image Capture Version: 1.0.0";

  // `clock` (outliving the device) times the downloads of a source read at times.
  explicit CFtpImageDevice(const IClock& clock = SystemClock());
  ~CFtpImageDevice() override;

  // Takes an FtpImageSettings; other data is ignored.
  void SetDeviceInfo(const std::any& data) override;
  bool Open(ICaptureUi* parent) override;
  int Enumerate(std::vector<DeviceListItem>& list) override;
  // Connects now unless every picture has a session of its own; false when that fails or a
  // remote name holds a line break.
  bool Start(ICaptureUi* parent) override;
  // kGrabFrame when the picture was downloaded and decoded (and only then deleted on the
  // server). A missing or undecodable picture gives kGrabNoFrameYet after a pause, a server that
  // cannot be reached kGrabLost after the same pause; a picture not due yet kGrabNoFrameYet.
  GrabOutcome Grab(CCameraFrame& frame) override;
  void WakeGrab() override;
  bool Stop() override;
  bool Load() override;
  bool Save() override;
  bool SourceDialog(ICaptureUi* parent) override;
  bool FormatDialog(ICaptureUi* parent) override;
  bool RefreshFormat(ICaptureUi* parent) override;
  std::uint32_t ExpectedFrameIntervalMs() const override;

  const FtpImageSettings& Settings() const { return settings_; }
  const std::string& LastError() const { return session_.LastError(); }

 private:
  // Sleeps up to `ms`; a wake ends the sleep.
  void Pause(int ms);

  FtpImageSettings settings_;
  const IClock& clock_;
  std::atomic<bool> wake_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  CFtpImageSession session_{wake_};
  std::int64_t lastDownloadMs_ = 0;
  std::vector<std::uint8_t> picture_;  // kept between grabs so its storage is reused
  CFrameImage scratch_;
};

}  // namespace korvan
