#pragma once
// The camera driven through a GStreamer pipeline (DeviceType 5): a camera of the device monitor,
// a network camera given by its address, or any pipeline description. Each run builds the
// pipeline and hands on the newest frame at every grab, as the decoder gave it (I420 or NV12).
#include <atomic>
#include <cstdint>
#include <string>

#include "capture/capture_device.h"
#include "capture/gstreamer_pipeline.h"
#include "capture/gstreamer_settings.h"

namespace korvan {

class CGStreamerDevice final : public CCaptureDevice {
 public:
  // The list item that stands for a network camera or a pipeline rather than a present camera.
  static constexpr const char* kNetworkListName = "DS Network camera or pipeline ";

  CGStreamerDevice();
  ~CGStreamerDevice() override;

  // Takes a camera id (std::string) from a list item; an empty id chooses an address.
  void SetDeviceInfo(const std::any& data) override;
  // Checks that the source can be made (the camera is present, the address has a source, the
  // pipeline parses) without contacting a network camera.
  bool Open(ICaptureUi* parent) override;
  int Enumerate(std::vector<DeviceListItem>& list) override;
  // Builds and plays the pipeline with frames of the device's size and waits for its first
  // frame; false when it does not come. A chosen camera format the camera refuses is dropped
  // for the one it has.
  bool Start(ICaptureUi* parent) override;
  // kGrabFrame with the newest frame; kGrabFault when none came within a second; kGrabLost
  // when the stream ended, failed, or stayed silent for long.
  GrabOutcome Grab(CCameraFrame& frame) override;
  void WakeGrab() override;
  bool Stop() override;
  bool Load() override;
  bool Save() override;
  bool SourceDialog(ICaptureUi* parent) override;
  bool FormatDialog(ICaptureUi* parent) override;
  // Plays the pipeline until its first frame to learn the size; on failure keeps the size of a
  // chosen format, if any.
  bool RefreshFormat(ICaptureUi* parent) override;

  // The camera, address (password masked) or pipeline, and why it failed: for an address that
  // cannot be reached, what a plain connection to its host says ("connection refused").
  CaptureProblem Problem() const override { return problem_; }
  // A camera or a network camera may come; an address no source opens, or a pipeline that does
  // not parse, waits for the user.
  bool MayComeLater() const override { return !lasting_; }

  const GStreamerSettings& Settings() const { return settings_; }
  // Why the last start or grab failed, with any password masked.
  const std::string& LastError() const { return lastError_; }

 private:
  // The pipeline's source for the current settings, with or without the chosen camera format,
  // scaled to `width` x `height` (0: as it comes).
  GStreamerSource MakeSource(bool withFormat, int width, int height) const;
  // Builds and plays `pipeline` and waits for its first frame.
  bool PlayUntilFirstFrame(CGStreamerPipeline& pipeline, const GStreamerSource& source, int timeoutMs);
  // What the user sees as the source in messages.
  std::string CameraName() const;
  // Notes why the source failed to play: LastError, or for a network camera that cannot be
  // reached, the cause a connection to it finds.
  void NotePlayFailure();

  GStreamerSettings settings_;
  CGStreamerPipeline pipeline_;
  std::atomic<bool> wake_{false};
  bool frameWaiting_ = false;       // the first frame, pulled by Start, is not handed on yet
  std::int64_t lastFrameMs_ = 0;    // monotonic time of the last frame of this run
  std::string lastError_;
  CaptureProblem problem_;
  bool lasting_ = false;  // the last Open failed for a cause only the user can mend
};

}  // namespace korvan
