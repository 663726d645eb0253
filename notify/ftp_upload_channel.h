#pragma once
// The alarm's FTP upload channel: holds the upload settings and runs one upload at a time on a
// worker thread of its own. An upload logs in, optionally empties the remote directories, stores
// the alarm's pictures and then its web files, each kind in its own remote directory, and with
// continuous uploading goes on storing the newest picture it is handed until it is told to stop.
// The upload counts as successful only when the login worked and every file of the lists was
// stored. Every call is made on the owner's (the timer host's) thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alarm/alarm_channels.h"
#include "notify/ftp_upload_settings.h"

namespace korvan {

class CFtpUploadChannel final : public IFtpUploadChannel {
 public:
  CFtpUploadChannel() = default;
  ~CFtpUploadChannel() override;
  CFtpUploadChannel(const CFtpUploadChannel&) = delete;
  CFtpUploadChannel& operator=(const CFtpUploadChannel&) = delete;

  const FtpUploadSettings& Settings() const { return settings_; }
  // Takes new settings for the next upload (one in progress keeps its own).
  void SetSettings(const FtpUploadSettings& settings) { settings_ = settings; }
  bool LoadSettings() { return LoadFtpUploadSettings(settings_); }
  bool SaveSettings() const { return SaveFtpUploadSettings(settings_); }

  bool IsOn() const override { return settings_.service; }
  // Stores the settings at once.
  void SetOn(bool on) override;

  Options GetOptions() const override;
  bool StartUpload(const std::vector<std::string>& jpegs, const std::vector<std::string>& webFiles) override;
  bool IsDone() const override { return done_.load(); }
  bool IsListDone() const override { return listDone_.load(); }
  bool Succeeded() const override { return success_.load(); }
  bool NextPictureEmpty() const override;
  void SetNextPicture(const std::string& path) override;
  void RequestStopContinuous() override;
  void StopUpload() override;

  // The pictures of the alarm that go up: with the series limit on and more pictures than it
  // allows, the greatest names (the newest) first and no more than the limit; else all in order.
  static std::vector<std::string> ChooseJpegs(std::vector<std::string> jpegs, const FtpUploadSettings& settings);

 private:
  struct Entry {
    bool jpeg = false;
    std::string path;
  };

  void Run(std::vector<Entry> list, FtpUploadSettings settings);
  void Finish(bool success);

  FtpUploadSettings settings_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> done_{false};
  std::atomic<bool> listDone_{false};
  std::atomic<bool> success_{false};
  std::atomic<bool> abort_{false};
  std::atomic<bool> stopContinuous_{false};
  mutable std::mutex pictureLock_;
  std::condition_variable pictureWake_;
  std::string nextPicture_;  // guarded by pictureLock_
};

}  // namespace korvan
