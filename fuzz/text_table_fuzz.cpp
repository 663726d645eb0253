// The text table: the scrambled file decoder, the record parser, and a load from a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "support/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  korvan::CTextTable::DecodeFile(bytes);
  korvan::CTextTable::ParseRecords(bytes);

  korvan::CTextTable table(korvan::fuzz::WriteScratchFile("titles.txt", data, size));
  std::string refusal;
  if (!table.Load(&refusal)) return 0;
  // A read entry is used as a format only when its conversions match the program's own.
  if (!table.Entries().empty()) {
    const std::string key = table.Entries().front().first;
    std::string format = "%d of %s";
    table.LookupFormat(key, format);
  }
  return 0;
}
