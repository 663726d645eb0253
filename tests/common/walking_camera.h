#pragma once
// A camera for station tests that writes a textured room at 320x240 as a JPEG file every 100 ms;
// while walking, a bright figure crosses the room, which the detector sees as motion.
#include <atomic>
#include <string>
#include <thread>

namespace korvan::test {

class CWalkingCamera {
 public:
  // Starts writing `path` and returns once the first picture has been written (or failed to be).
  explicit CWalkingCamera(std::string path);
  ~CWalkingCamera();
  CWalkingCamera(const CWalkingCamera&) = delete;
  CWalkingCamera& operator=(const CWalkingCamera&) = delete;

  void SetWalking(bool walking) { walking_ = walking; }

 private:
  void Run();

  const std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> walking_{false};
  std::atomic<bool> written_{false};
  std::thread thread_;
};

}  // namespace korvan::test
