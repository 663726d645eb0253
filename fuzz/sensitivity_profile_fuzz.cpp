// A camera's file of user sensitivity profiles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/sensitivity_profile.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = korvan::fuzz::WriteScratchFile("profiles.dat", data, size);
  std::vector<korvan::SensitivityProfile> profiles;
  korvan::ReadProfileFile(path, profiles);
  // Only valid profiles may reach the detector.
  for (const auto& profile : profiles) {
    if (!korvan::IsValidProfile(profile)) __builtin_trap();
  }
  return 0;
}
