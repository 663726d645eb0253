/*
 * Runs an FTP session on one libcurl easy handle: Connect configures the handle and logs in with a
 * request that changes directory and transfers nothing, and Download and Delete each send one more
 * request over the same handle through Perform. Perform builds the URL, maps the curl code to a
 * Result and records whether the request went through and whether the file was missing, which
 * Close and the caller read afterwards. The shared wake flag reaches the progress callback of
 * every request and makes Close shut the socket. Download and Delete do nothing until Connect has
 * succeeded.
 */
#include "capture/ftp_image_session.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include "capture/picture_file.h"
#include "platform/curl_support.h"

namespace korvan {
namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr long kResponseTimeoutS = 5;
// A transfer slower than 1 byte/s for 5 s is dead; none may take longer than 30 s.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 5;
constexpr long kTransferTimeoutMs = 30000;

// The handle is kept untyped in the session; each use casts it back here.
CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

struct Sink {
  std::vector<std::uint8_t>* bytes;
};

// A null vector means the request wants no body: the data is counted as taken so curl does not
// fail the request. Otherwise data is appended until the picture would pass
// kMaxSourcePictureBytes.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t length = size * count;
  if (sink->bytes == nullptr) return length;
  if (sink->bytes->size() + length > static_cast<std::size_t>(kMaxSourcePictureBytes)) return 0;  // ends the transfer as failed
  sink->bytes->insert(sink->bytes->end(), data, data + length);
  return length;
}

}  // namespace

CFtpImageSession::CFtpImageSession(const std::atomic<bool>& wake) : wake_(wake) {}

CFtpImageSession::~CFtpImageSession() { Close(); }

CFtpImageSession::Result CFtpImageSession::Connect(const FtpImageSettings& settings) {
  // Any earlier handle is released first so a reconnect never keeps two, and the error is cleared
  // so a success leaves no old message.
  Close();
  error_.clear();
  if (!FtpNamesAreSafe(settings)) {
    error_ = "a remote name holds a line break";
    return Result::kNoConnection;
  }
  if (settings.host.empty() || !EnsureCurl()) {
    error_ = "no server";
    return Result::kNoConnection;
  }
  settings_ = settings;
  inLoginDir_ = false;
  CURL* curl = curl_easy_init();
  // This failure sets no error text, so LastError stays empty.
  if (curl == nullptr) return Result::kNoConnection;
  curl_ = curl;
  // Keeps libcurl from using signals for its timeouts, which a multithreaded process needs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(settings.port));
  // An empty user logs in as anonymous.
  curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.empty() ? "anonymous" : settings.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
  // Progress reporting must be on for the transfer-info callback to run; it is handed the wake
  // flag, and a request it aborts ends with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
  // kWoken.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenFlagSet);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &wake_);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  // One CWD to the whole directory path, then the file command, instead of one CWD per path part.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  // Without passive mode, "-" makes libcurl use active mode on the control connection's local
  // address.
  if (!settings.passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  if (settings.useFirewall && !settings.firewallHost.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, settings.firewallHost.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
  }
  // Login and directory change, nothing transferred.
  Result result = Perform(DirectoryPath(), nullptr, {});
  // Only kFailed with a directory set is retried; kNoConnection or kWoken is not. With a missing
  // "pics", the second request goes to the bare server path and files are then taken from the
  // login directory.
  if (result == Result::kFailed && !settings_.remoteDir.empty()) {
    // A remote directory that does not exist leaves the session in the login directory.
    inLoginDir_ = true;
    result = Perform(DirectoryPath(), nullptr, {});
  }
  if (result != Result::kOk) {
    Close();
    // Every failure but a wake, kFailed from the retry included, is reported as kNoConnection.
    return result == Result::kWoken ? result : Result::kNoConnection;
  }
  return Result::kOk;
}

std::string CFtpImageSession::DirectoryPath() const {
  // Empty when no directory is set or it was missing; otherwise the escaped directory with a
  // trailing slash, so a file name can be appended.
  return inLoginDir_ || settings_.remoteDir.empty() ? std::string() : EscapeFtpPath(Handle(curl_), settings_.remoteDir) + "/";
}

CFtpImageSession::Result CFtpImageSession::Download(std::vector<std::uint8_t>& bytes) {
  // Cleared first, so a failed download never leaves the previous picture in the vector.
  bytes.clear();
  if (curl_ == nullptr) return Result::kNoConnection;
  return Perform(DirectoryPath() + EscapeFtpPath(Handle(curl_), settings_.remoteFile), &bytes, {});
}

CFtpImageSession::Result CFtpImageSession::Delete() {
  if (curl_ == nullptr) return Result::kNoConnection;
  // The DELE goes as a quote command on a body-less request to the directory; the file name is
  // sent unescaped, and Connect has already refused names with line breaks.
  return Perform(DirectoryPath(), nullptr, "DELE " + settings_.remoteFile);
}

CFtpImageSession::Result CFtpImageSession::Perform(const std::string& path, std::vector<std::uint8_t>* body,
                                                   const std::string& command) {
  CURL* curl = Handle(curl_);
  // The host goes into the URL bracketed when it is an IPv6 address.
  const std::string host = settings_.host.find(':') != std::string::npos ? "[" + settings_.host + "]" : settings_.host;
  const std::string url = "ftp://" + host + "/" + path;
  Sink sink{body};
  curl_slist* commands = command.empty() ? nullptr : curl_slist_append(nullptr, command.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOBODY, body == nullptr ? 1L : 0L);
  // The quote list is attached for this request only and detached before it is freed, so a later
  // download does not repeat the DELE.
  curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(commands);
  // Both flags are set on every request, so they always describe the last one.
  sound_ = code == CURLE_OK;
  missingFile_ = code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE;
  if (code == CURLE_OK) return Result::kOk;
  error_ = curl_easy_strerror(code);
  if (code == CURLE_ABORTED_BY_CALLBACK) return Result::kWoken;
  // Codes meaning the server or connection cannot be used become kNoConnection; the rest, a
  // missing file among them, become kFailed.
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_LOGIN_DENIED:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return Result::kNoConnection;
    default:
      return Result::kFailed;
  }
}

void CFtpImageSession::Close() {
  if (curl_ == nullptr) return;
  CURL* curl = Handle(curl_);
  // After a failed last request, or while the wake flag is set, the socket is shut before cleanup;
  // otherwise cleanup ends the session normally.
  if (!sound_ || wake_.load()) {
    // A server that failed or a stop that is waited for gets no QUIT: the socket is shut so
    // that closing cannot wait for an answer.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
      ::shutdown(socket, SHUT_RDWR);
    }
  }
  curl_easy_cleanup(curl);
  curl_ = nullptr;
  // Reset so that a new handle starts unsound; a second Close returns at once because the handle
  // is null.
  sound_ = false;
}

}  // namespace korvan
