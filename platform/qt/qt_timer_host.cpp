#include "platform/qt/qt_timer_host.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <climits>


namespace korvan {

CQtTimerHost::CQtTimerHost(QObject* parent) : QObject(parent) {}

CQtTimerHost::~CQtTimerHost() = default;  // the timers are children and go with the host

void CQtTimerHost::SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) {
  Timer& entry = timers_[key];
  if (entry.timer == nullptr) {
    entry.timer = new QTimer(this);
    connect(entry.timer, &QTimer::timeout, this, [this, key] { Fire(key); });
  }
  entry.callback = std::make_shared<const Callback>(std::move(callback));
  const std::uint32_t interval = std::clamp<std::uint32_t>(intervalMs, 1, INT_MAX);
  entry.timer->start(static_cast<int>(interval));  // restarts a running timer
}

bool CQtTimerHost::KillKeyedTimer(TimerKey key) {
  const auto it = timers_.find(key);
  if (it == timers_.end()) return false;
  QTimer* timer = it->second.timer;
  timers_.erase(it);
  timer->stop();
  timer->disconnect(this);
  // The timer may be the one whose timeout is being delivered right now.
  timer->deleteLater();
  return true;
}

void CQtTimerHost::Post(Callback work) {
  QMetaObject::invokeMethod(
      this, [work = std::move(work)] { if (work) work(); }, Qt::QueuedConnection);
}

void CQtTimerHost::Fire(TimerKey key) {
  const auto it = timers_.find(key);
  if (it == timers_.end()) return;
  // Kept alive even if the callback kills or resets its own timer.
  const std::shared_ptr<const Callback> callback = it->second.callback;
  (*callback)();
}

}  // namespace korvan
