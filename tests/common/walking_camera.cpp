/*
 * Renders a synthetic room on one background thread and writes it as a JPEG every 100 ms until the
 * destructor sets stop_ and joins the thread.
 */
#include "common/walking_camera.h"

#include <chrono>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan::test {

// thread_ is declared last, so path_ and the flags are initialised before Run starts; the
// constructor then busy-waits until the first write.
CWalkingCamera::CWalkingCamera(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {
  while (!written_) std::this_thread::yield();
}

CWalkingCamera::~CWalkingCamera() {
  stop_ = true;
  thread_.join();
}

void CWalkingCamera::Run() {
  CFrameImage frame;
  frame.Allocate(320, 240);
  for (int tick = 0; !stop_; ++tick) {
    // The figure's left edge moves 12 px per tick, taking values 40 to 236 and wrapping; -1000
    // keeps it outside the frame.
    const int figure = walking_ ? 40 + (tick * 12) % 200 : -1000;
    for (int y = 0; y < 240; ++y) {
      std::uint8_t* row = frame.Row(y);
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= figure && x < figure + 50 && y >= 60 && y < 200;
        const auto value =
            static_cast<std::uint8_t>(inside ? ((x / 4 + y / 4) % 2 ? 235 : 30) : 60 + (x * 7 + y * 13) % 81);
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = value;
      }
    }
    EncodeToFile(frame, path_, 80);
    // This is set whether or not encoding succeeded, so the constructor never waits forever.
    written_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace korvan::test
