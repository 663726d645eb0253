#pragma once
// Why a network camera cannot be reached, in words a user can act on. The media framework says
// only that it "could not open" an address; a plain TCP connection to the same host and port
// tells a refused connection from an unknown host or one that does not answer.
#include <string>

namespace korvan {

// Tries a TCP connection to `host` on `port` for at most `timeoutMs`: empty when it can be made,
// otherwise the cause ("connection refused", "no answer", "unknown host", ...).
std::string TcpReachProblem(const std::string& host, int port, int timeoutMs);

}  // namespace korvan
