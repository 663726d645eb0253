#pragma once
// A loopback TCP port nobody uses at the moment, for a test's own server.

namespace korvan::test {

int FreePort();

}  // namespace korvan::test
