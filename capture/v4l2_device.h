#pragma once
// A camera reached through a video capture node, /dev/videoN (DeviceType 1). Frames stream
// through a small queue of shared buffers; the newest is converted to the frame's blue-green-red
// pixels: YUYV and I420 by the station's own converter, MJPEG through the JPEG layer. The camera
// chosen is found again by its identity before its node number, and its format and picture
// controls are set from the "Capture" section at every start.
#include <cstdint>
#include <memory>
#include <optional>

#include "capture/capture_device.h"
#include "capture/v4l2_node.h"
#include "capture/v4l2_port.h"
#include "capture/v4l2_settings.h"
#include "capture/v4l2_stream.h"

namespace korvan {

// The selection data of a list item: the node and the camera's identity.
struct V4l2Selection {
  int index = 0;
  std::string deviceId;
};

class CV4l2Device final : public CCaptureDevice {
 public:
  // The longest a Grab waits for a frame.
  static constexpr int kGrabTimeoutMs = 1000;

  // `port` (outliving the device) reaches the nodes; by default the computer's.
  explicit CV4l2Device(IV4l2Port& port = SystemV4l2Port());
  ~CV4l2Device() override;

  // Takes a V4l2Selection; other data is ignored.
  void SetDeviceInfo(const std::any& data) override;
  bool Open(ICaptureUi* parent) override;
  // "VFW <camera>" for every node that captures video.
  int Enumerate(std::vector<DeviceListItem>& list) override;
  // Fails unless the camera takes a readable format of exactly the device's size.
  bool Start(ICaptureUi* parent) override;
  // kGrabFrame with the newest picture; kGrabNoFrameYet when none came within kGrabTimeoutMs,
  // or the one that came was damaged, short or of another size; kGrabLost when the camera has
  // gone or broke off its stream.
  GrabOutcome Grab(CCameraFrame& frame) override;
  void WakeGrab() override;
  bool Stop() override;
  bool Load() override;
  bool Save() override;
  // The picture controls, applied as they are moved; kept on "OK".
  bool SourceDialog(ICaptureUi* parent) override;
  // Format, size and rate from what the camera offers.
  bool FormatDialog(ICaptureUi* parent) override;
  bool RefreshFormat(ICaptureUi* parent) override;
  // The node (or the node the camera was last at) and why it could not be used.
  CaptureProblem Problem() const override { return problem_; }
  // A camera may be plugged in, or its permissions mended, while the station runs.
  bool MayComeLater() const override { return true; }

  const V4l2Settings& Settings() const { return settings_; }
  // The node the camera of the settings is at now: the one with its identity (the stored
  // number among several), else the stored number when no identity is known; -1 when it is
  // not there.
  int FindNode() const;

  static constexpr const char* kListPrefix = "VFW ";

 private:
  // Opens the camera's node; false, with the problem noted, when it is not there or captures no
  // video.
  bool OpenNode(CV4l2Node& node);
  void NoteProblem(std::string cause);
  // Hands the stream's held picture over in `frame`, in the camera's format (a compressed one
  // decoded); false when it is not a whole picture.
  bool HandOver(std::span<const std::uint8_t> bytes, CCameraFrame& frame) const;
  // A YCbCr picture into its planes (I420 or I422), any other into BGR.
  bool DecodeMjpeg(std::span<const std::uint8_t> bytes, CCameraFrame& frame) const;
  void ApplyControls(CV4l2Node& node) const;
  void CloseStream();

  IV4l2Port& port_;
  V4l2Settings settings_;
  std::unique_ptr<CV4l2Node> node_;  // while started
  std::unique_ptr<CV4l2Stream> stream_;
  V4l2ActiveFormat active_;
  int wakeFd_ = -1;
  CaptureProblem problem_;
};

}  // namespace korvan
