// A camera's week schedule file.
#include <cstddef>
#include <cstdint>

#include "detect/week_schedule.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = korvan::fuzz::WriteScratchFile("schedule.dat", data, size);
  korvan::CWeekSchedule schedule;
  schedule.Load(path);
  // The loaded records are what every later minute is judged by.
  schedule.IsOnNow();
  return 0;
}
