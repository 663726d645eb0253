/*
 * Simulates video capture nodes behind the IV4l2Port interface, all state guarded by one mutex.
 * Open hands out descriptor numbers from 100 that record a node index and that node's generation,
 * so an unplug leaves older descriptors dead. Ioctl checks the descriptor and sends each request
 * to a handler for enumeration, format, controls or buffers. A buffer goes from idle to queued
 * (QBUF), then filled (Send), then back to idle (DQBUF); Map returns pointers into buffer memory
 * located by offset. Poll reports filled buffers and the caller's wake descriptor, and waits on an
 * eventfd only after WaitInPoll.
 */
#include "common/fake_v4l2_port.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvan::test {
namespace {

// Zeroes the whole field and then copies at most N - 1 bytes, so the text always ends in a NUL; a
// 20-character text in a 16-byte field keeps its first 15 characters.
template <std::size_t N>
void PutText(__u8 (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Buffers are mapped at offsets a page apart per index.
constexpr std::int64_t kOffsetStep = 1 << 24;

// The poll has a zero time-out, so this never blocks; a negative descriptor gives false without
// calling poll, which covers a Poll caller that passes no wake descriptor.
bool ReadablePoll(int fd) {
  pollfd wake{fd, POLLIN, 0};
  return fd >= 0 && ::poll(&wake, 1, 0) > 0;
}

}  // namespace

// The eventfd starts with a count of 0, so it is unreadable until SignalChange; being non-blocking
// lets the draining loop in Poll stop when it is empty instead of hanging.
CFakeV4l2Port::CFakeV4l2Port() : changedFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CFakeV4l2Port::~CFakeV4l2Port() {
  if (changedFd_ >= 0) ::close(changedFd_);
}

void CFakeV4l2Port::WaitInPoll() {
  std::lock_guard guard(mutex_);
  waitInPoll_ = true;
}

int CFakeV4l2Port::LastPollTimeoutMs() const {
  std::lock_guard guard(mutex_);
  return lastPollTimeoutMs_;
}

// Adds 1 to the eventfd count, which makes it readable for a Poll waiting outside the lock; a
// failed write is ignored. Unplug and Send call this with the mutex held.
void CFakeV4l2Port::SignalChange() {
  const std::uint64_t one = 1;
  if (::write(changedFd_, &one, sizeof one) < 0) return;
}

// Every format gets the same list of sizes, each with intervals 1/30 and 1/15; the current fourcc
// and size stay 0 so that Plug picks the first format and size.
FakeCamera MakeFakeCamera(std::vector<std::uint32_t> fourccs, std::vector<std::pair<int, int>> sizes) {
  FakeCamera camera;
  for (std::uint32_t fourcc : fourccs) {
    PixelFormatOption format;
    format.fourcc = fourcc;
    format.description = "Format " + FourccText(fourcc);
    for (const auto& [width, height] : sizes) format.sizes.push_back({width, height, {{1, 30}, {1, 15}}});
    camera.formats.push_back(std::move(format));
  }
  camera.controls.push_back({V4L2_CID_BRIGHTNESS, "Brightness", false, 0, 255, 1, 128, 128});
  camera.controls.push_back({V4L2_CID_CONTRAST, "Contrast", false, 0, 100, 5, 50, 50});
  return camera;
}

// YUYV packs two pixels into four bytes, with the width rounded up to an even number: a width of
// 641 gives 321 * 4 = 1284 bytes plus padding. YUV420 has one luma byte per pixel. Any other
// format gives 0.
int CFakeV4l2Port::BytesPerLine(std::uint32_t fourcc, int width, int padding) {
  switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return (width + 1) / 2 * 4 + padding;
    case V4L2_PIX_FMT_YUV420: return width + padding;
    default: return 0;
  }
}

// YUV420 adds two chroma planes, each half a row wide (rounded up) and half the height (rounded
// up). For 640x480 with no padding that is 307200 + 2 * 320 * 240 = 460800. Other formats get
// width * height * 3 / 2 + 4096, which is 464896 for 640x480.
std::uint32_t CFakeV4l2Port::ImageBytes(std::uint32_t fourcc, int width, int height, int padding) {
  const int line = BytesPerLine(fourcc, width, padding);
  switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return static_cast<std::uint32_t>(line * height);
    case V4L2_PIX_FMT_YUV420:
      return static_cast<std::uint32_t>(line * height + 2 * ((line + 1) / 2) * ((height + 1) / 2));
    default: return static_cast<std::uint32_t>(width * height * 3 / 2 + 4096);  // room for a JPEG
  }
}

