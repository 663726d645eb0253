#pragma once
// What the web and polling servers are told by their owner: the station fills these from the
// web server's settings section and its preferences.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvan {

// The listening side shared by both servers.
struct ListenOptions {
  // 0 takes any free port (tests read it back with BoundPort).
  std::uint16_t port = 80;
  // Empty listens on every IPv4 address; "127.0.0.1" keeps the server to this computer, for
  // example behind a reverse proxy.
  std::string bindAddress;
  // Connections served at once; one over the limit waits in the listening socket's queue
  // until a place frees.
  int maxConnections = 32;
  // Connections one client address may hold at once, and those of them still waiting for their
  // request; the ones beyond either are closed as soon as they are accepted, so that one
  // address, however many connections it opens or however slowly it sends, leaves places for
  // the others. Served connections (a stream, a download) count only against the first limit,
  // so many viewers behind one address are not refused.
  int maxPerAddress = 16;
  int maxWaitingPerAddress = 16;
  // A connection thread with nothing to serve for this long ends.
  int idleThreadMs = 10000;
  // A client that cannot take a single byte for this long is dropped.
  int sendTimeoutMs = 30000;
};

struct HttpServerOptions {
  ListenOptions listen;
  // Directory served, for the request handler; no file outside it is ever opened.
  std::string webRoot;
  // Appended by the server to a request for a directory.
  std::string defaultDocument = "index.html";
  // Bytes of a connection's buffer: the longest request line and the size of each piece of a
  // reply. Kept within kMinChunkSize ... kMaxChunkSize.
  std::size_t chunkSize = 1024;
  // A client must have sent its whole request line within this time after connecting, and
  // keep up a pace meanwhile: its first bytes within requestGraceMs, and then at least
  // minRequestBytesPerSecond, each byte received adding its share of a second to the grace.
  // A client that dribbles its request a byte now and then cannot hold a place for long.
  int requestTimeoutMs = 30000;
  int requestGraceMs = 10000;
  int minRequestBytesPerSecond = 100;

  static constexpr std::size_t kMinChunkSize = 512;
  static constexpr std::size_t kMaxChunkSize = 65536;
};

}  // namespace korvan
