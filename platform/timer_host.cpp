/*
 * Numbers the timer namespaces by name and builds scope views and keys from those numbers; each
 * name keeps its number for the host's lifetime.
 */
#include "platform/timer_host.h"

namespace korvan {

int CTimerHostBase::ScopeNumber(std::string_view name) {
  const auto it = scopes_.find(name);
  if (it != scopes_.end()) return it->second;
  // Names are never removed, so size + 1 stays unused: the first name gets 1 and the second gets
  // 2, none of them kHostScope.
  const int number = kHostScope + 1 + static_cast<int>(scopes_.size());
  scopes_.emplace(std::string(name), number);
  return number;
}

CTimerScope CTimerHostBase::Scope(std::string_view name) {
  return CTimerScope(*this, ScopeNumber(name), std::string(name));
}

TimerKey CTimerHostBase::KeyOf(std::string_view scope, int id) { return {ScopeNumber(scope), id}; }

CTimerScope CTimerScope::Scope(std::string_view name) {
  // Scope "b" of scope "a" is the host's scope "a/b", the same timers as host.Scope("a/b").
  return host_.Scope(name_ + "/" + std::string(name));
}

}  // namespace korvan
