#pragma once
// Named messages between the parts of one process, in place of registered window messages:
// a name gets a number once, handlers subscribe to numbers, and a message is sent (handlers run
// at once on the sender's thread) or posted (they run later on a timer host's thread). Nothing
// outside the process can send these messages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace korvan {

class ITimerHost;

using MessageId = std::uint32_t;
using MessageWParam = std::uintptr_t;
using MessageLParam = std::intptr_t;
using MessageResult = std::intptr_t;

// Numbers handed out by RegisterMessage: kFirstMessageId up to kLastMessageId.
inline constexpr MessageId kFirstMessageId = 0xC000;
inline constexpr MessageId kLastMessageId = 0xFFFF;

namespace detail {
struct MessageBusState;
}

// Keeps a handler subscribed until it is reset or destroyed; harmless after the bus is gone.
class CMessageSubscription {
 public:
  CMessageSubscription() = default;
  ~CMessageSubscription() { Reset(); }
  CMessageSubscription(CMessageSubscription&& other) noexcept;
  CMessageSubscription& operator=(CMessageSubscription&& other) noexcept;
  CMessageSubscription(const CMessageSubscription&) = delete;
  CMessageSubscription& operator=(const CMessageSubscription&) = delete;

  // Unsubscribes. Called from inside the handler, that handler is not called again; a call
  // already running on another thread may still finish after Reset returns.
  void Reset();
  bool Active() const { return token_ != 0; }

 private:
  friend class CMessageBus;
  CMessageSubscription(std::weak_ptr<detail::MessageBusState> state, MessageId message,
                       std::uint64_t token)
      : state_(std::move(state)), message_(message), token_(token) {}

  std::weak_ptr<detail::MessageBusState> state_;
  MessageId message_ = 0;
  std::uint64_t token_ = 0;
};

class CMessageBus {
 public:
  using Handler = std::function<MessageResult(MessageWParam, MessageLParam)>;

  CMessageBus();
  ~CMessageBus();
  CMessageBus(const CMessageBus&) = delete;
  CMessageBus& operator=(const CMessageBus&) = delete;

  // The bus of this process, on which a name means the same number everywhere.
  static CMessageBus& Process();

  // The number of `name`, the same for the same name (compared exactly) on this bus; 0 for an
  // empty name or when all numbers are taken.
  MessageId RegisterMessage(std::string_view name);

  // Handlers of one message run in the order they subscribed.
  [[nodiscard]] CMessageSubscription Subscribe(MessageId message, Handler handler);

  // Calls every handler of `message` now, on this thread, and returns the first non-zero
  // result (0 when there is none or no handler). Handlers subscribed during the call wait for
  // the next message.
  MessageResult Send(MessageId message, MessageWParam wparam, MessageLParam lparam);

  // Sends the message later on `host`'s thread; dropped if this bus is gone by then.
  void Post(ITimerHost& host, MessageId message, MessageWParam wparam, MessageLParam lparam);

 private:
  std::shared_ptr<detail::MessageBusState> state_;
};

}  // namespace korvan
