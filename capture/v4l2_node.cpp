/*
 * Wraps one video capture node reached through an IV4l2Port. Open holds a descriptor until Close
 * or the next Open, so one object can probe several node numbers in turn. Every driver request
 * passes through Ioctl, which keeps the latest error in lastError_. The other methods read the
 * node's identity, list the readable formats with their sizes and frame intervals, agree on a
 * format, set the rate, and list and set controls. YUYV, MJPEG and YUV420 are the only formats
 * treated as readable.
 */
#include "capture/v4l2_node.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/frame_resolutions.h"
#include "capture/v4l2_settings.h"

namespace korvan {
namespace {

// The fixed-size texts of the driver's records, which need not end in a NUL.
template <std::size_t N>
std::string TextOf(const __u8 (&field)[N]) {
  const auto* begin = reinterpret_cast<const char*>(field);
  // strnlen stops at N, so a field that fills its whole array with no NUL gives N characters.
  return std::string(begin, strnlen(begin, N));
}

constexpr std::uint32_t kReadableFormats[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUV420};

// Steps of the driver's enumerations beyond this are not asked for: a broken driver that
// answers every index cannot keep the station looping.
constexpr unsigned kMaxListed = 256;

}  // namespace

bool IsReadablePixelFormat(std::uint32_t fourcc) {
  return std::find(std::begin(kReadableFormats), std::end(kReadableFormats), fourcc) !=
         std::end(kReadableFormats);
}

bool CV4l2Node::Open(int index) {
  Close();
  // An index outside the node range fails with ENOENT without asking the port, just like a node
  // that does not exist.
  if (index < 0 || index >= kV4l2MaxNodes) {
    lastError_ = ENOENT;
    return false;
  }
  const int fd = port_.Open(V4l2NodePath(index));
  if (fd < 0) {
    // The port returns a negated error number, so -EACCES is stored as EACCES.
    lastError_ = -fd;
    return false;
  }
  fd_ = fd;
  return true;
}

void CV4l2Node::Close() {
  if (fd_ >= 0) port_.Close(fd_);
  fd_ = -1;
}

int CV4l2Node::Ioctl(unsigned long request, void* argument) {
  if (fd_ < 0) return lastError_ = EBADF;
  const int error = port_.Ioctl(fd_, request, argument);
  // lastError_ changes only on failure, so it keeps the latest failure even after later requests
  // succeed.
  if (error != 0) lastError_ = error;
  return error;
}

std::optional<V4l2Identity> CV4l2Node::Identity() {
  v4l2_capability caps{};
  if (Ioctl(VIDIOC_QUERYCAP, &caps) != 0) return std::nullopt;
  // When the driver sets the device-caps flag, device_caps describes this node alone rather than
  // the whole device.
  const std::uint32_t abilities =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  V4l2Identity identity;
  identity.card = TextOf(caps.card);
  identity.busInfo = TextOf(caps.bus_info);
  // Both capture and streaming are needed; a node that only outputs video, or has no streaming
  // I/O, is not a camera here.
  identity.canCapture = (abilities & V4L2_CAP_VIDEO_CAPTURE) != 0 && (abilities & V4L2_CAP_STREAMING) != 0;
  return identity;
}

std::vector<PixelFormatOption> CV4l2Node::ReadableFormats() {
  std::vector<PixelFormatOption> formats;
  for (unsigned index = 0; index < kMaxListed; ++index) {
    v4l2_fmtdesc description{};
    description.index = index;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The list ends at the first index the driver refuses, and that refusal is also left in
    // lastError_.
    if (Ioctl(VIDIOC_ENUM_FMT, &description) != 0) break;
    if (!IsReadablePixelFormat(description.pixelformat)) continue;
    formats.push_back({description.pixelformat, TextOf(description.description), Sizes(description.pixelformat)});
  }
  return formats;
}

std::vector<FrameSizeOption> CV4l2Node::Sizes(std::uint32_t fourcc) {
  std::vector<FrameSizeOption> sizes;
  for (unsigned index = 0; index < kMaxListed; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = fourcc;
    if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
    // Each discrete size has its own index. A range is reported once, at index 0, so the loop
    // stops after handling one.
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      const int width = static_cast<int>(size.discrete.width);
      const int height = static_cast<int>(size.discrete.height);
      sizes.push_back({width, height, Intervals(fourcc, width, height)});
      continue;
    }
    // A range of sizes: the usual ones that lie within it.
    const v4l2_frmsize_stepwise& range = size.stepwise;
    for (const FrameResolution& usual : kFrameResolutions) {
      const auto width = static_cast<std::uint32_t>(usual.width);
      const auto height = static_cast<std::uint32_t>(usual.height);
      if (width >= range.min_width && width <= range.max_width && height >= range.min_height &&
          height <= range.max_height) {
        sizes.push_back({usual.width, usual.height, Intervals(fourcc, usual.width, usual.height)});
      }
    }
    break;
  }
  return sizes;
}

