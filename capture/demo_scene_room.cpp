/*
 * Paints the still room into a canvas in layers, each drawn over the ones before. First come wall
 * and floor pixel by pixel, then the skirting, door, framed picture, shelf of goods and plant.
 * Last, a darkening towards the corners covers everything. Positions are shares u and v of the
 * picture's width and height, turned into pixels through Frame, so the layout holds at any size.
 * The floor is drawn in perspective towards a vanishing row above the wall line. The seed is
 * passed through DemoUnit to choose plank shades and shelf goods, so one seed always repeats the
 * room.
 */
#include "capture/demo_scene_room.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "capture/demo_scene_random.h"

namespace korvan {
namespace {

// Shares of the picture converted to pixels.
struct Frame {
  float w;
  float h;
  float X(float u) const { return u * w; }
  float Y(float v) const { return v * h; }
};

constexpr DemoColour kWall{226, 210, 180};
constexpr DemoColour kFloorWood{170, 118, 74};
constexpr DemoColour kTrim{238, 234, 224};
constexpr DemoColour kShelfWood{124, 88, 58};
constexpr DemoColour kDoorWood{128, 84, 52};

// Where the floor's lines meet, above the wall line: the camera looks slightly down.
constexpr float kVanishingV = 0.30f;
constexpr float kPlankWidth = 0.05f;
// Plank ends per unit of depth (the wall line lies at depth 1).
constexpr float kPlanksPerDepth = 7.0f;

float Fraction(float value) { return value - std::floor(value); }

DemoColour WallAt(float u, float v) {
  // A ceiling lamp above the middle of the room.
  const float dx = (u - 0.5f) * 1.3f;
  // The lamp sits just above the top edge at u 0.5. At the top middle the light is about 0.80 +
  // 0.28 * 0.99 = 1.08, and away from it the light falls towards 0.80.
  const float dy = v + 0.05f;
  const float light = 0.80f + 0.28f * std::exp(-(dx * dx + dy * dy) * 4.0f);
  return Scaled(kWall, light);
}

DemoColour FloorAt(float u, float v, float pixelWidth, float pixelHeight, std::uint32_t seed) {
  // Depth is 1 at the wall line and shrinks towards the bottom: v = 0.90 gives 0.30 / 0.60 = 0.5.
  // FloorAt is only called for v at or below the wall line, so the divisor is at least 0.30.
  const float depth = (kDemoWallLine - kVanishingV) / (v - kVanishingV);  // 1 at the wall, less nearer
  // across counts plank widths from the middle column. It grows with depth, so planks look narrow
  // at the wall and wide near the camera. Its magnitude stays at most 0.5 * 1 / 0.05 = 10.
  const float across = (u - 0.5f) * depth / kPlankWidth;
  const float plank = std::floor(across);
  // The offset of 1000 keeps the keys of planks left of the middle, where plank is negative, from
  // wrapping when made unsigned.
  const auto plankKey = static_cast<std::uint64_t>(static_cast<std::int64_t>(plank) + 1000);
  // Each plank's joints are shifted by its own random share of a piece, so joints on neighbouring
  // planks do not line up.
  const float along = depth * kPlanksPerDepth + DemoUnit(seed, plankKey, 1);
  const float piece = std::floor(along);
  const auto pieceKey = static_cast<std::uint64_t>(static_cast<std::int64_t>(piece) + 1000);

  // Each piece of each plank gets its own shade from 0.88 to 1.08. The grain adds a ripple of
  // about 3.5% along the depth.
  const float tone = 0.88f + 0.2f * DemoUnit(seed, plankKey, pieceKey);
  const float grain = 1.0f + 0.035f * std::sin(depth * 90.0f + 7.0f * DemoUnit(seed, plankKey, pieceKey + 7) +
                                               std::sin(across * 11.0f) * 0.8f);
  // The floor is lit from above the middle too, and fades a little towards the camera.
  const float light = 1.0f - 0.22f * (v - kDemoWallLine) + 0.10f * std::exp(-(u - 0.5f) * (u - 0.5f) * 6.0f);
  DemoColour colour = Scaled(kFloorWood, tone * grain * light);

  // Dark seams about a pixel wide wherever they are: distances in plank units divided by how
  // far one pixel moves in those units.
  const float acrossPerPixel = depth / kPlankWidth * pixelWidth;
  const float alongPerPixel = kPlanksPerDepth * (kDemoWallLine - kVanishingV) /
                              ((v - kVanishingV) * (v - kVanishingV)) * pixelHeight;
  const float seamAcross = std::min(Fraction(across), 1.0f - Fraction(across)) / acrossPerPixel;
  const float seamAlong = std::min(Fraction(along), 1.0f - Fraction(along)) / alongPerPixel;
  // The seam weight is 1 within 0.2 pixel of a seam and fades to 0 at 1.2 pixels. It darkens the
  // wood by up to 35%.
  const float seam = std::clamp(1.2f - std::min(seamAcross, seamAlong), 0.0f, 1.0f);
  return Scaled(colour, 1.0f - 0.35f * seam);
}

void PaintWallAndFloor(CDemoCanvas& canvas, std::uint32_t seed) {
  const int width = canvas.Width();
  const int height = canvas.Height();
  const float pixelWidth = 1.0f / static_cast<float>(width);
  const float pixelHeight = 1.0f / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      // Each pixel centre picks wall or floor, so FloorAt only ever sees v of at least
      // kDemoWallLine.
      canvas.Put(x, y, v < kDemoWallLine ? WallAt(u, v) : FloorAt(u, v, pixelWidth, pixelHeight, seed));
    }
  }
}

