#pragma once
// Follows the pictures of one run against the pace of their source: tells when the first picture
// came, when pictures have stayed away for longer than that pace allows, and when they came back
// after such a silence, each once. It reads no clock of its own: the main window asks it when a
// picture came and when a silence falls due, with the time and the count of pictures delivered.
#include <cstdint>
#include <optional>

namespace korvan {

// Time beyond one missed picture after which a source counts as silent.
inline constexpr std::int64_t kSilenceMarginMs = 10000;

class CPictureWatch {
 public:
  enum class Change {
    kNone,
    kFirstPicture,  // the run's first picture came
    kSilent,        // no picture for longer than the source's pace allows (once per silence)
    kBack,          // a picture came after a silence of a run that had pictures before
  };

  // A run begins at `nowMs` on a source that promises a picture at least every
  // `expectedIntervalMs`.
  void Begin(std::int64_t nowMs, std::uint32_t expectedIntervalMs);
  // Looks at the number of pictures delivered in the run so far.
  Change Look(std::int64_t nowMs, std::int64_t pictures);

  bool FirstPictureSeen() const { return seen_ > 0; }
  // A silence was told and no picture has come since.
  bool Silent() const { return silent_; }
  // The source's pace is the interval it promised, or the time each of its last two pictures took
  // when both were slower (one slow gap alone may have been an outage); the wait for the next
  // picture may last two of them plus the margin. The first gap runs from the run's beginning.
  std::int64_t SilenceLimitMs() const;
  // When the source counts as silent unless a picture comes first; none once a silence was told.
  std::optional<std::int64_t> SilenceDueMs() const;

 private:
  std::int64_t WaitingSince() const;

  std::int64_t beganMs_ = 0;
  std::int64_t lastPictureMs_ = 0;
  std::int64_t seen_ = 0;
  std::int64_t expectedMs_ = 0;
  std::int64_t lastGapMs_ = -1;      // before the newest picture; -1 while unknown
  std::int64_t previousGapMs_ = -1;  // the one before
  bool silent_ = false;
};

}  // namespace korvan
