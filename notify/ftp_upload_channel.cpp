#include "notify/ftp_upload_channel.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "notify/ftp_upload_session.h"

namespace korvan {
namespace {

constexpr int kRenameTries = 5;
constexpr auto kRenamePause = std::chrono::milliseconds(10);
// How long the continuous loop sleeps without a picture before it looks at its requests again.
constexpr auto kIdlePass = std::chrono::milliseconds(70);

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The upload is background work: it yields to the capture and the detector.
void LowerThreadPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19); }

// Deletes every file of `remoteDir`; what cannot be deleted (directories among them) stays.
void ClearRemoteDirectory(CFtpUploadSession& session, const std::string& remoteDir) {
  std::vector<std::string> names;
  if (!session.List(remoteDir, names)) return;
  for (const std::string& name : names) session.Delete(remoteDir, name);
}

}  // namespace

CFtpUploadChannel::~CFtpUploadChannel() { StopUpload(); }

void CFtpUploadChannel::SetOn(bool on) {
  settings_.service = on;
  SaveSettings();
}

IFtpUploadChannel::Options CFtpUploadChannel::GetOptions() const {
  Options options;
  options.lastAlarmJpegs = settings_.uploadJpegs;
  options.webPageAndEvents = settings_.uploadEvents;
  options.continuous = settings_.continuous;
  options.continuousIntervalMs = settings_.continuousMs;
  return options;
}

std::vector<std::string> CFtpUploadChannel::ChooseJpegs(std::vector<std::string> jpegs,
                                                        const FtpUploadSettings& settings) {
  if (!settings.series || jpegs.size() <= settings.seriesSize) return jpegs;
  // Archive names carry their time stamp: the greatest are the newest.
  std::sort(jpegs.begin(), jpegs.end(), std::greater<>());
  jpegs.resize(settings.seriesSize);
  return jpegs;
}

bool CFtpUploadChannel::StartUpload(const std::vector<std::string>& jpegs, const std::vector<std::string>& webFiles) {
  if (running_.load()) return false;
  if (worker_.joinable()) worker_.join();  // the previous worker has ended
  done_ = false;
  listDone_ = false;
  success_ = false;
  abort_ = false;
  stopContinuous_ = false;
  {
    const std::lock_guard lock(pictureLock_);
    nextPicture_.clear();
  }
  std::vector<Entry> list;
  for (std::string& path : ChooseJpegs(jpegs, settings_)) list.push_back({true, std::move(path)});
  for (const std::string& path : webFiles) list.push_back({false, path});
  running_ = true;
  worker_ = std::thread(&CFtpUploadChannel::Run, this, std::move(list), settings_);
  return true;
}

void CFtpUploadChannel::Run(std::vector<Entry> list, FtpUploadSettings settings) {
  LowerThreadPriority();
  CFtpUploadSession session(abort_);
  if (!session.Connect(settings)) {
    Finish(false);
    return;
  }
  const std::string jpegDir = RemoteDirectoryPath(settings.jpegDir);
  const std::string webDir = RemoteDirectoryPath(settings.webDir);
  if (settings.removeFirst) {
    if (settings.uploadJpegs || settings.continuous) ClearRemoteDirectory(session, jpegDir);
    if (settings.uploadEvents) ClearRemoteDirectory(session, webDir);
  }
  // A file that fails is skipped and the rest still go up, but the upload is then incomplete.
  bool allStored = true;
  for (const Entry& entry : list) {
    if (abort_.load()) break;
    if (!session.Put(entry.path, entry.jpeg ? jpegDir : webDir, FileName(entry.path))) allStored = false;
  }
  if (abort_.load()) {
    Finish(false);
    return;
  }
  if (!settings.continuous) {
    session.Close();
    Finish(allStored);
    return;
  }

  success_ = allStored;
  listDone_ = true;
  const std::string temporary = UploadTemporaryName();
  std::unique_lock lock(pictureLock_);
  while (true) {
    pictureWake_.wait_for(lock, kIdlePass,
                          [this] { return abort_.load() || stopContinuous_.load() || !nextPicture_.empty(); });
    if (abort_.load()) break;
    if (nextPicture_.empty()) {
      if (stopContinuous_.load()) break;
      continue;
    }
    const std::string picture = nextPicture_;
    lock.unlock();
    if (!settings.sameName) {
      session.Put(picture, jpegDir, FileName(picture));
    } else if (session.Put(picture, jpegDir, temporary)) {
      // The fixed name is replaced, never left half written: the picture goes up under the
      // temporary name and takes the fixed one only when complete.
      for (int attempt = 0; attempt < kRenameTries && !abort_.load(); ++attempt) {
        session.Delete(jpegDir, settings.sameNameText);
        if (session.Rename(jpegDir, temporary, settings.sameNameText)) break;
        std::this_thread::sleep_for(kRenamePause);
      }
    }
    lock.lock();
    nextPicture_.clear();
  }
  lock.unlock();
  if (abort_.load()) {
    Finish(false);
    return;
  }
  session.Close();
  Finish(allStored);
}

void CFtpUploadChannel::Finish(bool success) {
  success_ = success;
  listDone_ = true;
  done_ = true;
  running_ = false;
}

bool CFtpUploadChannel::NextPictureEmpty() const {
  const std::lock_guard lock(pictureLock_);
  return nextPicture_.empty();
}

void CFtpUploadChannel::SetNextPicture(const std::string& path) {
  {
    const std::lock_guard lock(pictureLock_);
    nextPicture_ = path;
  }
  pictureWake_.notify_all();
}

void CFtpUploadChannel::RequestStopContinuous() {
  {
    const std::lock_guard lock(pictureLock_);
    stopContinuous_ = true;
  }
  pictureWake_.notify_all();
}

void CFtpUploadChannel::StopUpload() {
  {
    const std::lock_guard lock(pictureLock_);
    abort_ = true;
    stopContinuous_ = true;
  }
  pictureWake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

}  // namespace korvan
