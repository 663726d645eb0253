#pragma once
// The logo drawn over a picture at one of nine places.
#include <cstdint>
#include <memory>
#include <optional>

#include "image/bgr_view.h"
#include "image/image_settings.h"
#include "image/logo_bitmap.h"

namespace korvan {

// The overlay settings with the logo they refer to, as one unit: a thread that took a copy keeps
// drawing the same logo while the settings dialog loads another.
struct OverlaySnapshot {
  bool enable = false;
  bool transparent = false;
  LogoColumn column = LogoColumn::kRight;
  LogoRow row = LogoRow::kTop;
  std::shared_ptr<const CLogoBitmap> logo;  // none when no logo could be loaded
};

struct LogoPosition {
  int x = 0;
  int y = 0;
};

// Top left corner of a logo of `logoWidth` x `logoHeight` on a `width` x `height` picture;
// nothing when the logo is wider or higher than the picture.
std::optional<LogoPosition> PlaceLogo(int width, int height, int logoWidth, int logoHeight,
                                      LogoColumn column, LogoRow row);

// Copies the logo into the picture; with `transparent`, pure black logo pixels are left out.
// False (and nothing drawn) when the logo does not fit. Without a logo or with the overlay
// switched off there is nothing to draw and the answer is true.
bool DrawLogo(BgrView surface, const OverlaySnapshot& overlay);

}  // namespace korvan