// Replaces whatever sits at `index` and resets streaming, ownership and buffers, but keeps the
// generation and the frame counter. Plugging over a present camera without an Unplug therefore
// leaves its open descriptors working on the new camera. The format is filled in only when fourcc
// is 0; if the first format offers no sizes, width and height stay as given.
void CFakeV4l2Port::Plug(int index, FakeCamera camera) {
  std::lock_guard guard(mutex_);
  Node& node = nodes_[index];
  if (camera.fourcc == 0 && !camera.formats.empty()) {
    camera.fourcc = camera.formats.front().fourcc;
    if (!camera.formats.front().sizes.empty()) {
      camera.width = camera.formats.front().sizes.front().width;
      camera.height = camera.formats.front().sizes.front().height;
    }
  }
  node.camera = std::move(camera);
  node.present = true;
  node.streaming = false;
  node.owner = -1;
  node.buffers.clear();
}

// An unknown index is ignored. Buffers and owner stay in place, but the generation bump makes
// LiveNode reject every earlier descriptor. The signal wakes a waiting Poll, which then reports
// POLLERR | POLLHUP.
void CFakeV4l2Port::Unplug(int index) {
  std::lock_guard guard(mutex_);
  const auto found = nodes_.find(index);
  if (found == nodes_.end()) return;
  found->second.present = false;
  ++found->second.generation;
  found->second.streaming = false;
  SignalChange();
}

// A stored 0 is kept in the map, but Open skips entries equal to 0, so 0 lifts the refusal.
void CFakeV4l2Port::RefuseOpen(int index, int error) {
  std::lock_guard guard(mutex_);
  openErrors_[index] = error;
}

// The frame goes to the first queued buffer in vector order, not the one queued earliest. Sequence
// numbers come from the node's counter and start at 1. With nothing queued, the frame is dropped
// and the result is false.
bool CFakeV4l2Port::Send(int index, const std::vector<std::uint8_t>& bytes, bool damaged) {
  std::lock_guard guard(mutex_);
  const auto found = nodes_.find(index);
  if (found == nodes_.end() || !found->second.present || !found->second.streaming) return false;
  Node& node = found->second;
  for (Buffer& buffer : node.buffers) {
    if (buffer.state != Buffer::State::kQueued) continue;
    const std::size_t n = std::min(bytes.size(), buffer.memory.size());
    std::memcpy(buffer.memory.data(), bytes.data(), n);
    buffer.bytesUsed = static_cast<std::uint32_t>(n);
    buffer.damaged = damaged;
    buffer.sequence = ++node.sent;
    buffer.state = Buffer::State::kFilled;
    SignalChange();
    return true;
  }
  return false;
}

// Returns a copy taken under the lock; an index never plugged yields a default FakeCamera.
FakeCamera CFakeV4l2Port::CameraAt(int index) const {
  std::lock_guard guard(mutex_);
  const auto found = nodes_.find(index);
  return found == nodes_.end() ? FakeCamera{} : found->second.camera;
}

// Works on a copy from CameraAt; gives -1 when either the camera or the control is absent.
std::int32_t CFakeV4l2Port::ControlValue(int index, std::uint32_t id) const {
  for (const V4l2Control& control : CameraAt(index).controls) {
    if (control.id == id) return control.value;
  }
  return -1;
}

bool CFakeV4l2Port::Streaming(int index) const {
  std::lock_guard guard(mutex_);
  const auto found = nodes_.find(index);
  return found != nodes_.end() && found->second.streaming;
}

int CFakeV4l2Port::OpenDescriptors() const {
  std::lock_guard guard(mutex_);
  return static_cast<int>(descriptors_.size());
}

