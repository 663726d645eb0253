#pragma once
// One HTTP connection: reads the request line, which must keep up a pace (CRequestLinePace), asks
// the request handler, sends one reply in pieces of the chunk size and ends (no keep-alive). A
// streaming reply goes on, part after part, until the client leaves, the server stops or the
// stream's source ends.
#include <cstddef>
#include <string>

#include "web/http_request_handler.h"
#include "web/http_request_parser.h"
#include "web/http_server_options.h"
#include "web/request_line_pace.h"
#include "web/worker_socket.h"

namespace korvan {

class CHttpConnection final : public CWorkerSocket {
 public:
  CHttpConnection(COwnedFd socket, const PeerAddress& peer, const HttpServerOptions& options,
                  IHttpRequestHandler& handler);

 protected:
  void Serve() override;

 private:
  // Reads until the request line has ended, the buffer is full or the client stopped sending;
  // false when the client sent nothing usable before closing, stopping or the time-out.
  bool ReadRequestLine(std::string& buffer);
  // The names and port a request in absolute form may give for this server.
  ServerIdentity Identity() const;
  void SendReply(const HttpReply& reply, HttpMethod method);
  void SendStream(const HttpReply& reply, HttpMethod method);

  std::size_t chunkSize_;
  RequestLineLimits requestLimits_;
  std::string defaultDocument_;
  IHttpRequestHandler& handler_;
};

}  // namespace korvan
