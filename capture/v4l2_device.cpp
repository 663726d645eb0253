#include "capture/v4l2_device.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "capture/capture_ui.h"
#include "capture/device_kinds.h"
#include "image/yuv_to_bgr.h"
#include "platform/jpeg_codec.h"

namespace korvan {

CV4l2Device::CV4l2Device(IV4l2Port& port)
    : port_(port), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CV4l2Device::~CV4l2Device() {
  CloseStream();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CV4l2Device::SetDeviceInfo(const std::any& data) {
  if (const auto* selection = std::any_cast<V4l2Selection>(&data)) {
    settings_.driverIndex = selection->index;
    settings_.deviceId = selection->deviceId;
  }
}

int CV4l2Device::FindNode() const {
  CV4l2Node node(port_);
  auto identityAt = [&](int index) -> std::optional<V4l2Identity> {
    if (!node.Open(index)) return std::nullopt;
    std::optional<V4l2Identity> identity = node.Identity();
    node.Close();
    if (!identity || !identity->canCapture) return std::nullopt;
    return identity;
  };
  auto matches = [&](const std::optional<V4l2Identity>& identity) {
    return identity && V4l2DeviceId(identity->card, identity->busInfo) == settings_.deviceId;
  };
  const std::optional<V4l2Identity> stored = identityAt(settings_.driverIndex);
  if (settings_.deviceId.empty()) return stored ? settings_.driverIndex : -1;
  if (matches(stored)) return settings_.driverIndex;
  // The camera moved to another node (cameras plugged in in another order); another camera at
  // its old number is not taken for it.
  for (int index = 0; index < kV4l2MaxNodes; ++index) {
    if (index != settings_.driverIndex && matches(identityAt(index))) return index;
  }
  return -1;
}

namespace {

// What an error number of opening a node means to the user.
std::string OpenCause(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied: add the user to the video group";
    case EBUSY:
      return "busy: another program uses the camera";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device";
    default:
      return std::strerror(error);
  }
}

}  // namespace

void CV4l2Device::NoteProblem(std::string cause) {
  problem_ = {V4l2NodePath(settings_.driverIndex), std::move(cause)};
}

bool CV4l2Device::OpenNode(CV4l2Node& node) {
  const int index = FindNode();
  if (index >= 0 && node.Open(index)) return true;
  // The camera's own node tells why: missing, or there but closed to this user. A node that
  // opens but is not the camera means the camera is not plugged in.
  const int error = index >= 0 ? node.LastError() : (node.Open(settings_.driverIndex) ? ENODEV : node.LastError());
  node.Close();
  NoteProblem(OpenCause(error));
  return false;
}

bool CV4l2Device::Open(ICaptureUi* /*parent*/) {
  ready_ = false;
  CV4l2Node node(port_);
  if (!OpenNode(node)) return false;
  if (settings_.deviceId.empty()) {
    // Known by its number only (settings written by hand): from now on the camera is followed
    // by its identity, so that plugged in again under another number it is still found.
    if (const std::optional<V4l2Identity> identity = node.Identity()) {
      settings_.deviceId = V4l2DeviceId(identity->card, identity->busInfo);
    }
  }
  hasSourceDialog_ = true;
  hasFormatDialog_ = true;
  ready_ = true;
  return true;
}

int CV4l2Device::Enumerate(std::vector<DeviceListItem>& list) {
  int added = 0;
  CV4l2Node node(port_);
  for (int index = 0; index < kV4l2MaxNodes; ++index) {
    if (!node.Open(index)) continue;
    const std::optional<V4l2Identity> identity = node.Identity();
    node.Close();
    if (!identity || !identity->canCapture) continue;
    list.push_back({kListPrefix + identity->card, kDeviceTypeV4l2,
                    V4l2Selection{index, V4l2DeviceId(identity->card, identity->busInfo)}});
    ++added;
  }
  return added;
}

bool CV4l2Device::Start(ICaptureUi* parent) {
  if (!CanStart(parent) || wakeFd_ < 0) return false;
  auto node = std::make_unique<CV4l2Node>(port_);
  if (!OpenNode(*node)) return false;
  // The pipeline's buffers have the device's size: a camera that will not give exactly that
  // size cannot be used, as its pictures would not fit them.
  V4l2FormatChoice choice = settings_.Format();
  choice.width = width_;
  choice.height = height_;
  const std::optional<V4l2ActiveFormat> active = node->Negotiate(choice);
  if (!active || active->width != width_ || active->height != height_) {
    NoteProblem("the camera does not deliver " + std::to_string(width_) + " x " + std::to_string(height_) +
                " in a format the station reads: choose another in the Devices dialog");
    return false;
  }
  node->SetInterval(choice.interval);  // a camera that keeps its own rate still works
  ApplyControls(*node);
  auto stream = std::make_unique<CV4l2Stream>(*node);
  if (!stream->Start()) {
    NoteProblem(std::string("the camera does not stream: ") + std::strerror(node->LastError()));
    return false;
  }
  std::uint64_t stale = 0;
  while (::read(wakeFd_, &stale, sizeof stale) > 0) {
  }
  active_ = *active;
  node_ = std::move(node);
  stream_ = std::move(stream);
  started_ = true;
  return true;
}

GrabOutcome CV4l2Device::Grab(CCameraFrame& frame) {
  if (!started_) return kGrabFault;
  const CV4l2Stream::Result result = stream_->Next(kGrabTimeoutMs, wakeFd_);
  std::uint64_t wakes = 0;
  while (::read(wakeFd_, &wakes, sizeof wakes) > 0) {
  }
  switch (result) {
    case CV4l2Stream::Result::kFrame:
      return HandOver(stream_->Bytes(), frame) ? kGrabFrame : kGrabNoFrameYet;
    case CV4l2Stream::Result::kNoFrame:
      return kGrabNoFrameYet;
    case CV4l2Stream::Result::kLost:
      return kGrabLost;
    case CV4l2Stream::Result::kFault:
      break;
  }
  return kGrabFault;
}

namespace {

// Copies `rows` rows of `rowBytes` from `from`, `fromStride` apart, into the frame's plane.
const std::uint8_t* CopyPlane(const std::uint8_t* from, int fromStride, std::size_t rowBytes, int rows,
                              CCameraFrame& frame, int plane) {
  std::uint8_t* to = frame.PlaneData(plane);
  const auto toStride = static_cast<std::size_t>(frame.Plane(plane).stride);
  for (int y = 0; y < rows; ++y) {
    std::memcpy(to + static_cast<std::size_t>(y) * toStride,
                from + static_cast<std::size_t>(y) * static_cast<std::size_t>(fromStride), rowBytes);
  }
  return from + static_cast<std::size_t>(fromStride) * static_cast<std::size_t>(rows);
}

}  // namespace

bool CV4l2Device::DecodeMjpeg(std::span<const std::uint8_t> bytes, CCameraFrame& frame) const {
  // A picture of another size than the frame's is refused before the frame is touched.
  JpegHeader header;
  if (!ReadJpegHeader(bytes, header) || header.width != width_ || header.height != height_) return false;
  if (header.layout == JpegLayout::kOther) {
    return PrepareFrame(frame, PixelFormat::kBgr24) &&
           DecodeJpegInto(bytes, frame.Bytes(), width_, height_, frame.Plane(0).stride);
  }
  // A camera's usual YCbCr picture is decoded into its planes as they are: detection reads the
  // luma, and the colours are made only for whoever asks.
  if (!PrepareFrame(frame, header.layout == JpegLayout::kYuv420 ? PixelFormat::kI420 : PixelFormat::kI422)) {
    return false;
  }
  std::uint8_t* const planes[3] = {frame.PlaneData(0), frame.PlaneData(1), frame.PlaneData(2)};
  const int strides[3] = {frame.Plane(0).stride, frame.Plane(1).stride, frame.Plane(2).stride};
  if (!DecodeJpegToPlanes(bytes, width_, height_, planes, strides)) return false;
  frame.SetMatrix(YuvMatrix::kBt601Full);
  return true;
}

bool CV4l2Device::HandOver(std::span<const std::uint8_t> bytes, CCameraFrame& frame) const {
  // The driver's buffer goes back to the camera after this grab, so its bytes are copied as they
  // are; only a compressed picture is decoded. A picture shorter than its size is refused.
  switch (active_.fourcc) {
    case V4L2_PIX_FMT_YUYV: {
      const int stride = active_.bytesPerLine > 0 ? active_.bytesPerLine : (width_ + 1) / 2 * 4;
      const std::size_t needed = YuyvBytes(width_, height_, stride);
      if (needed == 0 || bytes.size() < needed || !PrepareFrame(frame, PixelFormat::kYuyv)) return false;
      CopyPlane(bytes.data(), stride, static_cast<std::size_t>((width_ + 1) / 2) * 4, height_, frame, 0);
      return true;
    }
    case V4L2_PIX_FMT_YUV420: {
      const int stride = active_.bytesPerLine > 0 ? active_.bytesPerLine : width_;
      const std::size_t needed = I420Bytes(width_, height_, stride);
      if (needed == 0 || bytes.size() < needed || !PrepareFrame(frame, PixelFormat::kI420)) return false;
      const int chromaStride = (stride + 1) / 2;
      const auto chromaBytes = static_cast<std::size_t>((width_ + 1) / 2);
      const int chromaRows = (height_ + 1) / 2;
      const std::uint8_t* next = CopyPlane(bytes.data(), stride, static_cast<std::size_t>(width_), height_, frame, 0);
      next = CopyPlane(next, chromaStride, chromaBytes, chromaRows, frame, 1);
      CopyPlane(next, chromaStride, chromaBytes, chromaRows, frame, 2);
      return true;
    }
    case V4L2_PIX_FMT_MJPEG:
      return DecodeMjpeg(bytes, frame);
    default:
      return false;
  }
}

void CV4l2Device::WakeGrab() {
  const std::uint64_t one = 1;
  // A counter that cannot take more already wakes the grab.
  if (wakeFd_ < 0 || ::write(wakeFd_, &one, sizeof one) < 0) return;
}

void CV4l2Device::CloseStream() {
  stream_.reset();  // before the node it streams from
  node_.reset();
}

bool CV4l2Device::Stop() {
  CloseStream();
  started_ = false;
  return true;
}

bool CV4l2Device::Load() { return LoadV4l2Settings(settings_); }

bool CV4l2Device::Save() { return SaveV4l2Settings(settings_); }

void CV4l2Device::ApplyControls(CV4l2Node& node) const {
  // A control the camera no longer has, or a value it refuses, is left as the camera has it.
  for (const auto& [id, value] : settings_.controls) node.SetControl(id, value);
}

bool CV4l2Device::SourceDialog(ICaptureUi* parent) {
  if (parent == nullptr) return false;
  CV4l2Node node(port_);
  if (!OpenNode(node)) return false;
  ApplyControls(node);
  std::vector<V4l2Control> controls = node.Controls();
  const std::vector<V4l2Control> before = controls;
  const bool kept = parent->EditV4l2Controls(
      controls, [&node](std::uint32_t id, std::int32_t value) { node.SetControl(id, value); });
  if (!kept) {
    for (const V4l2Control& control : before) node.SetControl(control.id, control.value);
    return true;
  }
  for (const V4l2Control& control : controls) {
    node.SetControl(control.id, control.value);
    settings_.controls[control.id] = control.value;
  }
  Save();
  return true;
}

bool CV4l2Device::FormatDialog(ICaptureUi* parent) {
  if (parent == nullptr) return false;
  CV4l2Node node(port_);
  if (!OpenNode(node)) return false;
  const std::vector<PixelFormatOption> formats = node.ReadableFormats();
  if (formats.empty()) return false;
  V4l2FormatChoice choice = settings_.Format();
  if (const std::optional<V4l2ActiveFormat> active = node.Negotiate(choice)) {
    // The dialog opens on what the camera delivers now.
    choice.fourcc = active->fourcc;
    choice.width = active->width;
    choice.height = active->height;
  }
  if (!parent->ChooseV4l2Format(formats, choice)) return true;
  const std::optional<V4l2ActiveFormat> taken = node.Negotiate(choice);
  if (!taken) return false;
  choice.fourcc = taken->fourcc;
  choice.width = taken->width;
  choice.height = taken->height;
  settings_.SetFormat(choice);
  width_ = taken->width;
  height_ = taken->height;
  Save();
  return true;
}

bool CV4l2Device::RefreshFormat(ICaptureUi* /*parent*/) {
  CV4l2Node node(port_);
  if (!OpenNode(node)) return false;
  const std::optional<V4l2ActiveFormat> active = node.Negotiate(settings_.Format());
  if (!active) {
    NoteProblem("the camera offers no format the station reads");
    return false;
  }
  width_ = active->width;
  height_ = active->height;
  return true;
}

}  // namespace korvan