std::size_t CFakeV4l2Port::MappedBuffers() const {
  std::lock_guard guard(mutex_);
  return mapped_;
}

std::vector<std::pair<std::uint32_t, std::int32_t>> CFakeV4l2Port::ControlWrites() const {
  std::lock_guard guard(mutex_);
  return controlWrites_;
}

// Returns a negative errno, while Ioctl returns a positive one. The refusal is checked before
// presence, so a refused index fails with its error even when nothing is plugged there. Descriptor
// numbers only ever grow and are never reused.
int CFakeV4l2Port::Open(const std::string& path) {
  std::lock_guard guard(mutex_);
  constexpr std::string_view kPrefix = "/dev/video";
  if (path.rfind(kPrefix, 0) != 0) return -ENOENT;
  const int index = std::stoi(path.substr(kPrefix.size()));
  if (const auto refused = openErrors_.find(index); refused != openErrors_.end() && refused->second != 0) {
    return -refused->second;
  }
  const auto found = nodes_.find(index);
  if (found == nodes_.end() || !found->second.present) return -ENOENT;
  const int fd = nextFd_++;
  descriptors_[fd] = {index, found->second.generation};
  return fd;
}

// Only the current-generation owner frees the buffers. A descriptor from before an unplug is
// simply forgotten, and the node's buffers stay until Plug or REQBUFS.
void CFakeV4l2Port::Close(int fd) {
  std::lock_guard guard(mutex_);
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return;
  const auto node = nodes_.find(found->second.node);
  if (node != nodes_.end() && node->second.owner == fd && node->second.generation == found->second.generation) {
    // Closing the descriptor that holds the buffers frees them, as the kernel does.
    node->second.streaming = false;
    node->second.owner = -1;
    node->second.buffers.clear();
  }
  descriptors_.erase(found);
}

// Null for an unknown descriptor, a missing or unplugged node, or a stale generation; the caller
// must hold the mutex.
CFakeV4l2Port::Node* CFakeV4l2Port::LiveNode(int fd) {
  const auto found = descriptors_.find(fd);
  if (found == descriptors_.end()) return nullptr;
  const auto node = nodes_.find(found->second.node);
  if (node == nodes_.end() || !node->second.present || node->second.generation != found->second.generation) {
    return nullptr;
  }
  return &node->second;
}

// EBADF for an unknown descriptor is checked before ENODEV for a dead one. Requests not listed go
// to HandleBuffers, which answers ENOTTY to anything it does not know.
int CFakeV4l2Port::Ioctl(int fd, unsigned long request, void* argument) {
  std::lock_guard guard(mutex_);
  if (descriptors_.count(fd) == 0) return EBADF;
  Node* node = LiveNode(fd);
  if (node == nullptr) return ENODEV;
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto& caps = *static_cast<v4l2_capability*>(argument);
      caps = {};
      PutText(caps.driver, "fake");
      PutText(caps.card, node->camera.card);
      PutText(caps.bus_info, node->camera.busInfo);
      // A metadata node advertises only metadata capture, so callers can skip it; capabilities
      // always lists the union for the whole device.
      caps.device_caps = node->camera.captures ? V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING : V4L2_CAP_META_CAPTURE;
      caps.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT:
    case VIDIOC_ENUM_FRAMESIZES:
    case VIDIOC_ENUM_FRAMEINTERVALS:
      return HandleEnumeration(*node, request, argument);
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
      return HandleFormat(*node, request, *static_cast<v4l2_format*>(argument));
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto& parameters = *static_cast<v4l2_streamparm*>(argument);
      // S_PARM stores the requested interval without checking it against the offered ones, and
      // both requests report the stored interval.
      if (request == VIDIOC_S_PARM) {
        const v4l2_fract wanted = parameters.parm.capture.timeperframe;
        node->camera.interval = {wanted.numerator, wanted.denominator};
      }
      parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      parameters.parm.capture.timeperframe = {node->camera.interval.numerator, node->camera.interval.denominator};
      return 0;
    }
    case VIDIOC_QUERYCTRL:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
      return HandleControls(*node, request, argument);
    default:
      return HandleBuffers(*node, fd, request, argument);
  }
}

