/*
 * NewChallenge draws digits by rejection from kernel random bytes, LoginResponseFor derives the
 * hex response, and IsValidLoginResponse recomputes that response and compares it.
 */
#include "web/login_response.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace korvan {
namespace {

// Fills `bytes` from the kernel's random source; false when it cannot be read.
bool RandomBytes(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // getrandom may return fewer bytes than asked, so the rest is requested again.
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string NewChallenge() {
  std::string digits;
  std::uint8_t pool[32];
  while (digits.size() < kChallengeLength) {
    if (!RandomBytes(pool, sizeof pool)) return {};
    for (std::uint8_t byte : pool) {
      // 250 is the largest multiple of ten a byte holds: above it the digits would not be even.
      if (byte >= 250 || digits.size() == kChallengeLength) continue;
      digits.push_back(static_cast<char>('0' + byte % 10));
    }
  }
  return digits;
}

std::string LoginResponseFor(std::string_view password, std::string_view challenge) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()),
           reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac, &macLength) == nullptr) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string response;
  // Each MAC byte gives two hex characters, so the 20 characters come from the first 10 bytes of
  // the digest.
  for (unsigned int i = 0; i < macLength && response.size() < kLoginResponseLength; ++i) {
    response.push_back(kHex[mac[i] >> 4]);
    response.push_back(kHex[mac[i] & 0x0f]);
  }
  return response;
}

bool IsValidLoginResponse(std::string_view password, std::string_view challenge, std::string_view response) {
  const std::string expected = LoginResponseFor(password, challenge);
  // An empty expected value (HMAC failure) never matches, and the length check keeps CRYPTO_memcmp
  // within both buffers.
  if (expected.size() != kLoginResponseLength || response.size() != kLoginResponseLength) return false;
  return CRYPTO_memcmp(expected.data(), response.data(), kLoginResponseLength) == 0;
}

}  // namespace korvan
