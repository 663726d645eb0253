#pragma once
// One running pipeline: a source, decoding, scaling to the wanted size, and a sink that keeps
// only the newest frame in the decoder's own planar YUV (I420 or NV12): no colour is converted
// here, only for whoever asks for a frame's colours later. The GStreamer objects stay inside; callers see frames and outcomes.
#include <atomic>
#include <memory>
#include <string>

#include "capture/gstreamer_settings.h"
#include "image/camera_frame.h"

namespace korvan {

// Starts GStreamer once per process; false (with the reason) when it cannot be used.
bool EnsureGStreamer(std::string* error = nullptr);

// What feeds a pipeline.
struct GStreamerSource {
  GStreamerSourceKind kind = GStreamerSourceKind::kDevice;
  std::string text;        // device id, address (with its password) or pipeline description
  std::string sourceCaps;  // caps asked of a camera; empty for whatever it has
  int width = 0;           // frames scaled to this size; 0 keeps the source's size
  int height = 0;
};

class CGStreamerPipeline {
 public:
  enum class Pull {
    kFrame,     // a frame is waiting (TakeFrame)
    kTimeout,   // nothing came in time
    kEnded,     // the stream ended or failed (LastError says why)
    kWoken,     // `wake` was set
  };

  CGStreamerPipeline();
  ~CGStreamerPipeline();
  CGStreamerPipeline(const CGStreamerPipeline&) = delete;
  CGStreamerPipeline& operator=(const CGStreamerPipeline&) = delete;

  // Builds the pipeline without starting it; false when the source cannot be made.
  bool Build(const GStreamerSource& source);
  // Sets it playing; false when it refuses at once.
  bool Play();
  // Waits up to `timeoutMs` for a frame, in short slices that look at `wake` and the bus.
  Pull WaitFrame(int timeoutMs, const std::atomic<bool>& wake);
  // Size of the waiting frame.
  int FrameWidth() const;
  int FrameHeight() const;
  // Copies the waiting frame's planes into `frame` (laid out anew in the sample's format) when
  // its size is exactly `width` x `height`; false (the frame's pixels not written) otherwise. The
  // sample is used up either way.
  bool TakeFrame(CCameraFrame& frame, int width, int height);
  // Stops and drops everything; never waits on the network for long.
  void Close();

  // Why the pipeline failed, with any password masked.
  const std::string& LastError() const { return error_; }

 private:
  struct Objects;
  std::unique_ptr<Objects> objects_;
  std::string error_;
};

}  // namespace korvan
