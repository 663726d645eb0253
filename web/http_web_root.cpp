/*
 * Opens a file named by a relative path without leaving the web root. The path is split and vetted
 * first, then opened in one openat2 call confined beneath the root. Where that call is
 * unavailable, it is opened one directory at a time without following links. Only a regular file
 * is handed back, with its size; ENOENT and ENOTDIR count as missing, and other failures as
 * refused.
 */
#include "web/http_web_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace korvan {
namespace {

// O_NONBLOCK keeps the open of a FIFO or device from waiting; such a file is then refused as not
// regular.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Names that a path below the root may hold: no empty, "." or ".." step and no dot-file.
bool SplitComponents(std::string_view path, std::vector<std::string>& components) {
  if (path.empty()) return false;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (component.empty() || component.front() == '.' ||
        component.find('\0') != std::string_view::npos) {
      return false;
    }
    components.emplace_back(component);
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

WebFileOutcome OutcomeOfErrno(int error) {
  return error == ENOENT || error == ENOTDIR ? WebFileOutcome::kMissing : WebFileOutcome::kRefused;
}

WebFileOutcome TakeRegularFile(COwnedFd fd, WebFile& file) {
  struct stat status{};
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return WebFileOutcome::kRefused;
  file.fd = std::move(fd);
  // The size is taken at open time and becomes the announced body length.
  file.size = static_cast<std::int64_t>(status.st_size);
  return WebFileOutcome::kOpened;
}

COwnedFd OpenRoot(const std::string& root) {
  return COwnedFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

WebFileOutcome OpenBeneathRootByComponents(const std::string& root, std::string_view relativePath,
                                           WebFile& file) {
  std::vector<std::string> components;
  if (!SplitComponents(relativePath, components)) return WebFileOutcome::kRefused;
  COwnedFd directory = OpenRoot(root);
  if (!directory.IsOpen()) return WebFileOutcome::kMissing;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    // O_NOFOLLOW plus the S_ISDIR check below means a symbolic link is never used as a step, and
    // each step resolves only relative to the previous directory.
    COwnedFd next(::openat(directory.Get(), components[i].c_str(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOpen()) return OutcomeOfErrno(errno);
    struct stat status{};
    if (::fstat(next.Get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return WebFileOutcome::kRefused;
    }
    directory = std::move(next);
  }
  COwnedFd opened(::openat(directory.Get(), components.back().c_str(), kFileFlags | O_NOFOLLOW));
  // With O_NOFOLLOW, a final symbolic link fails with ELOOP and is refused rather than reported
  // missing.
  if (!opened.IsOpen()) return errno == ELOOP ? WebFileOutcome::kRefused : OutcomeOfErrno(errno);
  return TakeRegularFile(std::move(opened), file);
}

WebFileOutcome OpenBeneathRoot(const std::string& root, std::string_view relativePath,
                               WebFile& file) {
  std::vector<std::string> components;
  if (!SplitComponents(relativePath, components)) return WebFileOutcome::kRefused;
  COwnedFd directory = OpenRoot(root);
  if (!directory.IsOpen()) return WebFileOutcome::kMissing;

  open_how how{};
  how.flags = static_cast<std::uint64_t>(kFileFlags);
  // RESOLVE_BENEATH fails any resolution, through ".." or a link, that would leave the root. Links
  // that stay inside are followed, unlike in the component walk.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string path(relativePath);
  const long fd = ::syscall(SYS_openat2, directory.Get(), path.c_str(), &how, sizeof(how));
  if (fd >= 0) return TakeRegularFile(COwnedFd(static_cast<int>(fd)), file);
  const int error = errno;
  // Kernels before 5.6, or a sandbox that forbids the call.
  if (error == ENOSYS || error == EPERM || error == E2BIG) {
    return OpenBeneathRootByComponents(root, relativePath, file);
  }
  // EXDEV: a link that leads out of the root; ELOOP: too many links.
  return OutcomeOfErrno(error);
}

}  // namespace korvan
