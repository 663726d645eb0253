#pragma once
// The frames of the moments before an alarm. While monitoring runs, the processing thread feeds
// every frame and the ring keeps the newest ones, spaced by more than its interval, as the shared
// frames in the camera's format; when an alarm begins, a writer thread of its own turns them into
// pictures and saves them as JPEG files into the alarm directory, named by the local time each
// frame was taken, so they sort before the alarm's own pictures. A frame no alarm asks for is
// never converted.
//
// Threads: SetUp and TearDown on the main thread while no frames are fed; Feed on the processing
// thread; WriteAll and the status queries on the main thread. While the writer runs, Feed stores
// nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/alarm_file_names.h"
#include "image/camera_frame.h"
#include "image/frame_image.h"
#include "platform/clock.h"

namespace korvan {

class CPreAlarmRing {
 public:
  // Draws the logo into a kept frame before it is written.
  using Overlay = std::function<void(BgrView picture)>;

  struct WriteReport {
    int written = 0;  // pictures in place
    int failed = 0;   // pictures that could not be encoded or written; no file is left for them
  };

  // `clock` spaces the frames and names them; it outlives the ring.
  explicit CPreAlarmRing(const IClock& clock = SystemClock());
  ~CPreAlarmRing();
  CPreAlarmRing(const CPreAlarmRing&) = delete;
  CPreAlarmRing& operator=(const CPreAlarmRing&) = delete;

  // Stops a writer still running and makes `count` empty slots for frames of width x height,
  // kept more than `intervalMs` apart and encoded with `quality`. False (and the ring off) for
  // an unusable count, size or quality, or when memory runs out.
  bool SetUp(int count, std::uint32_t intervalMs, int quality, int width, int height,
             Overlay overlay = {});
  // Keeps `frame` when the ring is on, no writer runs, the size matches and more than the
  // interval has passed since the last kept frame; it replaces the oldest frame once every slot
  // is full. Keeps its share of the frame: nothing is copied or allocated.
  void Feed(std::shared_ptr<const CCameraFrame> frame);
  // Starts the writer into `directory` (ending in '/'); false when the ring is off or a writer
  // runs already. Each kept frame is written once and its slot emptied.
  bool WriteAll(const std::string& directory);
  // Stops the writer, waits for it and frees the slots; the ring is off afterwards.
  void TearDown();

  bool Enabled() const { return enabled_.load(std::memory_order_acquire); }
  bool Writing() const { return writing_.load(std::memory_order_acquire); }
  // Waits until a writer started by WriteAll has finished.
  void WaitForWriter();
  // What the last writer did; complete once Writing() is false.
  WriteReport LastWrite() const;

 private:
  struct Slot {
    std::shared_ptr<const CCameraFrame> frame;
    bool filled = false;
    std::int64_t storedMs = 0;
    WallTime takenAt{};
  };

  void WriteSlots();
  void StopWriter();

  const IClock& clock_;

  std::mutex slotsLock_;  // slots and the fields below while no writer runs
  std::vector<Slot> slots_;
  std::uint32_t intervalMs_ = 0;
  int quality_ = 0;
  int width_ = 0;
  int height_ = 0;
  Overlay overlay_;
  std::optional<std::int64_t> lastStoredMs_;
  std::string directory_;

  std::atomic<bool> enabled_{false};
  std::atomic<bool> writing_{false};
  std::atomic<bool> stopRequest_{false};
  std::atomic<int> written_{0};
  std::atomic<int> failed_{0};
  std::thread writer_;
};

}  // namespace korvan
