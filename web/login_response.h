#pragma once
// The proof a remote client gives that it knows a password without sending it: the first 20
// characters of the lower-case hexadecimal HMAC-SHA256 of the challenge's ten digits, keyed with
// the password's UTF-8 bytes. The shipped login page computes the same in JavaScript.
#include <string>
#include <string_view>

namespace korvan {

inline constexpr std::size_t kChallengeLength = 10;
inline constexpr std::size_t kLoginResponseLength = 20;

// Ten decimal digits from the system's random source; empty when it cannot be read.
std::string NewChallenge();

// The response a client with `password` sends for `challenge`.
std::string LoginResponseFor(std::string_view password, std::string_view challenge);

// True when `response` is the response for `challenge` and `password`; compares in constant
// time for responses of the right length.
bool IsValidLoginResponse(std::string_view password, std::string_view challenge, std::string_view response);

}  // namespace korvan
