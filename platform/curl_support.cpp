/*
 * Process-wide libcurl helpers: a one-time global start, a progress callback that ends a request
 * when a flag is set, and escaping of FTP paths.
 */
#include "platform/curl_support.h"

#include <atomic>
#include <mutex>

namespace korvan {

bool EnsureCurl() {
  static std::once_flag once;
  static bool usable = false;
  // call_once runs curl_global_init only once, even for concurrent first callers, and keeps its
  // result, failure included.
  std::call_once(once, [] { usable = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return usable;
}

int AbortWhenFlagSet(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

std::string EscapeFtpPath(CURL* curl, const std::string& path) {
  std::string escaped = !path.empty() && path.front() == '/' ? "%2F" : "";
  std::size_t begin = 0;
  bool first = true;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    // Empty segments are skipped, so "/a//b/" becomes "%2Fa/b".
    if (end > begin) {
      char* part = curl_easy_escape(curl, path.data() + begin, static_cast<int>(end - begin));
      if (!first) escaped += '/';
      escaped += part;
      curl_free(part);
      first = false;
    }
    begin = end + 1;
  }
  return escaped;
}

}  // namespace korvan
