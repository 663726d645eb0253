/*
 * Every change goes through a Locked view that holds the mutex for its whole life, while CopyTo
 * and Size take the same mutex only briefly, so a reader never sees half a picture.
 */
#include "web/live_image_buffer.h"

#include <algorithm>
#include <cstring>

namespace korvan {

void CLiveImageBuffer::Locked::SetSize(std::size_t size) { buffer_.size_ = std::min(size, Capacity()); }

bool CLiveImageBuffer::Locked::Reserve(std::size_t capacity, bool exact) {
  if (capacity > kLiveImageMaxCapacity) return false;
  std::vector<std::uint8_t>& data = buffer_.data_;
  // Without exact, a request for no more room than is held changes nothing, so the buffer never
  // shrinks this way.
  if (exact ? capacity == data.size() : capacity <= data.size()) return true;
  // resize() zero-fills the new room and keeps the bytes that still fit.
  data.resize(capacity);
  data.shrink_to_fit();
  // A kept length beyond the new room would reach past the bytes, so the picture is dropped
  // instead.
  if (buffer_.size_ > capacity) buffer_.size_ = 0;
  return true;
}

bool CLiveImageBuffer::Locked::Store(std::span<const std::uint8_t> jpeg) {
  if (jpeg.empty() || jpeg.size() > kLiveImageMaxCapacity) return false;
  if (jpeg.size() > Capacity()) {
    // Doubling keeps a slowly growing picture from reallocating at every refresh.
    const std::size_t grown = std::min(std::max(jpeg.size(), 2 * Capacity()), kLiveImageMaxCapacity);
    Reserve(grown, false);
  }
  std::memcpy(Data(), jpeg.data(), jpeg.size());
  buffer_.size_ = jpeg.size();
  return true;
}

CLiveImageBuffer::CLiveImageBuffer() : data_(kLiveImageInitialCapacity) {}

bool CLiveImageBuffer::Store(std::span<const std::uint8_t> jpeg) { return Lock().Store(jpeg); }

bool CLiveImageBuffer::CopyTo(std::vector<std::uint8_t>& out) const {
  std::lock_guard lock(lock_);
  if (size_ == 0) return false;
  out.assign(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(size_));
  return true;
}

std::size_t CLiveImageBuffer::Size() const {
  std::lock_guard lock(lock_);
  return size_;
}

}  // namespace korvan