void PaintSkirting(CDemoCanvas& canvas, const Frame& f) {
  // A trim band 0.022 of the height tall ending on the wall line, then a lighter top edge. Below
  // the line, a half-transparent dark strip on the floor serves as its shadow.
  canvas.FillRect(0, f.Y(kDemoWallLine - 0.022f), f.w, f.Y(kDemoWallLine), Scaled(kTrim, 0.92f));
  canvas.FillRect(0, f.Y(kDemoWallLine - 0.022f), f.w, f.Y(kDemoWallLine - 0.018f), kTrim);
  canvas.FillRect(0, f.Y(kDemoWallLine), f.w, f.Y(kDemoWallLine + 0.006f), Scaled(kFloorWood, 0.55f), 0.6f);
}

void PaintDoor(CDemoCanvas& canvas, const Frame& f) {
  const float left = 0.72f;
  const float right = 0.87f;
  const float top = 0.16f;
  const float bottom = kDemoWallLine;
  // A soft shadow around the frame, then the frame, then the door leaf.
  canvas.FillRect(f.X(left - 0.012f), f.Y(top - 0.012f), f.X(right + 0.016f), f.Y(bottom), Scaled(kWall, 0.7f), 0.35f);
  // The frame is slightly taller above the leaf than at its sides, and reaches down to the wall
  // line like the leaf.
  canvas.FillRect(f.X(left - 0.014f), f.Y(top - 0.018f), f.X(right + 0.014f), f.Y(bottom), kTrim);
  canvas.FillRect(f.X(left), f.Y(top), f.X(right), f.Y(bottom), kDoorWood);
  // Two raised panels, each 0.15 tall: a lighter outer rim with a darker inset 0.006 narrower on
  // each side.
  for (float panelTop : {0.21f, 0.41f}) {
    const float panelBottom = panelTop + 0.15f;
    canvas.FillRect(f.X(left + 0.022f), f.Y(panelTop), f.X(right - 0.022f), f.Y(panelBottom),
                    Scaled(kDoorWood, 1.15f));
    canvas.FillRect(f.X(left + 0.028f), f.Y(panelTop + 0.008f), f.X(right - 0.028f), f.Y(panelBottom - 0.008f),
                    Scaled(kDoorWood, 0.88f));
  }
  // The knob with a glint.
  const DemoPoint knob{f.X(right - 0.018f), f.Y(0.395f)};
  // The radius follows the width only, so the knob stays round at any aspect ratio.
  const float radius = f.w * 0.0065f;
  canvas.FillEllipse(knob, radius, radius, {205, 168, 78});
  canvas.FillEllipse({knob.x - radius * 0.35f, knob.y - radius * 0.35f}, radius * 0.35f, radius * 0.35f,
                     {250, 235, 190});
}

