// The video log's index file "kv_avi.bin": its records and the files and counters drawn from them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/video_log_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::CVideoLogIndex index;
  index.Load(korvan::ParseIndex(std::span<const std::uint8_t>(data, size)));
  for (const korvan::AviIndexRecord& record : index.Records()) index.FindFile(record.fileNumber);
  // Appending goes on from whatever the file left.
  index.Append(korvan::AviIndexRecord{0, korvan::kAviFileClosed, 0, index.LastFileNumber(), {}, 0, 0});
  return 0;
}
