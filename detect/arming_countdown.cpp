/*
 * Counts down on a repeating host timer. Start records the host time and arms the timer; each Tick
 * measures the time since then and updates the progress and the text. Once the time is past, Tick
 * sets the caller's flag, cancels and tells the listener. A non-null flag pointer marks a running
 * countdown, and Cancel clears it.
 */
#include "detect/arming_countdown.h"

#include <cstdio>

#include "support/messages.h"
#include "platform/timer_host.h"

namespace korvan {

CArmingCountdown::CArmingCountdown(ITimerHost& host, ICountdownView* view)
    : host_(host), view_(view) {}

CArmingCountdown::~CArmingCountdown() {
  // The timer is killed only while a countdown runs.
  if (IsRunning()) host_.KillTimer(kCountdownTimerId);
}

void CArmingCountdown::Start(int seconds, bool& doneFlag, bool show) {
  startMs_ = host_.NowMs();
  seconds_ = seconds;
  doneFlag_ = &doneFlag;
  doneFlag = false;
  host_.SetTimer(kCountdownTimerId, kCountdownTickMs, [this] { Tick(); });
  if (view_ == nullptr) return;
  view_->SetCountdownProgress(0);
  ShowTimeLeft(0);
  if (show) view_->ShowCountdown();
}

void CArmingCountdown::Cancel() {
  host_.KillTimer(kCountdownTimerId);
  doneFlag_ = nullptr;
  if (view_ != nullptr) view_->HideCountdown();
}

void CArmingCountdown::ShowWindow() {
  if (IsRunning() && view_ != nullptr) view_->ShowCountdown();
}

void CArmingCountdown::HideWindow() {
  if (view_ != nullptr) view_->HideCountdown();
}

void CArmingCountdown::Tick() {
  if (!IsRunning()) return;
  const std::int64_t elapsedMs = host_.NowMs() - startMs_;
  const std::int64_t totalMs = std::int64_t{seconds_} * 1000;
  // Strictly greater, so a 5 second countdown ends at the first tick after 5000 ms.
  if (elapsedMs > totalMs) {
    *doneFlag_ = true;
    // Cancel comes before the listener, so a listener that calls Start again is not undone by it.
    Cancel();
    if (done_) done_();
    return;
  }
  if (view_ == nullptr) return;
  // Percent of the time elapsed: 2500 ms of 5 s gives 50.
  view_->SetCountdownProgress(static_cast<int>(elapsedMs * 100 / totalMs));
  ShowTimeLeft(elapsedMs);
}

void CArmingCountdown::ShowTimeLeft(std::int64_t elapsedMs) {
  const std::string format = TranslateFormat(kCountdownFormat, "Countdown");
  // Whole seconds: 5 s with 2500 ms elapsed shows 3, with 4999 ms shows 1. Callers reach this only
  // with a view.
  const auto secondsLeft = static_cast<int>(seconds_ - elapsedMs / 1000);
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), secondsLeft);
  view_->SetCountdownText(text);
}

}  // namespace korvan
