#pragma once
// Timers of a component that numbers them as if it had a window of its own: its ids are moved
// into a range of their own on the shared host, so they never collide with the main window's.
#include "platform/timer_host.h"

namespace korvan {

class COffsetTimerHost final : public ITimerHost {
 public:
  COffsetTimerHost(ITimerHost& host, int offset) : host_(host), offset_(offset) {}

  void SetTimer(int id, std::uint32_t intervalMs, Callback callback) override {
    host_.SetTimer(id + offset_, intervalMs, std::move(callback));
  }
  bool KillTimer(int id) override { return host_.KillTimer(id + offset_); }
  std::int64_t NowMs() const override { return host_.NowMs(); }
  void Post(Callback work) override { host_.Post(std::move(work)); }

 private:
  ITimerHost& host_;
  int offset_;
};

}  // namespace korvan
