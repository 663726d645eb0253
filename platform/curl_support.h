#pragma once
// What every libcurl user of the station shares: the library's one-time start, the progress
// callback that lets a flag end a request, and FTP paths escaped for a URL.
#include <curl/curl.h>

#include <string>

namespace korvan {

// Starts libcurl once for the process; false when it cannot be used.
bool EnsureCurl();

// CURLOPT_XFERINFOFUNCTION whose data is a `const std::atomic<bool>*`: a set flag ends the request
// (curl calls it at least once a second while it waits).
int AbortWhenFlagSet(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// Each segment of `path` escaped for the URL; a leading '/' becomes "%2F", a path from the
// server's root.
std::string EscapeFtpPath(CURL* curl, const std::string& path);

}  // namespace korvan