void PaintPicture(CDemoCanvas& canvas, const Frame& f) {
  const float left = 0.43f;
  const float right = 0.61f;
  const float top = 0.19f;
  const float bottom = 0.37f;
  canvas.FillRect(f.X(left + 0.006f), f.Y(top + 0.012f), f.X(right + 0.008f), f.Y(bottom + 0.014f),
                  Scaled(kWall, 0.6f), 0.35f);
  canvas.FillRect(f.X(left), f.Y(top), f.X(right), f.Y(bottom), {72, 52, 36});
  canvas.FillRect(f.X(left + 0.01f), f.Y(top + 0.013f), f.X(right - 0.01f), f.Y(bottom - 0.013f), {240, 236, 226});
  // A landscape: sky, sun, two hills.
  const float il = f.X(left + 0.022f);
  const float ir = f.X(right - 0.022f);
  const float it = f.Y(top + 0.03f);
  const float ib = f.Y(bottom - 0.03f);
  // The sky is drawn as one FillRect per pixel row, blended from deep blue at the top to pale at
  // the bottom. At least one row is drawn, so even a tiny picture gets some sky.
  const int rows = std::max(1, static_cast<int>(ib - it));
  for (int i = 0; i < rows; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rows);
    canvas.FillRect(il, it + static_cast<float>(i), ir, it + static_cast<float>(i + 1),
                    Mixed({110, 160, 215}, {205, 225, 240}, t));
  }
  const float iw = ir - il;
  const float ih = ib - it;
  canvas.FillEllipse({il + iw * 0.75f, it + ih * 0.3f}, iw * 0.08f, iw * 0.08f, {250, 215, 110});
  // Hills drawn as ellipses clipped by the picture's bottom edge.
  for (const auto& [cx, rx, ry, colour] : std::array<std::tuple<float, float, float, DemoColour>, 2>{
           {{0.3f, 0.55f, 0.45f, DemoColour{95, 150, 80}}, {0.85f, 0.5f, 0.32f, DemoColour{70, 125, 65}}}}) {
    // Each hill's centre sits on the inner bottom edge, so only its upper half shows.
    const DemoPoint centre{il + iw * cx, ib};
    const int x0 = std::max(static_cast<int>(il), static_cast<int>(centre.x - iw * rx));
    const int x1 = std::min(static_cast<int>(ir), static_cast<int>(centre.x + iw * rx));
    for (int x = x0; x < x1; ++x) {
      const float nx = (static_cast<float>(x) + 0.5f - centre.x) / (iw * rx);
      // The height of the half-ellipse above column x. Each column is filled down to ib, and x0 ..
      // x1 is clipped to the inner area, so the hill never spills outside the frame.
      const float top_ = centre.y - ih * ry * std::sqrt(std::max(0.0f, 1.0f - nx * nx));
      canvas.FillRect(static_cast<float>(x), top_, static_cast<float>(x + 1), ib, colour);
    }
  }
}

