/*
 * A shared state object holds the name-to-number map, the handler lists per number and the token
 * counter under one mutex. The bus owns it, while subscriptions and posted sends hold only weak
 * references, so they do nothing once the bus is destroyed. Send copies a handler list and calls
 * the handlers outside the lock; unsubscribing marks the entry inactive so that a send already in
 * progress skips it.
 */
#include "platform/message_bus.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/timer_host.h"

namespace korvan {
namespace detail {

struct MessageHandlerEntry {
  std::uint64_t token;
  CMessageBus::Handler handler;
  // Cleared on unsubscribe so that a Send holding an older snapshot of the list skips this
  // handler.
  std::atomic<bool> active{true};
};

struct MessageBusState {
  std::mutex mutex;
  std::map<std::string, MessageId, std::less<>> names;
  MessageId nextId = kFirstMessageId;
  std::map<MessageId, std::vector<std::shared_ptr<MessageHandlerEntry>>> handlers;
  // Starts at 1 because a token of 0 marks an inactive subscription.
  std::uint64_t nextToken = 1;

  MessageResult Send(MessageId message, MessageWParam wparam, MessageLParam lparam) {
    std::vector<std::shared_ptr<MessageHandlerEntry>> snapshot;
    {
      std::lock_guard lock(mutex);
      const auto it = handlers.find(message);
      if (it == handlers.end()) return 0;
      snapshot = it->second;
    }
    // Called without the lock, so that handlers may subscribe, unsubscribe and send.
    MessageResult result = 0;
    for (const auto& entry : snapshot) {
      if (!entry->active || !entry->handler) continue;  // unsubscribed meanwhile
      const MessageResult r = entry->handler(wparam, lparam);
      // Every handler still runs; only the first non-zero result is kept.
      if (result == 0) result = r;
    }
    return result;
  }

  void Unsubscribe(MessageId message, std::uint64_t token) {
    std::lock_guard lock(mutex);
    const auto it = handlers.find(message);
    if (it == handlers.end()) return;
    auto& list = it->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
      if ((*entry)->token == token) {
        (*entry)->active = false;
        list.erase(entry);
        break;
      }
    }
    // Drops the empty list so the map holds only messages that have handlers.
    if (list.empty()) handlers.erase(it);
  }
};

}  // namespace detail

CMessageSubscription::CMessageSubscription(CMessageSubscription&& other) noexcept
    : state_(std::move(other.state_)), message_(other.message_), token_(other.token_) {
  // A zero token keeps the moved-from subscription from unsubscribing in its destructor.
  other.token_ = 0;
}

CMessageSubscription& CMessageSubscription::operator=(CMessageSubscription&& other) noexcept {
  if (this != &other) {
    // Drops this object's own subscription before taking over the other's.
    Reset();
    state_ = std::move(other.state_);
    message_ = other.message_;
    token_ = other.token_;
    other.token_ = 0;
  }
  return *this;
}

void CMessageSubscription::Reset() {
  if (token_ == 0) return;
  if (auto state = state_.lock()) state->Unsubscribe(message_, token_);
  token_ = 0;
  state_.reset();
}

CMessageBus::CMessageBus() : state_(std::make_shared<detail::MessageBusState>()) {}

CMessageBus::~CMessageBus() = default;

CMessageBus& CMessageBus::Process() {
  static CMessageBus bus;
  return bus;
}

MessageId CMessageBus::RegisterMessage(std::string_view name) {
  if (name.empty()) return 0;
  std::lock_guard lock(state_->mutex);
  // The transparent comparator lets the string_view be looked up without building a string.
  const auto it = state_->names.find(name);
  if (it != state_->names.end()) return it->second;
  // Numbers 0xC000 to 0xFFFF give 16384 distinct names; any new name after that gets 0.
  if (state_->nextId > kLastMessageId) return 0;
  const MessageId id = state_->nextId++;
  state_->names.emplace(std::string(name), id);
  return id;
}

CMessageSubscription CMessageBus::Subscribe(MessageId message, Handler handler) {
  auto entry = std::make_shared<detail::MessageHandlerEntry>();
  entry->handler = std::move(handler);
  std::lock_guard lock(state_->mutex);
  entry->token = state_->nextToken++;
  state_->handlers[message].push_back(entry);
  return CMessageSubscription(state_, message, entry->token);
}

MessageResult CMessageBus::Send(MessageId message, MessageWParam wparam, MessageLParam lparam) {
  return state_->Send(message, wparam, lparam);
}

void CMessageBus::Post(ITimerHost& host, MessageId message, MessageWParam wparam,
                       MessageLParam lparam) {
  // Captures a weak reference so the pending work does not keep the state alive.
  host.Post([weak = std::weak_ptr(state_), message, wparam, lparam] {
    if (auto state = weak.lock()) state->Send(message, wparam, lparam);
  });
}

}  // namespace korvan
