/*
 * Wraps the limited file reader so that a refusal goes to standard error as one line while a
 * missing file stays silent, leaving callers only a read-or-not result.
 */
#include "support/station_file.h"

#include <cstdio>

#include "platform/file_bytes.h"
#include "support/messages.h"
#include "support/printable_line.h"

namespace korvan {

bool ReadStationFile(const std::string& path, std::vector<std::uint8_t>& data,
                     std::int64_t maxBytes) {
  std::string error;
  const FileReadResult result = ReadFileLimited(path, data, maxBytes, &error);
  // Only kRefused is reported; a missing file returns false without output.
  if (result == FileReadResult::kRefused) ReportIgnoredFile(error);
  return result == FileReadResult::kRead;
}

bool ReadStationFile(const std::string& path, std::string& text, std::int64_t maxBytes) {
  std::vector<std::uint8_t> data;
  text.clear();
  if (!ReadStationFile(path, data, maxBytes)) return false;
  // The bytes are copied as they are, with no encoding check.
  text.assign(data.begin(), data.end());
  return true;
}

int OpenStationFile(const std::string& path, std::string* error) {
  std::string why;
  int fd = -1;
  if (OpenRegularFile(path, fd, &why) == FileReadResult::kRefused) ReportIgnoredFile(why);
  // Any negative descriptor fills error, so a missing file gets its reason as well as a refused
  // one.
  if (fd < 0 && error != nullptr) *error = why;
  return fd;
}

void ReportIgnoredFile(const std::string& reason) {
  // Standard error, not a message box: a refused file must never stop a station from starting.
  const std::string line = PrintableLine(Translate("file ignored", "Message") + ": " + reason);
  // The reason names a file path, which PrintableLine above has already flattened to one bounded
  // line.
  std::fprintf(stderr, "korvan: %s\n", line.c_str());
}

}  // namespace korvan