std::vector<FrameInterval> CV4l2Node::Intervals(std::uint32_t fourcc, int width, int height) {
  std::vector<FrameInterval> intervals;
  for (unsigned index = 0; index < kMaxListed; ++index) {
    v4l2_frmivalenum interval{};
    interval.index = index;
    interval.pixel_format = fourcc;
    interval.width = static_cast<std::uint32_t>(width);
    interval.height = static_cast<std::uint32_t>(height);
    if (Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) break;
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      const FrameInterval time{interval.discrete.numerator, interval.discrete.denominator};
      if (time.IsSet()) intervals.push_back(time);
      continue;
    }
    // A range of rates: its fastest and its slowest.
    for (const v4l2_fract& end : {interval.stepwise.min, interval.stepwise.max}) {
      const FrameInterval time{end.numerator, end.denominator};
      if (time.IsSet() && std::find(intervals.begin(), intervals.end(), time) == intervals.end()) {
        intervals.push_back(time);
      }
    }
    break;
  }
  return intervals;
}

std::optional<V4l2ActiveFormat> CV4l2Node::Negotiate(const V4l2FormatChoice& choice) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The current format is read first, so every field left untouched below keeps the driver's
  // value.
  if (Ioctl(VIDIOC_G_FMT, &format) != 0) return std::nullopt;
  v4l2_pix_format& pix = format.fmt.pix;
  std::uint32_t fourcc = choice.fourcc;
  // With choice.fourcc 0, or one that is not readable, the node's current format is used; if that
  // is not readable either, the driver's first readable format is taken.
  if (fourcc == 0 || !IsReadablePixelFormat(fourcc)) fourcc = pix.pixelformat;
  if (!IsReadablePixelFormat(fourcc)) {
    const std::vector<PixelFormatOption> readable = ReadableFormats();
    if (readable.empty()) return std::nullopt;
    fourcc = readable.front().fourcc;
  }
  v4l2_format wanted = format;
  wanted.fmt.pix.pixelformat = fourcc;
  // The size is replaced only when both sides are positive; otherwise the current size is kept.
  if (choice.width > 0 && choice.height > 0) {
    wanted.fmt.pix.width = static_cast<std::uint32_t>(choice.width);
    wanted.fmt.pix.height = static_cast<std::uint32_t>(choice.height);
  }
  wanted.fmt.pix.field = V4L2_FIELD_NONE;
  // Zeroed so that the driver works out the line length and image size for the new format.
  wanted.fmt.pix.bytesperline = 0;
  wanted.fmt.pix.sizeimage = 0;
  // A node busy with another program keeps its format, which still serves when readable.
  if (Ioctl(VIDIOC_S_FMT, &wanted) == 0) format = wanted;
  // Either result is checked, so a driver that silently keeps an unreadable format or reports a
  // zero or oversized side gives no format.
  if (!IsReadablePixelFormat(pix.pixelformat) || pix.width == 0 || pix.height == 0 ||
      pix.width > 16384 || pix.height > 16384) {
    return std::nullopt;
  }
  V4l2ActiveFormat active;
  active.fourcc = pix.pixelformat;
  active.width = static_cast<int>(pix.width);
  active.height = static_cast<int>(pix.height);
  // Capped at 1 << 20 before the conversion to int; 0 is passed on, and the caller then works out
  // the stride itself.
  active.bytesPerLine = static_cast<int>(std::min<std::uint32_t>(pix.bytesperline, 1u << 20));
  active.imageBytes = pix.sizeimage;
  return active;
}

bool CV4l2Node::SetInterval(const FrameInterval& interval) {
  // An unset interval leaves the camera's rate alone and counts as success.
  if (!interval.IsSet()) return true;
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(VIDIOC_G_PARM, &parameters) != 0) return false;
  // A driver that cannot set a time per frame gets no S_PARM, and false is returned.
  if ((parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) == 0) return false;
  parameters.parm.capture.timeperframe = {interval.numerator, interval.denominator};
  return Ioctl(VIDIOC_S_PARM, &parameters) == 0;
}

std::vector<V4l2Control> CV4l2Node::Controls() {
  std::vector<V4l2Control> controls;
  // With the NEXT flag, the driver returns the first control whose id is above the one given, so
  // the flag alone starts at the first control.
  std::uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL;
  // Skipped controls also use up steps, so at most kMaxListed queries are made.
  for (unsigned step = 0; step < kMaxListed; ++step) {
    v4l2_queryctrl query{};
    query.id = next;
    if (Ioctl(VIDIOC_QUERYCTRL, &query) != 0) break;
    // The id the driver returned, with the flag added, asks for the control after it.
    next = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
    // Only enabled, writable integer and boolean controls are listed, and only those whose current
    // value can be read.
    if ((query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) != 0) continue;
    if (query.type != V4L2_CTRL_TYPE_INTEGER && query.type != V4L2_CTRL_TYPE_BOOLEAN) continue;
    v4l2_control current{};
    current.id = query.id;
    if (Ioctl(VIDIOC_G_CTRL, &current) != 0) continue;
    V4l2Control control;
    control.id = query.id;
    control.name = TextOf(query.name);
    control.isSwitch = query.type == V4L2_CTRL_TYPE_BOOLEAN;
    control.minimum = query.minimum;
    // maximum is never below minimum and step is never 0, whatever the driver reports.
    control.maximum = std::max(query.maximum, query.minimum);
    control.step = std::max(query.step, 1);
    control.defaultValue = query.default_value;
    control.value = current.value;
    controls.push_back(std::move(control));
  }
  return controls;
}

bool CV4l2Node::SetControl(std::uint32_t id, std::int32_t value) {
  v4l2_control control{};
  control.id = id;
  control.value = value;
  // True only when the driver accepts the value.
  return Ioctl(VIDIOC_S_CTRL, &control) == 0;
}

}  // namespace korvan
