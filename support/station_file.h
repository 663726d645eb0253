#pragma once
// Reading the files of the station directory (texts, skin, mask, profiles, schedule, logo,
// pictures). A missing file is an ordinary case the caller handles quietly; a file that is there
// but cannot be used (a directory, a FIFO, a device, larger than its kind allows, unreadable) is
// refused with one line on standard error, and the station goes on without it.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

// Reads the whole of `path` when it is a regular file of at most `maxBytes`; false when it is
// missing or refused (refusals reported).
bool ReadStationFile(const std::string& path, std::vector<std::uint8_t>& data,
                     std::int64_t maxBytes);
bool ReadStationFile(const std::string& path, std::string& text, std::int64_t maxBytes);

// Opens `path` for reading when it is a regular file; -1 when it is missing or refused
// (refusals reported; `error` says why in both cases). The descriptor is the caller's to close.
int OpenStationFile(const std::string& path, std::string* error = nullptr);

// The one line telling that a file is not used and why (`reason` names the file).
void ReportIgnoredFile(const std::string& reason);

}  // namespace korvan
