#pragma once
// A private scratch directory for fuzz targets whose reader only takes a file name: each input is
// written to one file there and read back. The directory goes when the fuzzer exits.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvan::fuzz {

// The scratch directory, made on first use.
const std::string& ScratchDir();

// Writes the input bytes to `name` in the scratch directory and returns its path; aborts when the
// file cannot be written, since every later input would then test nothing.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace korvan::fuzz
