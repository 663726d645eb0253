/*
 * Keeps each application key as one text file in the store directory, with loads that take no lock
 * and updates that are locked read-modify-writes. Load and Update both check the name, find its
 * stored spelling regardless of case, read the whole file up to the size limit and parse it.
 * Update does this under an flock on ".lock", applies the caller's change, then writes the
 * formatted text through a synced temporary file and a rename, or unlinks the file once the
 * application key is gone. Two process-wide atomic counters total the parses and rewrites for
 * Counts.
 */
#include "settings/settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/settings_text_format.h"

namespace korvan {
namespace {

constexpr std::string_view kLockName = ".lock";

std::atomic<std::uint64_t> g_parses{0};
std::atomic<std::uint64_t> g_rewrites{0};
// Entries with this prefix count as leftovers for RemoveStaleTempFiles; their leading '.' also
// keeps them out of AppKeys, since CheckAppKeyName refuses it.
constexpr std::string_view kTempPrefix = ".tmp-";

int StatusFromErrno(int err) {
  return (err == EACCES || err == EPERM || err == EROFS) ? kSettingsAccessDenied : kSettingsIoError;
}

int Fail(int err, const std::string& path, std::string* error) {
  if (error) *error = path + ": " + std::strerror(err);
  return StatusFromErrno(err);
}

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Creates `dir` and its missing parents, each private to the user.
bool MakeDirectories(const std::string& dir, int& err) {
  // Each prefix ending before a '/' is made, and then the whole path: "/a/b" makes "/a" and then
  // "/a/b". Starting at 1 skips the empty prefix before a leading '/'.
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      err = errno;
      return false;
    }
  }
  struct stat st {};
  // EEXIST is also given when a file has that name, so this stat confirms that what exists is a
  // directory.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
    return false;
  }
  return true;
}

struct FdCloser {
  void operator()(const int* fd) const {
    ::close(*fd);
    delete fd;
  }
};
using UniqueFd = std::unique_ptr<int, FdCloser>;

UniqueFd Adopt(int fd) { return fd < 0 ? UniqueFd() : UniqueFd(new int(fd)); }

// Exclusive lock on the store directory for one read-modify-write.
class CStoreLock {
 public:
  bool Acquire(const std::string& path, int& err) {
    // The lock is held on its own file, not on the data file that rename replaces, so every writer
    // locks the same inode.
    fd_ = Adopt(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd_) {
      err = errno;
      return false;
    }
    // flock waits until the lock is free; a signal interrupting the wait (EINTR) retries it
    // instead of failing the update.
    while (::flock(*fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        err = errno;
        return false;
      }
    }
    return true;
  }

 private:
  UniqueFd fd_;  // closing the descriptor releases the lock
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked; the loop resumes after the written part and retries
    // on EINTR.
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SyncDirectory(const std::string& dir) {
  const UniqueFd fd = Adopt(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd && ::fsync(*fd) == 0;
}

int Refuse(const std::string& path, const std::string& why, std::string* error) {
  if (error) *error = path + ": " + why;
  return kSettingsBadData;
}

// Reads a whole file of at most kMaxSettingsFileSize bytes; `missing` tells a file that is not
// there from a failure. Opened without blocking, so a FIFO in its place is refused, not waited on.
int ReadWholeFile(const std::string& path, std::string& text, bool& missing, std::string* error) {
  missing = false;
  const UniqueFd fd = Adopt(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) {
      missing = true;
      return kSettingsOk;
    }
    return Fail(errno, path, error);
  }
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return Fail(errno, path, error);
  // A directory, FIFO or device at the file's path is refused as bad data, so Update never
  // replaces it either.
  if (!S_ISREG(st.st_mode)) return Refuse(path, "not a regular file", error);
  const std::string tooLarge = SizeLimitText();
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFileSize) return Refuse(path, tooLarge, error);
  text.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(*fd, buffer, sizeof buffer);
    if (n == 0) return kSettingsOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno, path, error);
    }
    text.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (text.size() > kMaxSettingsFileSize) return Refuse(path, tooLarge, error);
  }
}

// Writes `text` as `path` through a synced temporary file in the same directory.
int ReplaceFile(const std::string& dir, const std::string& path, std::string_view text, std::string* error) {
  g_rewrites.fetch_add(1, std::memory_order_relaxed);
  std::string tempPath = dir + "/" + std::string(kTempPrefix) + "XXXXXX";
  // mkostemp fills in the XXXXXX with a unique suffix and creates the file exclusively, so
  // concurrent names never collide; the same directory keeps the rename on one file system.
  const UniqueFd fd = Adopt(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!fd) return Fail(errno, dir, error);
  // The steps must succeed in this order: permissions, all data, fsync, rename. On any failure the
  // temporary file is unlinked and the old file stays as it was.
  if (::fchmod(*fd, 0600) != 0 || !WriteAll(*fd, text) || ::fsync(*fd) != 0 ||
      ::rename(tempPath.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tempPath.c_str());
    return Fail(err, path, error);
  }
  if (!SyncDirectory(dir)) return Fail(errno, dir, error);
  return kSettingsOk;
}

// Temporary files of writers that died before their rename; only called under the lock, when
// no other writer can have one open.
void RemoveStaleTempFiles(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
  if (!handle) return;
  while (const dirent* entry = ::readdir(handle.get())) {
    if (std::string_view(entry->d_name).starts_with(kTempPrefix)) ::unlinkat(::dirfd(handle.get()), entry->d_name, 0);
  }
}

