#pragma once
// Timer host of the windowed station: one QTimer per timer id on the GUI thread, and posted work
// delivered through the thread's event queue.
#include <QObject>

#include <map>
#include <memory>

#include "platform/timer_host.h"

class QTimer;

namespace korvan {

class CQtTimerHost final : public QObject, public CTimerHostBase {
 public:
  // Lives on (and runs everything on) the thread that creates it.
  explicit CQtTimerHost(QObject* parent = nullptr);
  ~CQtTimerHost() override;

  void SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) override;
  bool KillKeyedTimer(TimerKey key) override;
  const IClock& Clock() const override { return SystemClock(); }
  void Post(Callback work) override;

 private:
  struct Timer {
    QTimer* timer = nullptr;  // child of this host
    std::shared_ptr<const Callback> callback;
  };
  void Fire(TimerKey key);

  std::map<TimerKey, Timer> timers_;
};

}  // namespace korvan
