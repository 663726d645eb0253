#pragma once
// One FTP session of the picture source on libcurl: login, downloads of the picture into memory
// and its deletion over the one connection, with bounded waits that a wake ends early.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/ftp_image_settings.h"

namespace korvan {

class CFtpImageSession {
 public:
  enum class Result {
    kOk,
    kNoConnection,  // the server could not be reached or refused the login
    kFailed,        // connected, but the transfer or command failed (missing file, ...)
    kWoken,         // ended early by the wake flag
  };

  // `wake` (outliving the session) ends a wait early when set.
  explicit CFtpImageSession(const std::atomic<bool>& wake);
  ~CFtpImageSession();
  CFtpImageSession(const CFtpImageSession&) = delete;
  CFtpImageSession& operator=(const CFtpImageSession&) = delete;

  // Logs in and changes to the remote directory (a missing one leaves the login directory).
  Result Connect(const FtpImageSettings& settings);
  // Downloads the remote file into `bytes` over the open connection.
  Result Download(std::vector<std::uint8_t>& bytes);
  // Deletes the remote file.
  Result Delete();
  // Ends the session: with a QUIT while the connection is sound, at once otherwise.
  void Close();
  bool IsOpen() const { return curl_ != nullptr; }
  // The last request failed because the server said the file is not there: the connection is
  // known to be in step and can be kept.
  bool LastWasMissingFile() const { return missingFile_; }

  // The last failure as curl tells it; never holds the password.
  const std::string& LastError() const { return error_; }

 private:
  // Runs one request on the connection to `path` (below the server).
  Result Perform(const std::string& path, std::vector<std::uint8_t>* body, const std::string& command);
  std::string DirectoryPath() const;

  const std::atomic<bool>& wake_;
  FtpImageSettings settings_;
  void* curl_ = nullptr;  // CURL*
  bool sound_ = false;    // the last request went through
  bool missingFile_ = false;
  bool inLoginDir_ = false;  // the remote directory is missing: files are taken from the login one
  std::string error_;
};

}  // namespace korvan
