#include "capture/gstreamer_url.h"

#include <algorithm>
#include <cctype>

namespace korvan {
namespace {

// Where the user part of `url` lies: [begin, end) before its '@', or npos when there is none.
struct UserPart {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;
};

UserPart FindUserPart(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const std::size_t begin = scheme + 3;
  std::size_t authorityEnd = url.find_first_of("/?#", begin);
  if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
  // The last '@' of the authority ends the user part: a password may hold '@' itself.
  const std::size_t at = url.substr(0, authorityEnd).rfind('@');
  if (at == std::string_view::npos || at < begin) return {};
  return {begin, at};
}

}  // namespace

UrlWithoutPassword SplitUrlPassword(std::string_view url) {
  const UserPart user = FindUserPart(url);
  if (user.begin == std::string_view::npos) return {std::string(url), {}};
  const std::size_t colon = url.substr(0, user.end).find(':', user.begin);
  if (colon == std::string_view::npos) return {std::string(url), {}};
  std::string stripped(url.substr(0, colon));
  stripped += url.substr(user.end);
  return {std::move(stripped), std::string(url.substr(colon + 1, user.end - colon - 1))};
}

UrlLogin SplitUrlLogin(std::string_view url) {
  const UserPart user = FindUserPart(url);
  if (user.begin == std::string_view::npos) return {std::string(url), {}, {}};
  std::string stripped(url.substr(0, user.begin));
  stripped += url.substr(user.end + 1);
  const std::string_view login = url.substr(user.begin, user.end - user.begin);
  const std::size_t colon = login.find(':');
  if (colon == std::string_view::npos) return {std::move(stripped), std::string(login), {}};
  return {std::move(stripped), std::string(login.substr(0, colon)), std::string(login.substr(colon + 1))};
}

std::optional<UrlEndpoint> UrlHostPort(std::string_view url) {
  const std::string bare = SplitUrlLogin(url).url;
  const std::size_t scheme = bare.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  std::string name = bare.substr(0, scheme);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t begin = scheme + 3;
  const std::size_t end = std::min(bare.find_first_of("/?#", begin), bare.size());
  const std::string authority = bare.substr(begin, end - begin);
  UrlEndpoint endpoint;
  std::string port;
  if (!authority.empty() && authority.front() == '[') {  // [IPv6]:port
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    endpoint.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') port = authority.substr(close + 2);
  } else {
    const std::size_t colon = authority.rfind(':');
    endpoint.host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (endpoint.host.empty()) return std::nullopt;
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    endpoint.port = std::stoi(port);
  } else if (name == "rtsp" || name == "rtspt" || name == "rtspu") {
    endpoint.port = 554;
  } else if (name == "rtsps") {
    endpoint.port = 322;
  } else if (name == "http") {
    endpoint.port = 80;
  } else if (name == "https") {
    endpoint.port = 443;
  }
  if (endpoint.port <= 0 || endpoint.port > 65535) return std::nullopt;
  return endpoint;
}

std::string JoinUrlPassword(std::string_view url, std::string_view password) {
  const UserPart user = FindUserPart(url);
  if (password.empty() || user.begin == std::string_view::npos) return std::string(url);
  std::string joined(url.substr(0, user.end));
  joined += ':';
  joined += password;
  joined += url.substr(user.end);
  return joined;
}

std::string MaskUrlPassword(std::string_view text) {
  // Every address in the text counts: an error message or a pipeline may hold several.
  std::string masked;
  std::size_t done = 0;
  for (std::size_t scheme = text.find("://"); scheme != std::string_view::npos;
       scheme = text.find("://", scheme + 3)) {
    const std::size_t begin = scheme + 3;
    std::size_t end = text.find_first_of("/?#\"' \t\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t at = text.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < begin) continue;
    const std::size_t colon = text.substr(0, at).find(':', begin);
    if (colon == std::string_view::npos) continue;
    masked += text.substr(done, colon + 1 - done);
    masked += "***";
    done = at;
  }
  masked += text.substr(done);
  return masked;
}

}  // namespace korvan
