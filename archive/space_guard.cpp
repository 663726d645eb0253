#include "archive/space_guard.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "archive/archive_emptying.h"
#include "platform/timer_host.h"
#include "support/messages.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVideoPrefix = "kv_avi";
constexpr const char* kVideoSuffix = ".avi";

// A path without "." and ".." steps and without a trailing '/', so that two spellings of one
// place compare equal.
std::string Normal(const std::string& path) {
  std::string normal = fs::path(path).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::optional<dev_t> DeviceOf(const std::string& dir) {
  fs::path at(dir);
  std::error_code ec;
  while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  struct stat info {};
  if (::stat(at.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// Only what the station made itself is ever removed: alarm directories "YYYYMMDD_hhmmss" and
// video files "kv_avi<number>.avi", never another directory or file someone keeps beside them.
bool AlarmDirectoryName(const std::string& name) {
  if (name.size() != 15 || name[8] != '_') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

bool VideoFileName(const std::string& name) {
  const std::size_t prefix = std::strlen(kVideoPrefix);
  const std::size_t suffix = std::strlen(kVideoSuffix);
  if (name.size() <= prefix + suffix || !name.starts_with(kVideoPrefix) || !name.ends_with(kVideoSuffix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix),
                     name.end() - static_cast<std::ptrdiff_t>(suffix), [](char c) { return c >= '0' && c <= '9'; });
}

std::int64_t ModifiedNs(const struct stat& info) {
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

CSpaceGuard::CSpaceGuard(ITimerHost& timers, LogLine log, FreeSpace freeSpace)
    : timers_(timers), log_(std::move(log)), freeSpace_(std::move(freeSpace)) {}

CSpaceGuard::~CSpaceGuard() { Stop(); }

void CSpaceGuard::SetArchives(std::string jpgRoot, std::string videoDir) {
  jpgRoot_ = std::move(jpgRoot);
  videoDir_ = std::move(videoDir);
}

void CSpaceGuard::Start(std::uint32_t periodMs) {
  started_ = true;
  timers_.SetTimer(kSpaceGuardTimerId, periodMs, [this] { Check(); });
  Check();
}

void CSpaceGuard::Stop() {
  if (!started_) return;
  started_ = false;
  timers_.KillTimer(kSpaceGuardTimerId);
}

bool CSpaceGuard::Enough(const DiskSpace& space) const {
  // The share of the capacity, worked out without overflowing on a large disk.
  const std::uint64_t percent = std::min<std::uint64_t>(keepFreePercent_, 100);
  const std::uint64_t wanted = space.capacity / 100 * percent + space.capacity % 100 * percent / 100;
  return space.available >= wanted;
}

void CSpaceGuard::Check() {
  bool enough = true;
  if (keepFreePercent_ > 0) {
    protectedNow_.clear();
    if (protected_) {
      for (const std::string& path : protected_()) protectedNow_.push_back(Normal(path));
    }
    std::set<std::string> failed;
    // The two archives share the room of one file system when they lie on the same one.
    const auto jpgDevice = DeviceOf(jpgRoot_);
    const auto videoDevice = DeviceOf(videoDir_);
    if (jpgDevice && videoDevice && *jpgDevice == *videoDevice) {
      enough = MakeRoom(jpgRoot_, {jpgRoot_, videoDir_}, failed);
    } else {
      // The video disk is kept free as well, but only the JPG archive's own disk decides whether
      // alarm pictures can be saved: the video log pauses on a full disk by itself.
      enough = MakeRoom(jpgRoot_, {jpgRoot_}, failed);
      const std::string jpgReason = stopReason_;
      MakeRoom(videoDir_, {videoDir_}, failed);
      stopReason_ = jpgReason;
    }
  }
  if (enough) stopReason_.clear();
  if (enough == savingAllowed_) return;
  savingAllowed_ = enough;
  log_(Translate(enough ? kSpaceSavingResumedMessage : kSpaceSavingStoppedMessage));
  if (savingChanged_) savingChanged_(enough, stopReason_);
}

bool CSpaceGuard::MakeRoom(const std::string& dir, const std::vector<std::string>& dirs,
                           std::set<std::string>& failed) {
  for (;;) {
    const std::optional<DiskSpace> space = freeSpace_(dir);
    // A disk that cannot be asked is not judged full.
    if (!space || Enough(*space)) return true;
    const std::optional<Candidate> oldest = Oldest(dirs, failed);
    if (!oldest) {
      stopReason_ = space->available == 0
                        ? std::string(std::strerror(ENOSPC))
                        : "less than " + std::to_string(keepFreePercent_) + "% of the disk of " + dir + " is free";
      return false;
    }
    if (!Remove(*oldest)) failed.insert(oldest->parent + oldest->name);
  }
}

std::optional<CSpaceGuard::Candidate> CSpaceGuard::Oldest(const std::vector<std::string>& dirs,
                                                          const std::set<std::string>& failed) const {
  std::optional<Candidate> oldest;
  const auto consider = [&](Candidate candidate) {
    const std::string path = candidate.parent + candidate.name;
    if (failed.contains(path) || Protected(path)) return;
    if (!oldest || std::tie(candidate.modifiedNs, candidate.name) < std::tie(oldest->modifiedNs, oldest->name)) {
      oldest = std::move(candidate);
    }
  };
  for (const std::string& dir : dirs) {
    const bool alarmDirectories = dir == jpgRoot_;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      struct stat info {};
      if (::lstat(it->path().c_str(), &info) != 0) continue;
      if (alarmDirectories && S_ISDIR(info.st_mode) && AlarmDirectoryName(name)) {
        consider({dir, name, true, ModifiedNs(info)});
      }
      if (dir == videoDir_ && S_ISREG(info.st_mode) && VideoFileName(name)) {
        consider({dir, name, false, ModifiedNs(info)});
      }
    }
  }
  return oldest;
}

bool CSpaceGuard::Remove(const Candidate& candidate) {
  const std::string path = candidate.parent + candidate.name;
  bool removed = false;
  if (candidate.directory) {
    removed = RemoveAlarmDirectory(candidate.parent, candidate.name);
  } else {
    std::error_code ec;
    removed = fs::remove(path, ec);
  }
  if (removed) log_(Translate(kSpaceRemovedMessage) + ": " + path);
  return removed;
}

bool CSpaceGuard::Protected(const std::string& path) const {
  const std::string normal = Normal(path);
  return std::any_of(protectedNow_.begin(), protectedNow_.end(), [&](const std::string& kept) {
    // The path itself, or a directory holding something in use.
    return kept == normal || kept.starts_with(normal + "/");
  });
}

}  // namespace korvan
