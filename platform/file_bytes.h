#pragma once
// Whole-file reads and replacing writes for small binary files (pictures, pages, station files).
// Every open is non-blocking and accepts only regular files: a FIFO, a device or a directory put
// where a file is expected is refused at once instead of hanging or flooding the reader.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan {

enum class FileReadResult {
  kRead,     // the whole file is in `data`
  kMissing,  // no file of that name
  kRefused,  // not a regular file, larger than allowed, or unreadable; `error` says which
};

// Reads the whole regular file at `path`; files larger than `maxBytes` are refused.
FileReadResult ReadFileLimited(const std::string& path, std::vector<std::uint8_t>& data,
                               std::int64_t maxBytes, std::string* error = nullptr);

// ReadFileLimited, true only when the file was read.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& data,
                   std::int64_t maxBytes, std::string* error = nullptr);

// Opens the regular file at `path` for reading (kRead: `fd` is the caller's to close).
FileReadResult OpenRegularFile(const std::string& path, int& fd, std::string* error = nullptr);

// Opens the regular file at `path` for appending, creating it (mode 0644 less the umask) when
// missing; -1 with a reason in `error` when it cannot be opened or is not a regular file.
int OpenForAppending(const std::string& path, std::string* error = nullptr);

// Writes `data` to a new temporary file in the directory of `path` and renames it over `path`:
// readers see the old file or the whole new one, and a failed write leaves no file behind.
// The new file gets the usual permissions (0666 less the umask).
bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> data,
                        std::string* error = nullptr);

}  // namespace korvan
