#pragma once
// The live picture as the web server hands it out: the newest JPEG of the camera, kept in memory.
// The station's live picture step replaces it at most once per refresh interval; the connection
// threads copy it out. One lock guards the bytes and is held only while they are stored or
// copied, never while a picture is encoded.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace korvan {

// What the station reserves at start-up: room for a usual picture without reallocating.
inline constexpr std::size_t kLiveImageInitialCapacity = 262144;
// The buffer grows to fit larger pictures, up to this bound; a larger picture is not kept.
inline constexpr std::size_t kLiveImageMaxCapacity = std::size_t{16} * 1024 * 1024;

class CLiveImageBuffer {
 public:
  // Holds the lock for as long as it lives: the bytes, their length and the room for them.
  class Locked {
   public:
    explicit Locked(CLiveImageBuffer& buffer) : buffer_(buffer), lock_(buffer.lock_) {}

    std::uint8_t* Data() { return buffer_.data_.data(); }
    const std::uint8_t* Data() const { return buffer_.data_.data(); }
    // Length of the picture in Data(); 0 before the first one.
    std::size_t Size() const { return buffer_.size_; }
    std::size_t Capacity() const { return buffer_.data_.size(); }
    // Clamped to the capacity.
    void SetSize(std::size_t size);
    // Room for `capacity` bytes (at most kLiveImageMaxCapacity). With `exact` the room becomes
    // exactly that; otherwise it only ever grows. New room is zero-filled; the picture is kept
    // when it still fits, else the buffer counts as empty. False when `capacity` is beyond the
    // bound (nothing changes).
    bool Reserve(std::size_t capacity, bool exact);
    // Replaces the picture with `jpeg`, growing the room when it does not fit; false, with the
    // old picture kept, when `jpeg` is empty or larger than kLiveImageMaxCapacity.
    bool Store(std::span<const std::uint8_t> jpeg);

   private:
    CLiveImageBuffer& buffer_;
    std::lock_guard<std::mutex> lock_;
  };

  // Reserves kLiveImageInitialCapacity.
  CLiveImageBuffer();
  CLiveImageBuffer(const CLiveImageBuffer&) = delete;
  CLiveImageBuffer& operator=(const CLiveImageBuffer&) = delete;

  // Waits for the lock.
  Locked Lock() { return Locked(*this); }
  // Store under the lock.
  bool Store(std::span<const std::uint8_t> jpeg);
  // Copies the picture into `out` (resized to it) under the lock; false, with `out` left as it
  // was, while there is no picture yet. Any thread.
  bool CopyTo(std::vector<std::uint8_t>& out) const;
  // The length of the picture now; 0 before the first one.
  std::size_t Size() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::uint8_t> data_;  // the room; its size is the capacity
  std::size_t size_ = 0;            // the picture's length within it
};

}  // namespace korvan
