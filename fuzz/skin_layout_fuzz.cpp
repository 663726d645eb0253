// The skin's button layout text (buttons.txt).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "station/skin_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::SkinLayout layout = korvan::DefaultSkinLayout();
  korvan::ApplySkinLayoutText(std::string_view(reinterpret_cast<const char*>(data), size), layout);
  // Placing every button is what the window does with the layout next.
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    int x = 0;
    int y = 0;
    korvan::SkinButtonPosition(layout, i, x, y);
  }
  return 0;
}
