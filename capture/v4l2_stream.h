#pragma once
// The streaming side of an open video node: a small queue of buffers shared with the driver
// (memory mapped), of which the newest filled one is taken and every older one goes straight back
// to the driver, so a slow reader always sees the latest picture and never a backlog.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/v4l2_node.h"

namespace korvan {

class CV4l2Stream {
 public:
  // Buffers asked for; a driver may give fewer (at least one) or more.
  static constexpr unsigned kBufferCount = 4;

  enum class Result {
    kFrame,    // a filled buffer is held (Bytes)
    kNoFrame,  // nothing new within the time, a wake, or a buffer the driver marked damaged
    kLost,     // the device went away or broke off the stream
    kFault,    // another failure
  };

  explicit CV4l2Stream(CV4l2Node& node) : node_(node) {}
  ~CV4l2Stream() { Stop(); }
  CV4l2Stream(const CV4l2Stream&) = delete;
  CV4l2Stream& operator=(const CV4l2Stream&) = delete;

  // Maps and queues the buffers and starts streaming; false (everything undone) on failure.
  bool Start();
  // Stops streaming and gives the buffers back; harmless when not started.
  void Stop();
  bool Started() const { return started_; }

  // Waits at most `timeoutMs` for a filled buffer, or until `wakeFd` is readable. The buffer
  // taken is held until the next Next or Stop.
  Result Next(int timeoutMs, int wakeFd);
  // The bytes of the buffer held: what the driver filled, never beyond the buffer.
  std::span<const std::uint8_t> Bytes() const;

 private:
  struct Mapping {
    void* address = nullptr;
    std::size_t length = 0;
  };

  // Gives the held buffer back to the driver; the error number, or 0.
  int Requeue();
  int Queue(std::uint32_t index);
  void Unmap();

  CV4l2Node& node_;
  std::vector<Mapping> mappings_;
  bool started_ = false;
  bool holding_ = false;
  std::uint32_t heldIndex_ = 0;
  std::uint32_t heldBytes_ = 0;
};

}  // namespace korvan
