/*
 * Renders the demo scene frame by frame. The room is painted once into a private buffer at
 * construction. Each Render copies that buffer into the caller's image, paints the walker if the
 * time falls in the walking part of the cycle, then adds noise keyed by the seed and the time.
 * WalkerAt turns scene time into a pose through the cycle helpers. Render and WalkerArea both go
 * through WalkerAt, so the area reported always matches the person painted.
 */
#include "capture/demo_scene.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "capture/demo_scene_random.h"
#include "capture/demo_scene_room.h"
#include "capture/frame_resolutions.h"

namespace korvan {
namespace {

// The person's soles touch the floor this far down the picture, and the person is this tall.
constexpr float kFeetV = 0.90f;
constexpr float kWalkerHeightV = 0.50f;
// From just outside one edge to just outside the other, in shares of the picture's width.
constexpr float kWalkFromU = -0.15f;
constexpr float kWalkToU = 1.15f;
constexpr float kStridesPerSecond = 0.9f;

// Maps any time, negative included, into [0, kDemoCycleMs). C++ % keeps the dividend's sign, so
// -1000 % 30000 is -1000, which is lifted to 29000.
std::int64_t CycleTime(std::int64_t timeMs) {
  const std::int64_t t = timeMs % kDemoCycleMs;
  return t < 0 ? t + kDemoCycleMs : t;
}

// Floor division by the cycle length: -1000 gives (-1000 - 29000) / 30000 = -1. This keeps the
// parity of cycles alternating across zero.
std::int64_t CycleNumber(std::int64_t timeMs) {
  return (timeMs - CycleTime(timeMs)) / kDemoCycleMs;
}

void AddNoise(CFrameImage& image, std::uint32_t seed, std::int64_t timeMs) {
  // The generator is keyed by both seed and exact time, so rendering the same time twice gives
  // identical noise.
  CDemoRandom random(DemoMix(seed) ^ static_cast<std::uint64_t>(timeMs));
  constexpr int kSpan = 2 * kDemoNoiseAmplitude + 1;
  const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 3;
  for (int y = 0; y < image.Height(); ++y) {
    std::uint8_t* row = image.Row(y);
    for (std::size_t i = 0; i < rowBytes;) {
      std::uint64_t bits = random.Next();
      // Eight values from each draw: plenty for noise nobody inspects closely.
      for (int k = 0; k < 8 && i < rowBytes; ++k, ++i, bits >>= 8) {
        // With amplitude 3 the span is 7, so a byte taken modulo 7 minus 3 lies in -3 .. 3. The
        // clamp keeps dark and bright values inside a byte.
        const int noise = static_cast<int>((bits & 0xff) % kSpan) - kDemoNoiseAmplitude;
        row[i] = static_cast<std::uint8_t>(std::clamp(row[i] + noise, 0, 255));
      }
    }
  }
}

}  // namespace

// Both sizes become 0 together when IsUsableFrameSize rejects the pair. That leaves room_ empty,
// and Render and WalkerAt treat an empty room_ as the mark of an unusable scene.
CDemoScene::CDemoScene(int width, int height, std::uint32_t seed)
    : width_(IsUsableFrameSize(width, height) ? width : 0),
      height_(IsUsableFrameSize(width, height) ? height : 0),
      seed_(seed),
      roomStride_(static_cast<std::size_t>(width_) * 3),
      room_(roomStride_ * static_cast<std::size_t>(height_)) {
  if (room_.empty()) return;
  CDemoCanvas canvas(room_.data(), width_, height_, roomStride_);
  PaintDemoRoom(canvas, seed_);
}

bool CDemoScene::IsWalking(std::int64_t timeMs) {
  const std::int64_t t = CycleTime(timeMs);
  return t >= kDemoWalkStartMs && t < kDemoWalkStartMs + kDemoWalkMs;
}

std::optional<DemoWalkerPose> CDemoScene::WalkerAt(std::int64_t timeMs) const {
  if (!IsWalking(timeMs) || room_.empty()) return std::nullopt;
  // Progress runs from 0 to just under 1 over the walk. With the walk from -0.15 to 1.15, progress
  // 0.5 puts the centre at u = -0.15 + 1.3 * 0.5 = 0.5 in either direction.
  const float progress =
      static_cast<float>(CycleTime(timeMs) - kDemoWalkStartMs) / static_cast<float>(kDemoWalkMs);
  // Even cycles walk rightwards and odd ones leftwards, so each walk starts on the side where the
  // previous one left.
  const bool rightwards = CycleNumber(timeMs) % 2 == 0;
  const float u = kWalkFromU + (kWalkToU - kWalkFromU) * (rightwards ? progress : 1.0f - progress);
  const float seconds = static_cast<float>(CycleTime(timeMs) - kDemoWalkStartMs) / 1000.0f;
  DemoWalkerPose pose;
  pose.centreX = u * static_cast<float>(width_);
  pose.feetY = kFeetV * static_cast<float>(height_);
  pose.height = kWalkerHeightV * static_cast<float>(height_);
  pose.stridePhase = 2.0f * std::numbers::pi_v<float> * kStridesPerSecond * seconds;
  pose.direction = rightwards ? 1 : -1;
  return pose;
}

DemoRect CDemoScene::WalkerArea(std::int64_t timeMs) const {
  const std::optional<DemoWalkerPose> pose = WalkerAt(timeMs);
  if (!pose) return {};
  const DemoRect r = DemoWalkerBounds(*pose);
  // Clipping is needed because the walker starts and ends outside the picture. A rectangle lying
  // wholly outside collapses to the default empty one.
  const DemoRect clipped{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_),
                         std::min(r.bottom, height_)};
  return clipped.Empty() ? DemoRect{} : clipped;
}

bool CDemoScene::Render(std::int64_t timeMs, CFrameImage& image) const {
  if (room_.empty()) return false;
  // Reallocates only for a size change or an empty image, so a caller reusing one image does not
  // allocate per frame.
  if ((image.Width() != width_ || image.Height() != height_ || image.Empty()) &&
      !image.Allocate(width_, height_)) {
    return false;
  }
  for (int y = 0; y < height_; ++y) {
    // Copied row by row because the image's stride need not equal the room's 3 * width bytes.
    std::memcpy(image.Row(y), room_.data() + static_cast<std::size_t>(y) * roomStride_, roomStride_);
  }
  if (const std::optional<DemoWalkerPose> pose = WalkerAt(timeMs)) {
    CDemoCanvas canvas(image.Pixels(), width_, height_, static_cast<std::size_t>(image.Stride()));
    PaintDemoWalker(canvas, *pose);
  }
  // Noise is added last so it also falls on the walker, as a sensor's would.
  AddNoise(image, seed_, timeMs);
  return true;
}

}  // namespace korvan
