#pragma once
// Opening a file of the web root for sending. A name below the root is resolved without ever
// leaving it: no "..", no dot-file, no symbolic link that points outside, and only a regular
// file is opened (a FIFO or a device could block or never end).
#include <cstdint>
#include <string>
#include <string_view>

#include "web/http_owned_fd.h"

namespace korvan {

enum class WebFileOutcome {
  kOpened,
  kMissing,  // nothing of that name below the root
  kRefused,  // not a regular file, outside the root, a dot-file, or unreadable
};

struct WebFile {
  COwnedFd fd;
  std::int64_t size = 0;
};

// Opens `relativePath` ("/"-separated, as HttpRequest::path) below the directory `root`. The
// kernel's beneath-the-root resolution is used where it exists, which lets a link point
// elsewhere inside the root; elsewhere OpenBeneathRootByComponents.
WebFileOutcome OpenBeneathRoot(const std::string& root, std::string_view relativePath,
                               WebFile& file);

// The same one component at a time, following no symbolic link at all.
WebFileOutcome OpenBeneathRootByComponents(const std::string& root, std::string_view relativePath,
                                           WebFile& file);

}  // namespace korvan