// One item of goods on a shelf board.
void PaintItem(CDemoCanvas& canvas, float left, float right, float top, float bottom, DemoColour colour, int kind) {
  const float w = right - left;
  switch (kind) {
    // kind is 0, 1 or 2; every value above 1 draws books.
    case 0:  // a box with a label band
      canvas.FillRect(left, top, right, bottom, colour);
      canvas.FillRect(left, top + (bottom - top) * 0.35f, right, top + (bottom - top) * 0.6f, Scaled(colour, 1.35f));
      canvas.FillRect(right - w * 0.18f, top, right, bottom, Scaled(colour, 0.75f));
      break;
    case 1:  // a jar with a lid
      canvas.FillRect(left, top + w * 0.25f, right, bottom, colour);
      canvas.FillRect(left + w * 0.1f, top, right - w * 0.1f, top + w * 0.3f, {200, 200, 205});
      canvas.FillRect(left + w * 0.15f, top + w * 0.4f, left + w * 0.3f, bottom - w * 0.2f, Scaled(colour, 1.4f));
      break;
    default:  // a row of books
      // Three spines, each a third of w with a half-pixel gap, getting lighter to the right.
      // Stopping one pixel short of right stops rounding in w / 3 from starting a fourth spine.
      for (float x = left; x < right - 1.0f; x += w / 3.0f) {
        canvas.FillRect(x, top, x + w / 3.0f - 0.5f, bottom, Scaled(colour, 0.8f + 0.15f * (x - left) / w));
      }
      break;
  }
}

void PaintShelf(CDemoCanvas& canvas, const Frame& f, std::uint32_t seed) {
  const float left = 0.05f;
  const float right = 0.34f;
  const float top = 0.15f;
  const float bottom = kDemoWallLine + 0.02f;
  const float post = 0.012f;
  const float board = 0.012f;
  constexpr std::array<float, 4> kBoards{0.15f, 0.265f, 0.38f, 0.495f};

  // A soft shadow just right of the shelf, on the wall.
  canvas.FillRect(f.X(right), f.Y(top + 0.01f), f.X(right + 0.012f), f.Y(bottom), Scaled(kWall, 0.7f), 0.4f);
  canvas.FillRect(f.X(left), f.Y(top), f.X(right), f.Y(bottom), Scaled(kShelfWood, 0.72f));
  constexpr std::array<DemoColour, 8> kGoods{{{196, 64, 52},
                                             {58, 118, 180},
                                             {236, 190, 70},
                                             {82, 150, 92},
                                             {230, 230, 225},
                                             {150, 86, 160},
                                             {232, 128, 52},
                                             {60, 160, 160}}};
  for (std::size_t level = 0; level < kBoards.size(); ++level) {
    // Goods on each level stand on the next board down. Goods on the lowest level stand on the
    // plinth 0.03 above the shelf's bottom.
    const float floorV = (level + 1 < kBoards.size() ? kBoards[level + 1] : bottom - 0.03f);
    const float ceilingV = kBoards[level] + board;
    // The board above throws a little shadow on the back panel.
    canvas.FillRect(f.X(left + post), f.Y(ceilingV), f.X(right - post), f.Y(ceilingV + 0.02f),
                    Scaled(kShelfWood, 0.45f), 0.5f);
    float u = left + post + 0.006f;
    // Slots are filled left to right until less than 0.02 of the width is left. Each slot takes at
    // least 0.016, so a level holds far fewer than 64 slots. level * 64 + item therefore gives
    // every slot on every level its own keys.
    for (std::uint64_t item = 0; u < right - post - 0.02f; ++item) {
      const float r0 = DemoUnit(seed, level * 64 + item, 11);
      const float r1 = DemoUnit(seed, level * 64 + item, 12);
      const float r2 = DemoUnit(seed, level * 64 + item, 13);
      const float itemWidth = 0.016f + 0.026f * r0;
      // About 12% of the slots stay empty.
      if (r2 < 0.12f) {  // a gap
        u += itemWidth;
        continue;
      }
      const float itemRight = std::min(u + itemWidth, right - post - 0.003f);
      // Each item is between 55% and 95% as tall as the space under the board above, less 0.01.
      const float itemTop = floorV - (floorV - ceilingV - 0.01f) * (0.55f + 0.4f * r1);
      // r2 also picks the colour and r1 the kind. r1 is below 1, so r1 * 3 truncates to 0, 1 or 2.
      const auto colour = kGoods[static_cast<std::size_t>(r2 * 1000.0f) % kGoods.size()];
      PaintItem(canvas, f.X(u), f.X(itemRight), f.Y(itemTop), f.Y(floorV), colour,
                static_cast<int>(r1 * 3.0f));
      u = itemRight + 0.003f;
    }
  }
  // Boards, plinth and posts come after the goods, so their edges cover the items' ends.
  for (float boardV : kBoards) {
    canvas.FillRect(f.X(left), f.Y(boardV), f.X(right), f.Y(boardV + board), Scaled(kShelfWood, 1.2f));
  }
  canvas.FillRect(f.X(left), f.Y(bottom - 0.03f), f.X(right), f.Y(bottom), Scaled(kShelfWood, 0.9f));
  canvas.FillRect(f.X(left), f.Y(top), f.X(left + post), f.Y(bottom), kShelfWood);
  canvas.FillRect(f.X(right - post), f.Y(top), f.X(right), f.Y(bottom), Scaled(kShelfWood, 0.9f));
}

