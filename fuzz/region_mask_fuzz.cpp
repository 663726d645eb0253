// A camera's mask file, read into the picture size and rescaled when the stored size differs.
#include <cstddef>
#include <cstdint>

#include "detect/region_mask.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = korvan::fuzz::WriteScratchFile("mask1_CAM.dat", data, size);
  korvan::CRegionMask mask;
  if (!mask.Reset(40, 30)) return 0;
  mask.Load(path);
  return 0;
}