// EINVAL past the end of a list is how callers learn that an enumeration is over. Any request that
// is neither ENUM_FMT nor ENUM_FRAMESIZES is handled as ENUM_FRAMEINTERVALS.
int CFakeV4l2Port::HandleEnumeration(const Node& node, unsigned long request, void* argument) {
  const std::vector<PixelFormatOption>& formats = node.camera.formats;
  auto formatOf = [&](std::uint32_t fourcc) -> const PixelFormatOption* {
    for (const PixelFormatOption& format : formats) {
      if (format.fourcc == fourcc) return &format;
    }
    return nullptr;
  };
  if (request == VIDIOC_ENUM_FMT) {
    auto& description = *static_cast<v4l2_fmtdesc*>(argument);
    if (description.index >= formats.size()) return EINVAL;
    description.pixelformat = formats[description.index].fourcc;
    PutText(description.description, formats[description.index].description);
    return 0;
  }
  if (request == VIDIOC_ENUM_FRAMESIZES) {
    auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
    const PixelFormatOption* format = formatOf(size.pixel_format);
    if (format == nullptr || size.index >= format->sizes.size()) return EINVAL;
    size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.discrete.width = static_cast<std::uint32_t>(format->sizes[size.index].width);
    size.discrete.height = static_cast<std::uint32_t>(format->sizes[size.index].height);
    return 0;
  }
  auto& interval = *static_cast<v4l2_frmivalenum*>(argument);
  const PixelFormatOption* format = formatOf(interval.pixel_format);
  if (format == nullptr) return EINVAL;
  // Intervals belong to the first size that matches both width and height exactly; a size not
  // offered gives EINVAL.
  for (const FrameSizeOption& size : format->sizes) {
    if (static_cast<std::uint32_t>(size.width) != interval.width ||
        static_cast<std::uint32_t>(size.height) != interval.height) {
      continue;
    }
    if (interval.index >= size.intervals.size()) return EINVAL;
    interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    interval.discrete = {size.intervals[interval.index].numerator, size.intervals[interval.index].denominator};
    return 0;
  }
  return EINVAL;
}

// Only VIDEO_CAPTURE is accepted. G_FMT just reports the current format. S_FMT is refused while
// streaming or while buffers are allocated, because buffer sizes follow the format.
int CFakeV4l2Port::HandleFormat(Node& node, unsigned long request, v4l2_format& format) {
  if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return EINVAL;
  FakeCamera& camera = node.camera;
  if (request == VIDIOC_S_FMT) {
    if (node.streaming || !node.buffers.empty()) return EBUSY;
    // As drivers do: an unknown format becomes the first, a size not offered the nearest one.
    const PixelFormatOption* chosen = nullptr;
    // With duplicate fourccs the last one wins.
    for (const PixelFormatOption& offered : camera.formats) {
      if (offered.fourcc == format.fmt.pix.pixelformat) chosen = &offered;
    }
    if (chosen == nullptr && !camera.formats.empty()) chosen = &camera.formats.front();
    if (chosen == nullptr) return EINVAL;
    camera.fourcc = chosen->fourcc;
    // Picks the offered size with the smallest sum of width and height differences, and on a tie
    // keeps the earlier one. Asking for 1000x600 against 640x480 (distance 480) and 1280x720
    // (distance 400) picks 1280x720. If the chosen format offers no sizes, the previous width and
    // height stay.
    long best = -1;
    for (const FrameSizeOption& size : chosen->sizes) {
      const long distance = std::labs(size.width - static_cast<long>(format.fmt.pix.width)) +
                            std::labs(size.height - static_cast<long>(format.fmt.pix.height));
      if (best < 0 || distance < best) {
        best = distance;
        camera.width = size.width;
        camera.height = size.height;
      }
    }
  }
  // The reply is rebuilt from the camera state, so an S_FMT caller sees what was adopted rather
  // than what it asked for.
  v4l2_pix_format& pix = format.fmt.pix;
  pix = {};
  pix.pixelformat = camera.fourcc;
  pix.width = static_cast<std::uint32_t>(camera.width);
  pix.height = static_cast<std::uint32_t>(camera.height);
  pix.field = V4L2_FIELD_NONE;
  pix.bytesperline = static_cast<std::uint32_t>(BytesPerLine(camera.fourcc, camera.width, camera.rowPadding));
  pix.sizeimage = ImageBytes(camera.fourcc, camera.width, camera.height, camera.rowPadding);
  return 0;
}

