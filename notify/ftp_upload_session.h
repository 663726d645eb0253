#pragma once
// One FTP session of the alarm upload on libcurl: the login, then files stored, directories
// listed and files deleted or renamed over that one connection. Remote directories are given
// as RemoteDirectoryPath makes them: relative ones start from the login directory, missing ones
// are created when a file is stored. Every wait is bounded, and a set abort flag ends it early.
#include <atomic>
#include <string>
#include <vector>

#include "notify/ftp_upload_settings.h"

namespace korvan {

class CFtpUploadSession {
 public:
  // `abort` (outliving the session) ends the request in progress when set.
  explicit CFtpUploadSession(const std::atomic<bool>& abort);
  ~CFtpUploadSession();
  CFtpUploadSession(const CFtpUploadSession&) = delete;
  CFtpUploadSession& operator=(const CFtpUploadSession&) = delete;

  // Connects and logs in (over TLS when the settings require it); false when the server cannot
  // be reached, refuses the login or its certificate does not verify.
  bool Connect(const FtpUploadSettings& settings);
  // Stores the local file under `remoteName` in `remoteDir`, in binary.
  bool Put(const std::string& localPath, const std::string& remoteDir, const std::string& remoteName);
  // The names in `remoteDir`, listed afresh; false when it cannot be listed.
  bool List(const std::string& remoteDir, std::vector<std::string>& names);
  bool Delete(const std::string& remoteDir, const std::string& name);
  bool Rename(const std::string& remoteDir, const std::string& from, const std::string& to);
  // Ends the session: with a QUIT while the connection is sound, at once otherwise.
  void Close();

  // The last failure as curl tells it; never holds the login or the password.
  const std::string& LastError() const { return error_; }

 private:
  enum class Mode { kCommands, kUpload, kList };
  // Runs one request on `remoteDir` (and `remoteName` for an upload), then `commands` there.
  bool Perform(Mode mode, const std::string& remoteDir, const std::string& remoteName,
               const std::vector<std::string>& commands, void* data);
  std::string Url(const std::string& remoteDir, const std::string& remoteName) const;

  const std::atomic<bool>& abort_;
  FtpUploadSettings settings_;
  void* curl_ = nullptr;  // CURL*
  bool sound_ = false;    // the last request went through
  std::string error_;
};

}  // namespace korvan
