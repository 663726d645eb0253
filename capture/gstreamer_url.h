#pragma once
// The password inside a camera address ("rtsp://user:password@host/path"). It is kept apart from
// the address so that the address can be shown and stored in the clear while the password is
// stored encrypted and never appears in a message.
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

struct UrlWithoutPassword {
  std::string url;       // the address with ":password" taken out of its user part
  std::string password;  // empty when the address held none
};

// Takes the password out of `url`; an address without one comes back unchanged.
UrlWithoutPassword SplitUrlPassword(std::string_view url);

// Puts `password` into the user part of `url` (which must hold none); an empty password or an
// address without a user part leaves it unchanged.
std::string JoinUrlPassword(std::string_view url, std::string_view password);

// An address with its login taken out, for sources that take the login apart from the address
// (the user name and password stay percent-encoded as they were written).
struct UrlLogin {
  std::string url;       // the address without "user[:password]@"
  std::string user;      // empty when the address held no user part
  std::string password;  // empty when the user part held none
};
UrlLogin SplitUrlLogin(std::string_view url);

// Where a network address points: its host and port, the scheme's usual port when it names none
// (rtsp 554, rtsps 322, http 80, https 443). None for an address without a host, or with a
// scheme whose port is not known.
struct UrlEndpoint {
  std::string host;
  int port = 0;
};
std::optional<UrlEndpoint> UrlHostPort(std::string_view url);

// `text` fit for a message: the password of every address in it is replaced by "***".
std::string MaskUrlPassword(std::string_view text);

}  // namespace korvan