int CFakeV4l2Port::HandleControls(Node& node, unsigned long request, void* argument) {
  std::vector<V4l2Control>& controls = node.camera.controls;
  if (request == VIDIOC_QUERYCTRL) {
    auto& query = *static_cast<v4l2_queryctrl*>(argument);
    const V4l2Control* found = nullptr;
    // Finds the smallest id above the masked one, whatever the vector order; starting from 0 |
    // NEXT_CTRL and feeding back each returned id walks every control in ascending order.
    if ((query.id & V4L2_CTRL_FLAG_NEXT_CTRL) != 0) {
      const std::uint32_t after = query.id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
      for (const V4l2Control& control : controls) {
        if (control.id > after && (found == nullptr || control.id < found->id)) found = &control;
      }
    } else {
      for (const V4l2Control& control : controls) {
        if (control.id == query.id) found = &control;
      }
    }
    if (found == nullptr) return EINVAL;
    query = {};
    query.id = found->id;
    query.type = found->isSwitch ? V4L2_CTRL_TYPE_BOOLEAN : V4L2_CTRL_TYPE_INTEGER;
    PutText(query.name, found->name);
    query.minimum = found->minimum;
    query.maximum = found->maximum;
    query.step = found->step;
    query.default_value = found->defaultValue;
    return 0;
  }
  // An unknown id gives EINVAL. A value outside minimum ... maximum gives ERANGE and is not
  // recorded; the step is not checked. Every accepted write is logged, even one that leaves the
  // value unchanged.
  auto& value = *static_cast<v4l2_control*>(argument);
  for (V4l2Control& control : controls) {
    if (control.id != value.id) continue;
    if (request == VIDIOC_G_CTRL) {
      value.value = control.value;
      return 0;
    }
    if (value.value < control.minimum || value.value > control.maximum) return ERANGE;
    control.value = value.value;
    controlWrites_.emplace_back(value.id, value.value);
    return 0;
  }
  return EINVAL;
}

int CFakeV4l2Port::HandleBuffers(Node& node, int fd, unsigned long request, void* argument) {
  switch (request) {
    // Only MMAP is served, and another descriptor holding buffers gets EBUSY. A count of 0 frees
    // the buffers and releases ownership. Any other count is replaced by buffersGiven, and each
    // buffer is sized for the current format.
    case VIDIOC_REQBUFS: {
      auto& wanted = *static_cast<v4l2_requestbuffers*>(argument);
      if (wanted.memory != V4L2_MEMORY_MMAP) return EINVAL;
      if (node.streaming || (node.owner >= 0 && node.owner != fd)) return EBUSY;
      node.buffers.clear();
      node.owner = -1;
      if (wanted.count == 0) return 0;
      wanted.count = static_cast<std::uint32_t>(node.camera.buffersGiven);
      const std::uint32_t length = ImageBytes(node.camera.fourcc, node.camera.width, node.camera.height,
                                              node.camera.rowPadding);
      node.buffers.resize(wanted.count);
      for (Buffer& buffer : node.buffers) buffer.memory.assign(length, 0);
      node.owner = fd;
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      // Both requests need the owning descriptor. QBUF accepts only an idle buffer, so queueing
      // the same buffer twice gives EINVAL.
      if (buffer.index >= node.buffers.size() || node.owner != fd) return EINVAL;
      Buffer& held = node.buffers[buffer.index];
      if (request == VIDIOC_QUERYBUF) {
        buffer.length = static_cast<std::uint32_t>(held.memory.size());
        // Map reverses this offset: buffer 2 gets 2 << 24 = 33554432.
        buffer.m.offset = static_cast<std::uint32_t>(buffer.index * kOffsetStep);
        return 0;
      }
      if (held.state != Buffer::State::kIdle) return EINVAL;
      held.state = Buffer::State::kQueued;
      return 0;
    }
    case VIDIOC_DQBUF: {
      // Hands out the filled buffer with the lowest sequence, so frames leave in the order Send
      // filled them. EAGAIN when none is filled, as a non-blocking device does.
      if (!node.streaming) return EINVAL;
      Buffer* oldest = nullptr;
      for (Buffer& buffer : node.buffers) {
        if (buffer.state == Buffer::State::kFilled && (oldest == nullptr || buffer.sequence < oldest->sequence)) {
          oldest = &buffer;
        }
      }
      if (oldest == nullptr) return EAGAIN;
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      buffer.index = static_cast<std::uint32_t>(oldest - node.buffers.data());
      buffer.bytesused = oldest->bytesUsed;
      buffer.flags = oldest->damaged ? V4L2_BUF_FLAG_ERROR : 0;
      buffer.sequence = static_cast<std::uint32_t>(oldest->sequence);
      // The buffer must be queued again before Send can fill it.
      oldest->state = Buffer::State::kIdle;
      return 0;
    }
    // STREAMOFF works from any descriptor and returns every buffer to idle, discarding frames both
    // queued and filled.
    case VIDIOC_STREAMON:
      if (node.buffers.empty() || node.owner != fd) return EINVAL;
      node.streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      node.streaming = false;
      for (Buffer& buffer : node.buffers) buffer.state = Buffer::State::kIdle;
      return 0;
    default:
      return ENOTTY;
  }
}

