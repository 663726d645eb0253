#include "notify/ftp_upload_session.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>

#include "platform/curl_support.h"

namespace korvan {
namespace {

constexpr long kConnectTimeoutMs = 10000;
constexpr long kResponseTimeoutS = 15;
// The goodbye is a courtesy: a server that does not answer it soon is left.
constexpr long kQuitTimeoutS = 2;
// A transfer slower than 1 byte/s for 15 s is dead; none may take longer than 5 minutes.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 15;
constexpr long kTransferTimeoutMs = 5 * 60 * 1000;
// A listing larger than this is no upload directory.
constexpr std::size_t kMaxListingBytes = 4 * 1024 * 1024;

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

std::size_t ReadFile(char* buffer, std::size_t size, std::size_t count, void* user) {
  std::FILE* file = static_cast<std::FILE*>(user);
  const std::size_t read = std::fread(buffer, 1, size * count, file);
  if (read == 0 && std::ferror(file)) return CURL_READFUNC_ABORT;
  return read;
}

std::size_t WriteListing(char* data, std::size_t size, std::size_t count, void* user) {
  auto* listing = static_cast<std::string*>(user);
  const std::size_t length = size * count;
  if (listing == nullptr) return length;
  if (listing->size() + length > kMaxListingBytes) return 0;  // ends the transfer as failed
  listing->append(data, length);
  return length;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CFtpUploadSession::CFtpUploadSession(const std::atomic<bool>& abort) : abort_(abort) {}

CFtpUploadSession::~CFtpUploadSession() { Close(); }

bool CFtpUploadSession::Connect(const FtpUploadSettings& settings) {
  Close();
  error_.clear();
  if (!UploadTextsAreSafe(settings)) {
    error_ = "a setting holds a line break";
    return false;
  }
  if (settings.host.empty() || settings.port < kMinUploadPort || settings.port > kMaxUploadPort) {
    error_ = "no server";
    return false;
  }
  if (!EnsureCurl()) {
    error_ = "no FTP client";
    return false;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    error_ = "no FTP client";
    return false;
  }
  curl_ = curl;
  settings_ = settings;
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(settings.port));
  curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.empty() ? "anonymous" : settings.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvan FTP Client");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenFlagSet);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort_);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFile);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteListing);
  // One CWD per level, so that a missing level can be made and entered.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  // Protected data connections are always passive: the FTP library of this platform opens
  // active ones without TLS, and a server that requires it then stores nothing.
  if (!settings.passive && !settings.secure) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  if (settings.useFirewall && !settings.proxyServer.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, settings.proxyServer.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
  }
  if (settings.secure) {
    // "AUTH TLS" on the control connection and protected data connections, or no session.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's authorities stay in use through their directory; the file adds one more.
    if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
  }
  // Login only, nothing transferred.
  if (!Perform(Mode::kCommands, {}, {}, {}, nullptr)) {
    Close();
    return false;
  }
  return true;
}

std::string CFtpUploadSession::Url(const std::string& remoteDir, const std::string& remoteName) const {
  CURL* curl = Handle(curl_);
  // The host goes into the URL bracketed when it is an IPv6 address.
  const std::string host = settings_.host.find(':') != std::string::npos ? "[" + settings_.host + "]" : settings_.host;
  std::string url = "ftp://" + host + "/";
  if (!remoteDir.empty()) url += EscapeFtpPath(curl, remoteDir) + "/";
  if (!remoteName.empty()) {
    char* name = curl_easy_escape(curl, remoteName.data(), static_cast<int>(remoteName.size()));
    url += name;
    curl_free(name);
  }
  return url;
}

bool CFtpUploadSession::Put(const std::string& localPath, const std::string& remoteDir,
                            const std::string& remoteName) {
  if (curl_ == nullptr) return false;
  if (remoteName.empty() || remoteName.find_first_of("/\r\n") != std::string::npos) {
    error_ = "unusable remote name";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rbe"));
  if (!file) {
    error_ = "the local file cannot be read";
    return false;
  }
  return Perform(Mode::kUpload, remoteDir, remoteName, {}, file.get());
}

bool CFtpUploadSession::List(const std::string& remoteDir, std::vector<std::string>& names) {
  names.clear();
  if (curl_ == nullptr) return false;
  std::string listing;
  if (!Perform(Mode::kList, remoteDir, {}, {}, &listing)) return false;
  std::size_t begin = 0;
  while (begin < listing.size()) {
    std::size_t end = listing.find('\n', begin);
    if (end == std::string::npos) end = listing.size();
    std::string name = listing.substr(begin, end - begin);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    // Some servers list names with their directory; the name is the last segment.
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (!name.empty() && name != "." && name != "..") names.push_back(std::move(name));
    begin = end + 1;
  }
  return true;
}

bool CFtpUploadSession::Delete(const std::string& remoteDir, const std::string& name) {
  if (curl_ == nullptr || name.find_first_of("\r\n") != std::string::npos) return false;
  return Perform(Mode::kCommands, remoteDir, {}, {"DELE " + name}, nullptr);
}

bool CFtpUploadSession::Rename(const std::string& remoteDir, const std::string& from, const std::string& to) {
  if (curl_ == nullptr || (from + to).find_first_of("\r\n") != std::string::npos) return false;
  return Perform(Mode::kCommands, remoteDir, {}, {"RNFR " + from, "RNTO " + to}, nullptr);
}

bool CFtpUploadSession::Perform(Mode mode, const std::string& remoteDir, const std::string& remoteName,
                                const std::vector<std::string>& commands, void* data) {
  CURL* curl = Handle(curl_);
  const std::string url = Url(remoteDir, remoteName);
  // Commands go after the directory change, so that names are taken in that directory.
  curl_slist* list = nullptr;
  for (const std::string& command : commands) {
    curl_slist* grown = curl_slist_append(list, command.c_str());
    if (grown == nullptr) {
      curl_slist_free_all(list);
      return false;
    }
    list = grown;
  }
  const Slist after(list);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, after.get());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, mode == Mode::kUpload ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_NOBODY, mode == Mode::kCommands ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, mode == Mode::kList ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_READDATA, mode == Mode::kUpload ? data : nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, mode == Mode::kList ? data : nullptr);
  const CURLcode code = abort_.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  // A refused command or file leaves the connection usable; anything else may not.
  sound_ = code == CURLE_OK || code == CURLE_QUOTE_ERROR || code == CURLE_UPLOAD_FAILED ||
           code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_FILE_NOT_FOUND;
  if (code == CURLE_OK) return true;
  error_ = curl_easy_strerror(code);
  return false;
}

void CFtpUploadSession::Close() {
  if (curl_ == nullptr) return;
  CURL* curl = Handle(curl_);
  if (!sound_ || abort_.load()) {
    // A server that failed or a stop gets no QUIT: the socket is shut so that closing cannot
    // wait for an answer.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD) {
      ::shutdown(socket, SHUT_RDWR);
    }
  }
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kQuitTimeoutS);
  curl_easy_cleanup(curl);
  curl_ = nullptr;
  sound_ = false;
}

}  // namespace korvan
