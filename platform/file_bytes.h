#pragma once
// Whole-file reads and replacing writes for small binary files (pictures, pages).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan {

// Reads the whole regular file at `path`; files larger than `maxBytes` are refused.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& data,
                   std::int64_t maxBytes, std::string* error = nullptr);

// Writes `data` to a new temporary file in the directory of `path` and renames it over `path`:
// readers see the old file or the whole new one, and a failed write leaves no file behind.
// The new file gets the usual permissions (0666 less the umask).
bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> data,
                        std::string* error = nullptr);

}  // namespace korvan
