#pragma once
// A synthetic camera picture for trying the station without a camera: a small shop room seen
// by a camera high on the wall, with a little sensor noise, through which a person walks now and
// then. Every 30 seconds the room stays still for 24 seconds, then a person crosses it in 6
// seconds (alternately left to right and right to left), so that a motion detector watching it
// raises an alarm, holds it and ends it. The first person comes only after 24 seconds, once a
// detector that started with the scene has learnt the room's noise. Time comes from the caller,
// so the same time and seed always give the same picture.
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/demo_scene_walker.h"
#include "image/frame_image.h"

namespace korvan {

inline constexpr int kDemoSceneDefaultWidth = 640;
inline constexpr int kDemoSceneDefaultHeight = 480;
inline constexpr std::uint32_t kDemoSceneDefaultSeed = 2024;

inline constexpr std::int64_t kDemoCycleMs = 30000;
inline constexpr std::int64_t kDemoWalkStartMs = 24000;  // into each cycle
inline constexpr std::int64_t kDemoWalkMs = 6000;
// Noise added to every colour value lies within +-kDemoNoiseAmplitude.
inline constexpr int kDemoNoiseAmplitude = 3;

class CDemoScene {
 public:
  // The room is painted once here; a size that is not positive gives a scene that renders
  // nothing (Render returns false).
  explicit CDemoScene(int width = kDemoSceneDefaultWidth, int height = kDemoSceneDefaultHeight,
                      std::uint32_t seed = kDemoSceneDefaultSeed);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints the picture at `timeMs` (milliseconds of scene time, any value) into `image`,
  // allocating it at the scene's size when its size differs. False when the image cannot be had.
  bool Render(std::int64_t timeMs, CFrameImage& image) const;

  // True while the person is on the way across the room.
  static bool IsWalking(std::int64_t timeMs);
  // The person's pose at `timeMs`, or none in the still part of the cycle.
  std::optional<DemoWalkerPose> WalkerAt(std::int64_t timeMs) const;
  // The part of the picture the person (with shadow) covers at `timeMs`; empty when none.
  DemoRect WalkerArea(std::int64_t timeMs) const;

 private:
  int width_;
  int height_;
  std::uint32_t seed_;
  std::size_t roomStride_;
  std::vector<std::uint8_t> room_;  // the still picture, rows of 3 * width bytes
};

}  // namespace korvan
