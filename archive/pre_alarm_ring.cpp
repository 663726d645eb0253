/*
 * Keeps shared camera frames in a fixed set of slots and writes them out as JPEG files when asked.
 * SetUp sizes the slots and turns the ring on; Feed, under slotsLock_, stores spaced frames into
 * an empty or the oldest slot. WriteAll marks writing_ and starts writer_, which runs WriteSlots
 * to convert, overlay and encode every filled slot and then empty it. While writing_ is set, Feed
 * stores nothing, so the writer can use the slots without the lock. TearDown stops the writer and
 * frees the slots.
 */
#include "archive/pre_alarm_ring.h"

#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {

CPreAlarmRing::CPreAlarmRing(const IClock& clock) : clock_(clock) {}

CPreAlarmRing::~CPreAlarmRing() { TearDown(); }

bool CPreAlarmRing::SetUp(int count, std::uint32_t intervalMs, int quality, int width,
                          int height, Overlay overlay) {
  // Runs first, so a failed SetUp leaves the ring off with no writer running.
  TearDown();
  if (count < 1 || quality < 1 || quality > 100 || !PictureSizeUsable(width, height)) {
    return false;
  }
  std::lock_guard guard(slotsLock_);
  try {
    slots_.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector releases whatever memory the slots held.
    std::vector<Slot>().swap(slots_);
    return false;
  }
  intervalMs_ = intervalMs;
  quality_ = quality;
  width_ = width;
  height_ = height;
  overlay_ = std::move(overlay);
  lastStoredMs_.reset();
  written_ = failed_ = 0;
  // Set last with release ordering, so Feed sees the ring on only after every field is ready.
  enabled_.store(true, std::memory_order_release);
  return true;
}

void CPreAlarmRing::Feed(std::shared_ptr<const CCameraFrame> frame) {
  // A check without the lock lets most frames pass by cheaply while the ring is off or writing.
  if (!Enabled() || Writing() || frame == nullptr) return;
  std::lock_guard guard(slotsLock_);
  // Checked again under the lock: WriteAll marks writing while holding it.
  if (!Enabled() || Writing() || frame->Width() != width_ || frame->Height() != height_) return;
  const std::int64_t now = clock_.MonotonicMs();
  // The gap must exceed the interval: with 500 ms and a last frame at 1000, a frame at 1500 is
  // dropped and one at 1501 is kept.
  if (lastStoredMs_ && now - *lastStoredMs_ <= std::int64_t{intervalMs_}) return;

  // An empty slot first, else the one holding the oldest frame; the lowest index among equals.
  Slot* target = &slots_.front();
  // Example: with filled slots stored at 300, 100 and 200, the second slot is replaced.
  for (Slot& slot : slots_) {
    if (!slot.filled) {
      target = &slot;
      break;
    }
    if (slot.storedMs < target->storedMs) target = &slot;
  }
  target->frame = std::move(frame);
  target->filled = true;
  target->storedMs = now;
  // The monotonic time spaces the frames; the wall time names the file.
  target->takenAt = clock_.WallNow();
  lastStoredMs_ = now;
}

bool CPreAlarmRing::WriteAll(const std::string& directory) {
  {
    std::lock_guard guard(slotsLock_);
    if (!Enabled() || Writing()) return false;
    // Set under the lock, so a Feed that takes the lock afterwards sees it and leaves the slots
    // alone.
    writing_.store(true, std::memory_order_release);
    directory_ = directory;
  }
  // A writer that has finished may not have returned yet.
  if (writer_.joinable()) writer_.join();
  stopRequest_ = false;
  written_ = failed_ = 0;
  writer_ = std::thread([this] { WriteSlots(); });
  return true;
}

void CPreAlarmRing::WriteSlots() {
  // Feed leaves the slots alone while writing is marked, so they need no lock here.
  CFrameImage picture;
  for (Slot& slot : slots_) {
    // A stop request leaves the remaining slots filled and their frames unwritten.
    if (stopRequest_.load(std::memory_order_acquire)) break;
    if (!slot.filled) continue;
    const std::string name = AlarmPictureName(directory_, clock_.ToLocal(slot.takenAt));
    bool ok = ConvertToBgr(*slot.frame, picture);
    if (ok) {
      if (overlay_) overlay_(picture.View());
      ok = EncodeToFile(picture, name, quality_);
    }
    ++(ok ? written_ : failed_);
    // Emptied whether or not the picture was written, so no frame is written twice.
    slot.filled = false;
    slot.frame.reset();
  }
  writing_.store(false, std::memory_order_release);
}

void CPreAlarmRing::WaitForWriter() {
  if (writer_.joinable()) writer_.join();
}

void CPreAlarmRing::StopWriter() {
  stopRequest_ = true;
  WaitForWriter();
  // Cleared even when no writer ran.
  writing_.store(false, std::memory_order_release);
}

void CPreAlarmRing::TearDown() {
  StopWriter();
  std::lock_guard guard(slotsLock_);
  enabled_.store(false, std::memory_order_release);
  std::vector<Slot>().swap(slots_);
  overlay_ = {};
  lastStoredMs_.reset();
}

CPreAlarmRing::WriteReport CPreAlarmRing::LastWrite() const {
  // The two counters are read one after the other; they agree only once Writing() is false.
  return WriteReport{written_.load(), failed_.load()};
}

}  // namespace korvan
