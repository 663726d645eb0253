// The settings text reader and the import that writes what it read into a private store.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "settings/settings_text_format.h"
#include "settings/settings_transfer.h"

namespace {
constexpr std::string_view kAppKey = "Korvan";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The import must never reach the user's own settings.
  ::setenv("KORVAN_SETTINGS_DIR", (korvan::fuzz::ScratchDir() + "/store").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::error_code ignored;
  korvan::SettingsDocument doc;
  std::string error;
  if (!korvan::ReadSettingsText(text, kAppKey, doc, error)) return 0;
  // What the reader accepts must come back unchanged from its own written form, or an export
  // would not import. The written form always names the application key, as a stored file does.
  doc.CreateKey("");
  const std::string formatted = korvan::FormatSettingsText(kAppKey, doc);
  korvan::SettingsDocument again;
  if (!korvan::ReadSettingsText(formatted, kAppKey, again, error)) {
    std::fprintf(stderr, "written form refused: %s\n", error.c_str());
    std::abort();
  }
  if (!(again == doc)) {
    std::fprintf(stderr, "written form reads back different\n");
    std::abort();
  }
  // Each import starts from an empty store, so a finding never depends on earlier inputs and the
  // store does not grow over a long run.
  std::filesystem::remove(korvan::fuzz::ScratchDir() + "/store/" + std::string(kAppKey), ignored);
  korvan::ImportSettings(text, kAppKey, error);
  return 0;
}
