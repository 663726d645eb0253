/*
 * Implements the demo painter. Every shape is drawn by scanning a box of pixels slightly wider
 * than its bounds and measuring each pixel centre's signed distance to the shape's edge. That
 * distance becomes a coverage value between 0 and 1, which weights the blend. Blend is the only
 * writer of colour and Darken the only writer of shade. Both skip pixels outside the canvas, so
 * shapes may reach past its edges. Bytes are stored in the order blue, green, red.
 */
#include "capture/demo_scene_canvas.h"

#include <algorithm>
#include <cmath>

namespace korvan {
namespace {

// Rounds, then saturates, so colours scaled above 255 or blended below 0 stay within a byte.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Share of a pixel covered by a shape whose edge lies `distance` pixels away (negative inside).
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

struct PixelBox {
  int x0, y0, x1, y1;  // x1 and y1 excluded
};

// Pixels to visit: one extra before and two after the rounded bounds, so the partly covered fringe
// is included, then clipped to the canvas. For left 10.3 and right 20.2 on a wide canvas, x runs
// from 9 through 22.
PixelBox BoxOf(float left, float top, float right, float bottom, int width, int height) {
  return PixelBox{std::max(0, static_cast<int>(std::floor(left)) - 1),
                  std::max(0, static_cast<int>(std::floor(top)) - 1),
                  std::min(width, static_cast<int>(std::ceil(right)) + 2),
                  std::min(height, static_cast<int>(std::ceil(bottom)) + 2)};
}

}  // namespace

CDemoCanvas::CDemoCanvas(std::uint8_t* pixels, int width, int height, std::size_t stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride) {}

void CDemoCanvas::Put(int x, int y, DemoColour colour) { Blend(x, y, colour, 1.0f); }

void CDemoCanvas::Blend(int x, int y, DemoColour colour, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0f) return;
  std::uint8_t* p = pixels_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 3;
  // Full coverage writes the colour outright, which is how Put paints the opaque background.
  if (alpha >= 1.0f) {
    p[0] = ToByte(colour.b);
    p[1] = ToByte(colour.g);
    p[2] = ToByte(colour.r);
    return;
  }
  p[0] = ToByte(p[0] + (colour.b - p[0]) * alpha);
  p[1] = ToByte(p[1] + (colour.g - p[1]) * alpha);
  p[2] = ToByte(p[2] + (colour.r - p[2]) * alpha);
}

void CDemoCanvas::Darken(int x, int y, float amount) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || amount <= 0.0f) return;
  std::uint8_t* p = pixels_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 3;
  // An amount above 1 counts as 1 and gives black; amount 0.25 keeps 75% of each channel.
  const float keep = 1.0f - std::min(amount, 1.0f);
  for (int c = 0; c < 3; ++c) p[c] = ToByte(p[c] * keep);
}

void CDemoCanvas::FillRect(float left, float top, float right, float bottom, DemoColour colour, float alpha) {
  const PixelBox box = BoxOf(left, top, right, bottom, width_, height_);
  for (int y = box.y0; y < box.y1; ++y) {
    const float cy = static_cast<float>(y) + 0.5f;
    // dx and dy are signed distances beyond the vertical and horizontal edges, negative inside.
    // Their maximum serves as the distance to the rectangle, so a centre exactly on an edge gets
    // coverage 0.5.
    const float dy = std::max(top - cy, cy - bottom);
    for (int x = box.x0; x < box.x1; ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      const float dx = std::max(left - cx, cx - right);
      Blend(x, y, colour, alpha * Coverage(std::max(dx, dy)));
    }
  }
}

void CDemoCanvas::FillCapsule(DemoPoint a, DemoPoint b, float radius, DemoColour colour) {
  const PixelBox box = BoxOf(std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius,
                             std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, width_, height_);
  const float abx = b.x - a.x;
  const float aby = b.y - a.y;
  const float lengthSquared = abx * abx + aby * aby;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f - a.x;
      const float py = static_cast<float>(y) + 0.5f - a.y;
      // t is the pixel's projection onto the segment from a to b, clamped to its ends. A
      // zero-length segment keeps t at 0 and so draws a disc around a.
      const float t = lengthSquared > 0.0f ? std::clamp((px * abx + py * aby) / lengthSquared, 0.0f, 1.0f) : 0.0f;
      // Distance to the nearest point of the segment, less the radius, is the signed distance to
      // the capsule's edge.
      const float distance = std::hypot(px - abx * t, py - aby * t) - radius;
      Blend(x, y, colour, Coverage(distance));
    }
  }
}

void CDemoCanvas::FillEllipse(DemoPoint centre, float rx, float ry, DemoColour colour, float alpha) {
  if (rx <= 0.0f || ry <= 0.0f) return;
  const PixelBox box = BoxOf(centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry, width_, height_);
  // Scaling the normalised distance by the smaller radius makes the edge about one pixel soft
  // across that radius and somewhat softer across the larger one.
  const float scale = std::min(rx, ry);
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      const float nx = (static_cast<float>(x) + 0.5f - centre.x) / rx;
      const float ny = (static_cast<float>(y) + 0.5f - centre.y) / ry;
      // Distance in pixels, close enough to the true one for edges one pixel wide.
      const float distance = (std::sqrt(nx * nx + ny * ny) - 1.0f) * scale;
      Blend(x, y, colour, alpha * Coverage(distance));
    }
  }
}

void CDemoCanvas::ShadeEllipse(DemoPoint centre, float rx, float ry, float amount, float softness) {
  if (rx <= 0.0f || ry <= 0.0f) return;
  const PixelBox box = BoxOf(centre.x - rx, centre.y - ry, centre.x + rx, centre.y + ry, width_, height_);
  // fadeStart is the normalised radius where the fade begins. Softness 0.6 gives 0.4: full
  // darkness inside r 0.4, falling linearly to none at r 1. The lower clamp of 0.01 keeps the
  // division below away from zero.
  const float fadeStart = 1.0f - std::clamp(softness, 0.01f, 1.0f);
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) {
      const float nx = (static_cast<float>(x) + 0.5f - centre.x) / rx;
      const float ny = (static_cast<float>(y) + 0.5f - centre.y) / ry;
      const float r = std::sqrt(nx * nx + ny * ny);
      // Pixels on or beyond the rim get no shade, so the fade ends exactly at the ellipse.
      if (r >= 1.0f) continue;
      const float fade = r <= fadeStart ? 1.0f : (1.0f - r) / (1.0f - fadeStart);
      Darken(x, y, amount * fade);
    }
  }
}

}  // namespace korvan