void PaintPlant(CDemoCanvas& canvas, const Frame& f) {
  const float cx = 0.655f;
  // A soft shadow on the floor under the pot, darkening the centre by 35% and fading over the
  // outer 60% of its radius.
  canvas.ShadeEllipse({f.X(cx), f.Y(0.635f)}, f.w * 0.035f, f.h * 0.012f, 0.35f, 0.6f);
  for (int i = 0; i < 9; ++i) {
    // A fan of leaves pointing up and out.
    const float angle = -2.75f + 0.25f * static_cast<float>(i);
    const float length = 0.05f + 0.02f * static_cast<float>(i % 3);
    const DemoPoint base{f.X(cx), f.Y(0.56f)};
    // Leaf length is taken as 0.8 of a share of the width across and 1.3 of a share of the height
    // down.
    const DemoPoint tip{base.x + std::cos(angle) * f.w * length * 0.8f, base.y + std::sin(angle) * f.h * length * 1.3f};
    canvas.FillCapsule(base, tip, f.w * 0.006f, Scaled({70, 140, 70}, 0.75f + 0.06f * static_cast<float>(i % 4)));
  }
  // The rim and the pot are drawn after the leaves, so the pot hides the leaves' common base.
  canvas.FillRect(f.X(cx - 0.028f), f.Y(0.555f), f.X(cx + 0.028f), f.Y(0.57f), {176, 92, 62});
  canvas.FillRect(f.X(cx - 0.023f), f.Y(0.57f), f.X(cx + 0.023f), f.Y(0.635f), {160, 82, 56});
}

void ApplyLensShading(CDemoCanvas& canvas) {
  for (int y = 0; y < canvas.Height(); ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.Height()) - 0.5f;
    for (int x = 0; x < canvas.Width(); ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(canvas.Width()) - 0.5f;
      // Darkening grows with the squared distance from the centre: none there, and about 0.55 *
      // 0.5 = 0.275 at the corners, which keep roughly 72% of their brightness.
      canvas.Darken(x, y, 0.55f * (u * u + v * v));
    }
  }
}

}  // namespace

// The order matters. Wall and floor come first because Put overwrites every pixel, and the lens
// shading comes last so it darkens all the objects too.
void PaintDemoRoom(CDemoCanvas& canvas, std::uint32_t seed) {
  const Frame f{static_cast<float>(canvas.Width()), static_cast<float>(canvas.Height())};
  PaintWallAndFloor(canvas, seed);
  PaintSkirting(canvas, f);
  PaintDoor(canvas, f);
  PaintPicture(canvas, f);
  PaintShelf(canvas, f, seed);
  PaintPlant(canvas, f);
  ApplyLensShading(canvas);
}

}  // namespace korvan
