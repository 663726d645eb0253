/*
 * Runs memory-mapped capture on an open node. Start asks for buffers, maps and queues each, then
 * turns streaming on; any failure on the way is undone through Stop. Next first gives back the
 * buffer held from the previous call, polls, then dequeues every filled buffer, queuing all but
 * the newest again at once. Bytes views the held buffer until the next Next or Stop. Errors are
 * sorted into a lost device or another fault by their error number.
 */
#include "capture/v4l2_stream.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace korvan {
namespace {

// Errors after which the device is gone or its stream cannot go on.
bool MeansLost(int error) { return error == ENODEV || error == EIO || error == ENXIO || error == EPIPE; }

// Every buffer ioctl needs this type and memory; a dequeue uses index 0 and the driver fills in
// the real one.
v4l2_buffer MmapBuffer(std::uint32_t index = 0) {
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.index = index;
  return buffer;
}

}  // namespace

bool CV4l2Stream::Start() {
  if (started_ || !node_.IsOpen()) return false;
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  // A driver may grant fewer buffers than asked; zero means it cannot stream at all.
  if (node_.Ioctl(VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return false;
  started_ = true;  // from here on Stop undoes what was done
  // At most 32 are mapped, even when a driver grants more.
  const std::uint32_t count = std::min<std::uint32_t>(request.count, 32);
  for (std::uint32_t index = 0; index < count; ++index) {
    v4l2_buffer buffer = MmapBuffer(index);
    if (node_.Ioctl(VIDIOC_QUERYBUF, &buffer) != 0 || buffer.length == 0) break;
    void* address = node_.Port().Map(node_.Fd(), buffer.length, buffer.m.offset);
    if (address == nullptr) break;
    mappings_.push_back({address, buffer.length});
    // Any failure leaves the loop early, so fewer mappings than `count` sends the check below into
    // Stop.
    if (Queue(index) != 0) break;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (mappings_.size() != count || node_.Ioctl(VIDIOC_STREAMON, &type) != 0) {
    Stop();
    return false;
  }
  return true;
}

void CV4l2Stream::Stop() {
  if (!started_) return;
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  node_.Ioctl(VIDIOC_STREAMOFF, &type);  // fails harmlessly on a device that is gone
  Unmap();
  v4l2_requestbuffers release{};
  release.count = 0;
  release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  release.memory = V4L2_MEMORY_MMAP;
  // A count of 0 asks the driver to free its buffers; like STREAMOFF, its result is ignored.
  node_.Ioctl(VIDIOC_REQBUFS, &release);
  started_ = false;
  // Nothing stays held after a stop, so Bytes is empty until the next frame.
  holding_ = false;
}

void CV4l2Stream::Unmap() {
  for (const Mapping& mapping : mappings_) node_.Port().Unmap(mapping.address, mapping.length);
  mappings_.clear();
}

int CV4l2Stream::Queue(std::uint32_t index) {
  v4l2_buffer buffer = MmapBuffer(index);
  return node_.Ioctl(VIDIOC_QBUF, &buffer);
}

// Zero when nothing is held, so the first Next after Start queues nothing extra.
int CV4l2Stream::Requeue() {
  if (!holding_) return 0;
  holding_ = false;
  return Queue(heldIndex_);
}

CV4l2Stream::Result CV4l2Stream::Next(int timeoutMs, int wakeFd) {
  if (!started_) return Result::kFault;
  // The previous frame goes back before waiting, which is why Bytes holds only until this call.
  if (const int error = Requeue(); error != 0) return MeansLost(error) ? Result::kLost : Result::kFault;
  short events = 0;
  const int ready = node_.Port().Poll(node_.Fd(), wakeFd, timeoutMs, events);
  // A signal, a time-out, or a wake on `wakeFd` alone (device events 0) counts as no frame.
  if (ready == -EINTR || ready == 0 || (ready > 0 && events == 0)) return Result::kNoFrame;
  if (ready < 0) return Result::kFault;
  // Everything the driver has filled is taken; only the newest is kept.
  bool taken = false;
  v4l2_buffer newest{};
  // At most one more dequeue than there are buffers; EAGAIN from the non-blocking node ends the
  // loop once nothing filled is left.
  for (std::size_t drained = 0; drained <= mappings_.size(); ++drained) {
    v4l2_buffer buffer = MmapBuffer();
    const int error = node_.Ioctl(VIDIOC_DQBUF, &buffer);
    if (error == EAGAIN) break;
    if (error != 0) {
      // The newest buffer already taken goes back before the error is reported, so it is not lost
      // from the queue.
      if (taken) Queue(newest.index);
      return MeansLost(error) ? Result::kLost : Result::kFault;
    }
    if (buffer.index >= mappings_.size()) return Result::kFault;
    // Each older buffer is queued again as soon as a newer one arrives: with three ready, the
    // first two go straight back and the third is held.
    if (taken && Queue(newest.index) != 0) return Result::kLost;
    newest = buffer;
    taken = true;
  }
  if (!taken) {
    // An error or hang-up with nothing filled: the stream has ended.
    return (events & (POLLERR | POLLHUP)) != 0 ? Result::kLost : Result::kNoFrame;
  }
  holding_ = true;
  heldIndex_ = newest.index;
  // bytesused is capped at the mapped length, so Bytes never reaches past the mapping.
  heldBytes_ = std::min<std::uint32_t>(newest.bytesused,
                                       static_cast<std::uint32_t>(mappings_[newest.index].length));
  // A damaged buffer is still held and goes back on the next Next.
  if ((newest.flags & V4L2_BUF_FLAG_ERROR) != 0) return Result::kNoFrame;
  return Result::kFrame;
}

std::span<const std::uint8_t> CV4l2Stream::Bytes() const {
  if (!holding_) return {};
  return {static_cast<const std::uint8_t*>(mappings_[heldIndex_].address), heldBytes_};
}

}  // namespace korvan
