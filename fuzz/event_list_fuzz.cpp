// The event list file of the web root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive/event_list.h"
#include "fuzz/fuzz_scratch.h"
#include "support/camera_suffix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::WriteScratchFile("eventlist.bin", data, size);
  korvan::CEventList list(korvan::fuzz::ScratchDir() + "/", korvan::kNoCamera);
  list.Load();
  // Whatever was read, the pages and the upload take every kept record as it is: it must come
  // back unchanged from its own bytes, and its picture must be a plain name in the web root.
  korvan::CEventList again(list.WebRoot(), korvan::kNoCamera);
  again.FromBytes(list.Bytes());
  if (again.Records() != list.Records()) std::abort();
  for (const korvan::EventRecord& record : list.Records()) {
    if (!record.Empty() && record.Image().find('/') != std::string::npos) std::abort();
  }
  return 0;
}
