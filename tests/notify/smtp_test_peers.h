#pragma once
// Mail peers for the tests on loopback: the aiosmtpd server of tests/data, test certificates,
// the parsed form of a received mail, and a scripted peer for replies no real server sends.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/temp_dir.h"

namespace korvan::test {

// A self-signed certificate and key in `dir` naming `subjectAltName` (e.g. "IP:127.0.0.1").
struct TestCertificate {
  std::string cert;
  std::string key;
};
TestCertificate MakeCertificate(const std::string& dir, const std::string& name, const std::string& subjectAltName);

struct ParsedMail {
  int defects = -1;
  std::multimap<std::string, std::string> headers;
  std::vector<std::string> charsets;
  std::vector<std::string> texts;  // line breaks as "\n"
  std::vector<std::pair<std::string, std::string>> attachments;  // file name, decoded bytes
  std::string Header(const std::string& name) const;
};

class CSmtpTestServer {
 public:
  // mode "plain", "starttls" or "tls"; TLS modes need `certificate`; a login makes AUTH required.
  CSmtpTestServer(const std::string& mode, const TestCertificate& certificate = {},
                  const std::string& login = {}, const std::string& password = {});
  ~CSmtpTestServer();

  int Port() const { return port_; }
  std::string Entry() const { return "127.0.0.1:" + std::to_string(port_); }
  // The lines "mail N tls=… from=… to=…" so far.
  std::vector<std::string> LogLines() const;
  ParsedMail Mail(int number) const;

 private:
  CTempDir dir_;
  int port_;
  std::unique_ptr<ChildProcess> process_;
};

// Accepts connections on loopback one after another and hands each to `serve` on its thread.
class CScriptedPeer {
 public:
  explicit CScriptedPeer(std::function<void(int fd)> serve);
  ~CScriptedPeer();
  int Port() const { return port_; }
  std::string Entry() const { return "127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }

  static void Write(int fd, const std::string& text);
  // One line without its CR LF; false at the end of the connection.
  static bool ReadLine(int fd, std::string& line);

 private:
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace korvan::test
