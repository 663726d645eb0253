#pragma once
// The polling server: whoever connects receives four bytes, the little-endian value that the
// listener reads at the moment of accepting (1 while an alarm sequence runs, else 0), and then
// the end of the stream. What the client sends is ignored.
#include <cstdint>
#include <functional>

#include "web/http_server_options.h"
#include "web/listen_socket.h"

namespace korvan {

class CPollConnection final : public CWorkerSocket {
 public:
  CPollConnection(COwnedFd socket, const PeerAddress& peer, int sendTimeoutMs,
                  std::int32_t value);

 protected:
  void Serve() override;

 private:
  std::int32_t value_;
};

class CPollListener final : public CListenSocket {
 public:
  // `value` is read on the accept thread for every connection.
  CPollListener(ListenOptions options, std::function<std::int32_t()> value);
  ~CPollListener() override;

 protected:
  std::unique_ptr<CWorkerSocket> OnAccept(COwnedFd socket, const PeerAddress& peer) override;

 private:
  std::function<std::int32_t()> value_;
};

}  // namespace korvan
