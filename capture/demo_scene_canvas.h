#pragma once
// A small painter for the demo scene: soft-edged shapes blended into 24-bit blue-green-red rows.
// Coordinates are pixels as floats, so shapes keep their proportions at every picture size and
// their edges are smoothed over one pixel.
#include <cstddef>
#include <cstdint>

namespace korvan {

struct DemoColour {
  float r = 0;
  float g = 0;
  float b = 0;
};

inline DemoColour Scaled(DemoColour c, float factor) { return {c.r * factor, c.g * factor, c.b * factor}; }
inline DemoColour Mixed(DemoColour a, DemoColour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct DemoPoint {
  float x = 0;
  float y = 0;
};

class CDemoCanvas {
 public:
  // Paints into `height` rows of `stride` bytes starting at `pixels`; the canvas does not own them.
  CDemoCanvas(std::uint8_t* pixels, int width, int height, std::size_t stride);

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Put(int x, int y, DemoColour colour);
  // Mixes `colour` into the pixel with weight `alpha` (0 .. 1); pixels outside are skipped.
  void Blend(int x, int y, DemoColour colour, float alpha);
  // Multiplies the pixel by 1 - `amount` (0 .. 1), as a shadow does.
  void Darken(int x, int y, float amount);

  void FillRect(float left, float top, float right, float bottom, DemoColour colour, float alpha = 1.0f);
  // A line segment with round ends, `radius` wide on each side.
  void FillCapsule(DemoPoint a, DemoPoint b, float radius, DemoColour colour);
  void FillEllipse(DemoPoint centre, float rx, float ry, DemoColour colour, float alpha = 1.0f);
  // A soft-edged dark ellipse; `softness` is the share of the radius over which it fades out.
  void ShadeEllipse(DemoPoint centre, float rx, float ry, float amount, float softness);

 private:
  std::uint8_t* pixels_;
  int width_;
  int height_;
  std::size_t stride_;
};

}  // namespace korvan
