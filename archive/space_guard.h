#pragma once
// Keeps the archives' disk from filling up. While less than the set share of the file system is
// free, the oldest alarm directory of the JPG archive ("YYYYMMDD_hhmmss") or the oldest closed
// video log file ("kv_avi<number>.avi") goes, one at a time, until there is room again; each removal is one line in the
// log. Nothing that is in use (the running alarm's directory, the open video file: the paths the
// station names) is ever removed. When nothing is left to remove and the disk is still short of
// room, saving stops with one line and starts again, with one more, once room returns.
// Runs on the main window's thread, looking every kSpaceGuardPeriodMs and whenever asked.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/space_usage.h"

namespace korvan {

class ITimerHost;

// The main window's timer of the space guard, and how often it looks.
inline constexpr int kSpaceGuardTimerId = 1310;
inline constexpr std::uint32_t kSpaceGuardPeriodMs = 10000;

// Log texts; the removal line is followed by the path removed.
inline constexpr const char* kSpaceRemovedMessage = "Low on disk space, removed the oldest archive";
inline constexpr const char* kSpaceSavingStoppedMessage =
    "The archive disk is full: alarm pictures are not saved until there is room again";
inline constexpr const char* kSpaceSavingResumedMessage =
    "There is room on the archive disk again: alarm pictures are saved again";

class CSpaceGuard {
 public:
  using FreeSpace = std::function<std::optional<DiskSpace>(const std::string& dir)>;
  using ProtectedPaths = std::function<std::vector<std::string>()>;
  using LogLine = std::function<void(const std::string& text)>;
  // `reason` says why saving stopped: the system's text for a full disk, or the share that is
  // not free; empty when saving may begin again.
  using SavingChanged = std::function<void(bool allowed, const std::string& reason)>;

  // `freeSpace` tells how much room the file system of a directory has (the real one by default).
  CSpaceGuard(ITimerHost& timers, LogLine log, FreeSpace freeSpace = &SpaceOf);
  ~CSpaceGuard();
  CSpaceGuard(const CSpaceGuard&) = delete;
  CSpaceGuard& operator=(const CSpaceGuard&) = delete;

  // The JPG archive root and the video log directory, each ending in '/'.
  void SetArchives(std::string jpgRoot, std::string videoDir);
  // The share to keep free, in percent; 0 switches the guard off (and lets saving go on).
  void SetKeepFreePercent(std::uint32_t percent) { keepFreePercent_ = percent; }
  // Paths in use that must stay: files, or directories with everything in them.
  void SetProtectedPaths(ProtectedPaths paths) { protected_ = std::move(paths); }
  // Told when saving stops (false) and when it may begin again (true).
  void SetSavingChanged(SavingChanged changed) { savingChanged_ = std::move(changed); }

  // Looks now and then every `periodMs`.
  void Start(std::uint32_t periodMs = kSpaceGuardPeriodMs);
  void Stop();
  // One look: removes the oldest archives while room is short, then decides about saving.
  void Check();

  bool SavingAllowed() const { return savingAllowed_; }
  // Why saving stopped; "" while it is allowed.
  const std::string& StopReason() const { return stopReason_; }

 private:
  struct Candidate {
    std::string parent;  // directory holding it, ending in '/'
    std::string name;
    bool directory = false;
    std::int64_t modifiedNs = 0;
  };

  bool Enough(const DiskSpace& space) const;
  // Frees room on the file system of `dir`, looking for archives in `dirs`; false when it could
  // not make enough.
  bool MakeRoom(const std::string& dir, const std::vector<std::string>& dirs, std::set<std::string>& failed);
  std::optional<Candidate> Oldest(const std::vector<std::string>& dirs, const std::set<std::string>& failed) const;
  bool Remove(const Candidate& candidate);
  bool Protected(const std::string& path) const;

  ITimerHost& timers_;
  LogLine log_;
  FreeSpace freeSpace_;
  ProtectedPaths protected_;
  SavingChanged savingChanged_;
  std::string jpgRoot_;
  std::string videoDir_;
  std::uint32_t keepFreePercent_ = 5;
  bool savingAllowed_ = true;
  std::string stopReason_;
  bool started_ = false;
  mutable std::vector<std::string> protectedNow_;  // the protected paths of the current look
};

}  // namespace korvan
