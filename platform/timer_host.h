#pragma once
// Timers and a work queue of one thread, the main window's thread. Timers are keyed by small
// integer ids the way window timers are, so each component keeps the ids it was given; an owner
// that numbers its timers on its own takes a namespace of the host (Scope), where its ids cannot
// meet anybody else's. Every timer is periodic: it first fires one interval after it was set
// and then every interval until it is killed.
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace korvan {

class CTimerScope;

class ITimerHost {
 public:
  using Callback = std::function<void()>;

  virtual ~ITimerHost() = default;

  // Starts timer `id`; setting an id that runs already replaces its callback and interval and
  // starts its period again. Intervals below 1 ms count as 1 ms. Host thread only.
  virtual void SetTimer(int id, std::uint32_t intervalMs, Callback callback) = 0;
  // Stops timer `id`; false when it was not running. Host thread only. A callback may set or
  // kill any timer, its own included.
  virtual bool KillTimer(int id) = 0;
  // The clock of the host's thread; timers run by its monotonic milliseconds.
  virtual const IClock& Clock() const = 0;
  // Monotonic milliseconds of that clock; only differences between two readings mean anything.
  std::int64_t NowMs() const { return Clock().MonotonicMs(); }
  // Runs `work` later on the host's thread, in the order posted. Callable from any thread.
  virtual void Post(Callback work) = 0;
  // The timers of the namespace `name`: the same name always reaches the same timers, and no
  // id there is the same timer as that id in another namespace or on the host itself. The view
  // must not outlive the host; a scope's scope is a namespace of its own too.
  virtual CTimerScope Scope(std::string_view name) = 0;
};

// A timer as the host knows it: the namespace of its owner (0: the host's own) and its id there.
struct TimerKey {
  int scope = 0;
  int id = 0;

  friend auto operator<=>(const TimerKey&, const TimerKey&) = default;
};

// What every host that runs timers itself shares: the int-keyed calls as calls on its own
// namespace, and the numbers of the namespaces handed out.
class CTimerHostBase : public ITimerHost {
 public:
  void SetTimer(int id, std::uint32_t intervalMs, Callback callback) final {
    SetKeyedTimer({kHostScope, id}, intervalMs, std::move(callback));
  }
  bool KillTimer(int id) final { return KillKeyedTimer({kHostScope, id}); }
  CTimerScope Scope(std::string_view name) final;

  virtual void SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) = 0;
  virtual bool KillKeyedTimer(TimerKey key) = 0;

  // The key of timer `id` in the namespace `scope` (made when it was not yet).
  TimerKey KeyOf(std::string_view scope, int id);

  static constexpr int kHostScope = 0;

 private:
  int ScopeNumber(std::string_view name);

  std::map<std::string, int, std::less<>> scopes_;
};

// One namespace of a host's timers; hand it to an owner as its ITimerHost.
class CTimerScope final : public ITimerHost {
 public:
  CTimerScope(CTimerHostBase& host, int scope, std::string name)
      : host_(host), scope_(scope), name_(std::move(name)) {}

  void SetTimer(int id, std::uint32_t intervalMs, Callback callback) override {
    host_.SetKeyedTimer({scope_, id}, intervalMs, std::move(callback));
  }
  bool KillTimer(int id) override { return host_.KillKeyedTimer({scope_, id}); }
  const IClock& Clock() const override { return host_.Clock(); }
  void Post(Callback work) override { host_.Post(std::move(work)); }
  CTimerScope Scope(std::string_view name) override;

  const std::string& Name() const { return name_; }

 private:
  CTimerHostBase& host_;
  int scope_;
  std::string name_;
};

}  // namespace korvan
