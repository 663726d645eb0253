/*
 * Starts and reads the mail peers that the tests reach on loopback. CSmtpTestServer runs a Python
 * script as a child process on a free port, waits for it to report ready, and later reads back the
 * log and mail files the script writes into its temp directory. Mail runs the same script with
 * --parse and builds a ParsedMail from its tab-separated output. CScriptedPeer binds a
 * kernel-chosen loopback port and serves accepted connections one at a time on its own thread
 * until the destructor signals an eventfd.
 */
#include "notify/smtp_test_peers.h"

#include "common/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace korvan::test {
namespace {

const std::string kScript = std::string(KORVAN_TEST_DATA_DIR) + "/smtp_test_server.py";

// Only a backslash followed by n becomes a line break, so "a\\nb" yields "a", a newline, then "b";
// any other backslash is copied as it is.
std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

// Empty fields between two tabs are kept, but a trailing tab adds none: "header\tX\t" gives two
// fields, which is why callers check for a third.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TestCertificate MakeCertificate(const std::string& dir, const std::string& name, const std::string& subjectAltName) {
  TestCertificate certificate{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
  std::string err;
  RunToEnd("/usr/bin/openssl",
           {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=" + name, "-addext",
            "subjectAltName=" + subjectAltName, "-keyout", certificate.key, "-out", certificate.cert},
           {}, dir, nullptr, &err);
  return certificate;
}

std::string ParsedMail::Header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

CSmtpTestServer::CSmtpTestServer(const std::string& mode, const TestCertificate& certificate,
                                 const std::string& login, const std::string& password)
    : port_(FreePort()) {
  // The script's arguments are positional: port, mode and directory, then certificate and key only
  // for the TLS modes, then login and password only when a login is given.
  std::vector<std::string> args{kScript, std::to_string(port_), mode, dir_.Path()};
  if (mode != "plain") {
    args.push_back(certificate.cert);
    args.push_back(certificate.key);
  }
  if (!login.empty()) {
    args.push_back(login);
    args.push_back(password);
  }
  process_ = std::make_unique<ChildProcess>("/usr/bin/python3", args);
  // Blocks until the script reports ready, so a test may connect as soon as construction returns.
  process_->WaitForStderrLine("ready");
}

CSmtpTestServer::~CSmtpTestServer() {
  process_->Signal(SIGTERM);
  process_->Wait();
}

std::vector<std::string> CSmtpTestServer::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(dir_.File("log")));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ParsedMail CSmtpTestServer::Mail(int number) const {
  std::string out;
  RunToEnd("/usr/bin/python3", {kScript, "--parse", dir_.File("mail-" + std::to_string(number) + ".eml"), dir_.Path()},
           {}, {}, &out);
  ParsedMail mail;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    // If the output has no defects line, defects stays -1.
    if (f.size() == 2 && f[0] == "defects") mail.defects = std::stoi(f[1]);
    if (f.size() >= 2 && f[0] == "header") mail.headers.emplace(f[1], f.size() > 2 ? Unescape(f[2]) : "");
    if (f.size() >= 2 && f[0] == "text") {
      mail.charsets.push_back(f[1]);
      mail.texts.push_back(f.size() > 2 ? Unescape(f[2]) : "");
    }
    // The third field is a file path whose bytes are read back as the attachment's content.
    if (f.size() == 3 && f[0] == "attachment") mail.attachments.emplace_back(f[1], ReadAll(f[2]));
  }
  return mail;
}

CScriptedPeer::CScriptedPeer(std::function<void(int fd)> serve)
    : listenFd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), wakeFd_(eventfd(0, EFD_CLOEXEC)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The zeroed port asks the kernel for a free one, which getsockname then reads back.
  bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size);
  listen(listenFd_, 4);
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this, serve = std::move(serve)] {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      // A wake request ends the thread even when a connection is also waiting, and so does a
      // failed poll.
      if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0) return;
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The count goes up before serve runs, so it may include a connection that is still being
      // served.
      ++connections_;
      serve(fd);
      close(fd);
    }
  });
}

CScriptedPeer::~CScriptedPeer() {
  const std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  thread_.join();
  close(listenFd_);
  close(wakeFd_);
}

void CScriptedPeer::Write(int fd, const std::string& text) {
  (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

bool CScriptedPeer::ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  // Reading one byte at a time leaves everything after the newline in the socket. On false, line
  // holds any bytes read before the connection ended.
  while (recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += c;
  }
  return false;
}

}  // namespace korvan::test
