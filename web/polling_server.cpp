/*
 * Answers each accepted connection with four bytes of a 32-bit value taken once at accept time:
 * OnAccept reads the value callback and passes the result into the new CPollConnection, whose
 * Serve sends it.
 */
#include "web/polling_server.h"

#include <string>

namespace korvan {

CPollConnection::CPollConnection(COwnedFd socket, const PeerAddress& peer, int sendTimeoutMs,
                                 std::int32_t value)
    : CWorkerSocket(std::move(socket), peer, sendTimeoutMs), value_(value) {}

void CPollConnection::Serve() {
  const auto bits = static_cast<std::uint32_t>(value_);
  // Least significant byte first, so 1 goes out as 01 00 00 00 whatever the host's byte order.
  const std::string bytes{static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                          static_cast<char>((bits >> 16) & 0xFF),
                          static_cast<char>((bits >> 24) & 0xFF)};
  SendAll(bytes);
}

CPollListener::CPollListener(ListenOptions options, std::function<std::int32_t()> value)
    : CListenSocket(std::move(options)), value_(std::move(value)) {}

CPollListener::~CPollListener() { Stop(); }

std::unique_ptr<CWorkerSocket> CPollListener::OnAccept(COwnedFd socket, const PeerAddress& peer) {
  // With no callback set, every client receives zero.
  const std::int32_t value = value_ ? value_() : 0;
  return std::make_unique<CPollConnection>(std::move(socket), peer, Options().sendTimeoutMs, value);
}

}  // namespace korvan
