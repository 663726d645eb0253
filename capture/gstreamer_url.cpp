#include "capture/gstreamer_url.h"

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
