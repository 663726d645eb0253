/*
 * Places the logo at one of nine anchor points and copies its rows into a BGR picture. PlaceLogo
 * is a pure calculation. DrawLogo writes only when PlaceLogo found a place, so every row lies
 * inside the picture.
 */
#include "image/logo_overlay.h"

#include <cstring>

namespace korvan {

std::optional<LogoPosition> PlaceLogo(int width, int height, int logoWidth, int logoHeight,
                                      LogoColumn column, LogoRow row) {
  if (logoWidth > width || logoHeight > height) return std::nullopt;
  LogoPosition at;
  switch (column) {
    case LogoColumn::kLeft: at.x = 0; break;
    // Centring rounds down: a 640-wide picture and a 101-wide logo give x = 269.
    case LogoColumn::kCenter: at.x = (width - logoWidth) / 2; break;
    case LogoColumn::kRight: at.x = width - logoWidth; break;
  }
  switch (row) {
    case LogoRow::kTop: at.y = 0; break;
    case LogoRow::kCenter: at.y = (height - logoHeight) / 2; break;
    case LogoRow::kBottom: at.y = height - logoHeight; break;
  }
  return at;
}

bool DrawLogo(BgrView surface, const OverlaySnapshot& overlay) {
  if (!overlay.enable || !overlay.logo) return true;
  const CLogoBitmap& logo = *overlay.logo;
  const auto at = PlaceLogo(surface.width, surface.height, logo.width, logo.height, overlay.column, overlay.row);
  if (!at || surface.pixels == nullptr) return false;
  const auto rowBytes = static_cast<std::size_t>(logo.width) * 3;
  for (int y = 0; y < logo.height; ++y) {
    const std::uint8_t* from = logo.Row(y);
    std::uint8_t* to = surface.Row(at->y + y) + static_cast<std::size_t>(at->x) * 3;
    if (!overlay.transparent) {
      std::memcpy(to, from, rowBytes);
      continue;
    }
    for (std::size_t i = 0; i < rowBytes; i += 3) {
      // A pixel is skipped only when all three of its bytes are zero; ORing them tests that in one
      // comparison.
      if ((from[i] | from[i + 1] | from[i + 2]) != 0) std::memcpy(to + i, from + i, 3);
    }
  }
  return true;
}

}  // namespace korvan