// The offset must be a multiple of kOffsetStep, and the length must fit the buffer. The pointer
// aims into vector memory that lives until REQBUFS, Close by the owner, or Plug clears the
// buffers.
void* CFakeV4l2Port::Map(int fd, std::size_t length, std::int64_t offset) {
  std::lock_guard guard(mutex_);
  Node* node = LiveNode(fd);
  if (node == nullptr || offset % kOffsetStep != 0) return nullptr;
  const auto index = static_cast<std::size_t>(offset / kOffsetStep);
  if (index >= node->buffers.size() || length > node->buffers[index].memory.size()) return nullptr;
  ++mapped_;
  return node->buffers[index].memory.data();
}

// Only counts down, never below 0; which mapping is released is not tracked.
void CFakeV4l2Port::Unmap(void* /*address*/, std::size_t /*length*/) {
  std::lock_guard guard(mutex_);
  if (mapped_ > 0) --mapped_;
}

// Returns the number of ready sources (0 to 2) and sets POLLIN when any buffer is filled. A dead
// descriptor returns 1 with POLLERR | POLLHUP.
int CFakeV4l2Port::Poll(int fd, int wakeFd, int timeoutMs, short& deviceEvents) {
  std::unique_lock lock(mutex_);
  lastPollTimeoutMs_ = timeoutMs;
  // Runs at most twice: the first pass checks. With nothing ready and waiting enabled, it blocks
  // on the eventfd and wake descriptor up to the time-out, then checks once more and returns what
  // it finds, 0 after a time-out.
  for (bool waited = false;; waited = true) {
    deviceEvents = 0;
    Node* node = LiveNode(fd);
    if (node == nullptr) {
      deviceEvents = POLLERR | POLLHUP;
      return 1;
    }
    const bool filled = std::any_of(node->buffers.begin(), node->buffers.end(),
                                    [](const Buffer& buffer) { return buffer.state == Buffer::State::kFilled; });
    if (filled) deviceEvents = POLLIN;
    const int ready = (filled ? 1 : 0) + (ReadablePoll(wakeFd) ? 1 : 0);
    // Unless told to wait, nothing coming counts as the time-out passed, so no test waits.
    if (ready > 0 || !waitInPoll_ || waited) return ready;
    // The mutex is released so that Send and Unplug can run and signal while this waits.
    lock.unlock();
    pollfd fds[2] = {{changedFd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    // Empties the eventfd count so that an old signal cannot wake the next wait.
    std::uint64_t drained = 0;
    while (::read(changedFd_, &drained, sizeof drained) > 0) {
    }
    lock.lock();
  }
}

}  // namespace korvan::test
