#pragma once
// A capture device whose frames the test hands over one by one, or that runs free.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>

#include "capture/capture_device.h"

namespace korvan::test {

class CScriptedDevice : public CCaptureDevice {
 public:
  // Writes a frame into the device's buffer (rows `stride` bytes apart).
  using Painter = std::function<void(std::uint8_t* pixels, int width, int height, int stride)>;

  CScriptedDevice(int width, int height) {
    width_ = width;
    height_ = height;
    ready_ = true;
  }

  bool Open(ICaptureUi*) override {
    ready_ = true;
    return true;
  }
  bool Load() override { return true; }
  bool Save() override { return true; }

  bool Start(ICaptureUi* parent) override {
    if (!CanStart(parent)) return false;
    started_ = true;
    return true;
  }
  bool Stop() override {
    started_ = false;
    return true;
  }

  // Each Grab takes one scripted outcome; a frame comes with the painter's picture.
  GrabOutcome Grab(CCameraFrame& frame) override {
    std::unique_lock lock(mutex_);
    const bool prepared = PrepareFrame(frame, PixelFormat::kBgr24);
    buffer_ = frame.BgrPixels();
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return freeRun_ || failing_ || !script_.empty(); });
    if (script_.empty() && failing_) return kGrabFault;
    if (!prepared) return kGrabFault;
    if (script_.empty()) {
      PaintUniform(static_cast<std::uint8_t>(++freeFrames_));
      return kGrabFrame;
    }
    auto [result, painter] = std::move(script_.front());
    script_.pop_front();
    if (result == kGrabFrame && painter) painter(buffer_.pixels, width_, height_, buffer_.stride);
    return result;
  }

  // The pace the device claims, and a size that RefreshFormat cannot change (0 x 0: none).
  std::uint32_t ExpectedFrameIntervalMs() const override { return intervalMs_; }
  void SetExpectedFrameIntervalMs(std::uint32_t ms) { intervalMs_ = ms; }
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }

  void Push(GrabOutcome result, Painter painter = {}) {
    {
      std::lock_guard guard(mutex_);
      script_.emplace_back(result, std::move(painter));
    }
    changed_.notify_all();
  }
  void PushUniform(std::uint8_t value) {
    Push(kGrabFrame, [value](std::uint8_t* pixels, int, int height, int stride) {
      std::memset(pixels, value, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    });
  }
  // From now on Grab delivers a new frame at once whenever nothing is scripted.
  void RunFree() {
    {
      std::lock_guard guard(mutex_);
      freeRun_ = true;
    }
    changed_.notify_all();
  }
  // From now on Grab fails at once whenever nothing is scripted, as a camera that has gone.
  void RunFailing() {
    {
      std::lock_guard guard(mutex_);
      failing_ = true;
    }
    changed_.notify_all();
  }
  // Waits until Grab has been entered `count` times in all (the capture thread then waits in
  // its next grab, so everything it does after a grab is done).
  void WaitEntered(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }

 private:
  void PaintUniform(std::uint8_t value) {
    std::memset(buffer_.pixels, value, static_cast<std::size_t>(buffer_.stride) * static_cast<std::size_t>(height_));
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<GrabOutcome, Painter>> script_;
  bool freeRun_ = false;
  bool failing_ = false;
  int entered_ = 0;
  int freeFrames_ = 0;
  std::uint32_t intervalMs_ = kDefaultFrameIntervalMs;
  BgrView buffer_;  // the frame of the Grab under way
};

}  // namespace korvan::test