int ParseStoredFile(const std::string& path, std::string_view fileName, std::string_view text,
                    SettingsDocument& doc, std::string* error) {
  g_parses.fetch_add(1, std::memory_order_relaxed);
  // Parsing into a local document leaves `doc` untouched when the text is malformed.
  SettingsDocument parsed;
  std::string why;
  if (!ReadSettingsText(text, fileName, parsed, why)) {
    if (error) *error = path + ": " + why;
    return kSettingsBadData;
  }
  parsed.CreateKey("");  // the file's existence is the application key's
  doc = std::move(parsed);
  return kSettingsOk;
}

}  // namespace

std::string CSettingsStore::DefaultDirectory() {
  // The first non-empty choice wins: KORVAN_SETTINGS_DIR=/tmp/s is used as given;
  // XDG_CONFIG_HOME=/x gives /x/Quendra; HOME=/home/u gives /home/u/.config/Quendra.
  if (std::string dir = EnvText("KORVAN_SETTINGS_DIR"); !dir.empty()) return dir;
  // Relative XDG paths are invalid and ignored, as the base directory convention says.
  if (std::string config = EnvText("XDG_CONFIG_HOME"); config.starts_with('/')) return config + "/Quendra";
  std::string home = EnvText("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config/Quendra";
}

int CSettingsStore::CheckAppKeyName(std::string_view appKey) {
  if (const int rc = CheckKeyName(appKey); rc != kSettingsOk) return rc;
  if (appKey.front() == '.' || appKey.find('/') != std::string_view::npos) return kSettingsBadName;
  return kSettingsOk;
}

CSettingsStore::CSettingsStore(std::string directory) : dir_(std::move(directory)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

std::string CSettingsStore::StoredName(std::string_view appKey) const {
  struct stat st {};
  // An exact spelling costs one stat. Only when that fails is the directory listed, and the first
  // name equal regardless of case is taken, so "app" finds a stored "App".
  if (::stat(FilePath(appKey).c_str(), &st) == 0) return std::string(appKey);
  for (std::string& name : AppKeys()) {
    if (EqualsIgnoreCase(name, appKey)) return std::move(name);
  }
  return std::string(appKey);
}

int CSettingsStore::Load(std::string_view appKey, SettingsDocument& doc, std::string* error) const {
  if (const int rc = CheckAppKeyName(appKey); rc != kSettingsOk) return rc;
  // With an empty directory, FilePath would give "/<appKey>" at the file system root, so this case
  // is refused first.
  if (dir_.empty()) {
    if (error) *error = "no settings directory: neither HOME nor XDG_CONFIG_HOME is set";
    return kSettingsIoError;
  }
  const std::string name = StoredName(appKey);
  const std::string path = FilePath(name);
  std::string text;
  bool missing = false;
  if (const int rc = ReadWholeFile(path, text, missing, error); rc != kSettingsOk) return rc;
  if (missing) {
    doc = SettingsDocument();
    return kSettingsOk;
  }
  return ParseStoredFile(path, name, text, doc, error);
}

int CSettingsStore::Update(std::string_view appKey, const Change& change, std::string* error) {
  if (const int rc = CheckAppKeyName(appKey); rc != kSettingsOk) return rc;
  if (dir_.empty()) {
    if (error) *error = "no settings directory: neither HOME nor XDG_CONFIG_HOME is set";
    return kSettingsIoError;
  }
  int err = 0;
  if (!MakeDirectories(dir_, err)) return Fail(err, dir_, error);
  CStoreLock lock;
  const std::string lockPath = FilePath(kLockName);
  if (!lock.Acquire(lockPath, err)) return Fail(err, lockPath, error);
  RemoveStaleTempFiles(dir_);

  const std::string name = StoredName(appKey);
  const std::string path = FilePath(name);
  std::string text;
  bool missing = false;
  if (const int rc = ReadWholeFile(path, text, missing, error); rc != kSettingsOk) return rc;
  SettingsDocument doc;
  if (!missing) {
    if (const int rc = ParseStoredFile(path, name, text, doc, error); rc != kSettingsOk) return rc;
  }
  // Comparing against this copy is what lets a change that alters nothing, such as setting a
  // number it already holds, skip the rewrite.
  const SettingsDocument before = doc;
  if (const int rc = change(doc); rc != kSettingsOk) return rc;
  if (doc == before) return kSettingsOk;
  // A document that still holds its application key is rewritten; otherwise the file is unlinked
  // below, and a file already gone (ENOENT) counts as success.
  if (doc.Exists()) {
    const std::string formatted = FormatSettingsText(name, doc);
    // Never write a file that the next load would refuse.
    if (formatted.size() > kMaxSettingsFileSize) {
      if (error) *error = path + ": the settings would be " + SizeLimitText();
      return kSettingsTooLong;
    }
    return ReplaceFile(dir_, path, formatted, error);
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(errno, path, error);
  if (!SyncDirectory(dir_)) return Fail(errno, dir_, error);
  return kSettingsOk;
}

CSettingsStore::FileCounts CSettingsStore::Counts() {
  return {g_parses.load(std::memory_order_relaxed), g_rewrites.load(std::memory_order_relaxed)};
}

std::vector<std::string> CSettingsStore::AppKeys() const {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir_.c_str()), ::closedir);
  if (!handle) return names;
  while (const dirent* entry = ::readdir(handle.get())) {
    const std::string_view name = entry->d_name;
    struct stat st {};
    // Only names passing CheckAppKeyName whose target, symlinks followed, is a regular file are
    // listed, so ".lock", temporary files and subdirectories are left out; a directory that cannot
    // be opened gives an empty list.
    if (CheckAppKeyName(name) != kSettingsOk ||
        ::fstatat(::dirfd(handle.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end(), CaseInsensitiveLess{});
  return names;
}

}  // namespace korvan
