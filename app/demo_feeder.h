#pragma once
// korvan --demo-feeder: keeps a JPEG file rewritten with the demo scene, so that a station whose
// picture-file source reads that file shows a living room and raises alarms without a camera.
#include <atomic>
#include <cstdint>
#include <string>

#include "capture/demo_scene.h"

namespace korvan {

struct DemoFeederOptions {
  int width = kDemoSceneDefaultWidth;
  int height = kDemoSceneDefaultHeight;
  int intervalMs = 100;  // ten pictures a second
  int quality = 85;
  std::uint32_t seed = kDemoSceneDefaultSeed;
};

// Writes a new picture to `path` every interval (scene time is the time since the start), each
// one through a temporary file in the same directory renamed over `path`; the directory is
// created when missing. Runs until `stop` is set or, when `wakeFd` is given, that descriptor
// becomes readable. True when it was stopped; false with a reason in `error` when a picture
// could not be written.
bool RunDemoFeeder(const std::string& path, const DemoFeederOptions& options, const std::atomic<bool>& stop,
                   std::string& error, int wakeFd = -1);

}  // namespace korvan
