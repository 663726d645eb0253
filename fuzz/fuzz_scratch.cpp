/*
 * Gives each fuzz target a private temporary directory, made once on first use and removed at
 * exit. It writes each input there as a named file, so that readers taking only a path can consume
 * the input.
 */
#include "fuzz/fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvan::fuzz {
namespace {

std::string MakeScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvan-fuzz-XXXXXX").string();
  // mkdtemp replaces the "XXXXXX" in place and creates a new directory with a unique name. The
  // fuzzer cannot run without it, so failure aborts.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("korvan fuzz: mkdtemp");
    std::abort();
  }
  return pattern;
}

void RemoveScratchDir() {
  std::error_code ignored;
  // Errors are ignored, since nothing can be done about them at exit.
  std::filesystem::remove_all(ScratchDir(), ignored);
}

}  // namespace

const std::string& ScratchDir() {
  // Never destroyed, so the exit handler that removes it still finds the name.
  static const std::string* const dir = [] {
    auto* made = new std::string(MakeScratchDir());
    // The exit handler is registered only once the directory exists.
    std::atexit(RemoveScratchDir);
    return made;
  }();
  return *dir;
}

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The stream is closed before the check, so a failure that shows only when the data is flushed
  // is still caught.
  out.close();
  if (!out) {
    std::fprintf(stderr, "korvan fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}

}  // namespace korvan::fuzz
