/*
 * Tests CMessageBus, which maps message names to numbers and delivers messages to subscribed
 * handlers. RegisterMessage gives each new name the next number from kFirstMessageId. Send calls
 * handlers at once, while Post queues delivery on a timer host. A CMessageSubscription keeps its
 * handler registered until it is reset, moved from or destroyed. Further tests cover handlers
 * changing subscriptions during a send, posts that outlive the bus, and use from several threads.
 */
#include "platform/message_bus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using ::testing::ElementsAre;

TEST(MessageBus, SameNameGivesTheSameNumber) {
  CMessageBus bus;
  const MessageId help = bus.RegisterMessage("Korvan Context Help Message");
  const MessageId splash = bus.RegisterMessage("Korvan Close Splash Dialog");
  // Numbers are handed out in registration order, starting at kFirstMessageId.
  EXPECT_EQ(help, kFirstMessageId);
  EXPECT_EQ(splash, kFirstMessageId + 1);
  EXPECT_EQ(bus.RegisterMessage(std::string("Korvan Context Help Message")), help);
  // Names are case sensitive.
  EXPECT_NE(bus.RegisterMessage("korvan context help message"), help);
  // An empty name gets 0 rather than a number.
  EXPECT_EQ(bus.RegisterMessage(""), 0u);

  CMessageBus& process = CMessageBus::Process();
  // The shared process bus gives one number for a name however often it is looked up.
  EXPECT_EQ(process.RegisterMessage("some name"), CMessageBus::Process().RegisterMessage("some name"));
}

TEST(MessageBus, RunsOutOfNumbersWithZero) {
  CMessageBus bus;
  for (MessageId id = kFirstMessageId; id <= kLastMessageId; ++id) {
    ASSERT_EQ(bus.RegisterMessage("m" + std::to_string(id)), id);
  }
  // Once every number up to kLastMessageId is used, new names get 0, while names already
  // registered still resolve.
  EXPECT_EQ(bus.RegisterMessage("one more"), 0u);
  EXPECT_EQ(bus.RegisterMessage("m" + std::to_string(kFirstMessageId)), kFirstMessageId);
}

TEST(MessageBus, SendCallsEveryHandlerAndReturnsTheFirstNonZeroResult) {
  CMessageBus bus;
  const MessageId id = bus.RegisterMessage("test");
  EXPECT_EQ(bus.Send(id, 1, 2), 0) << "no handler";

  std::vector<std::string> calls;
  auto a = bus.Subscribe(id, [&](MessageWParam w, MessageLParam l) {
    calls.push_back("a" + std::to_string(w) + "," + std::to_string(l));
    return MessageResult{0};
  });
  auto b = bus.Subscribe(id, [&](MessageWParam, MessageLParam) {
    calls.push_back("b");
    return MessageResult{42};
  });
  auto c = bus.Subscribe(id, [&](MessageWParam, MessageLParam) {
    calls.push_back("c");
    return MessageResult{-1};
  });
  auto other = bus.Subscribe(id + 1, [&](MessageWParam, MessageLParam) {
    calls.push_back("other");
    return MessageResult{0};
  });
  // a returns 0 and c returns -1, so b's 42 is the first non-zero result. All three run in
  // subscription order, and the handler for id + 1 does not run.
  EXPECT_EQ(bus.Send(id, 7, -3), 42);
  EXPECT_THAT(calls, ElementsAre("a7,-3", "b", "c"));
}

TEST(MessageBus, SubscriptionsEndWithTheirObjects) {
  CMessageBus bus;
  int calls = 0;
  auto count = [&](MessageWParam, MessageLParam) { return MessageResult{++calls}; };
  CMessageSubscription kept;
  {
    auto temporary = bus.Subscribe(1, count);
    kept = bus.Subscribe(1, count);
    CMessageSubscription moved = std::move(temporary);
    EXPECT_FALSE(temporary.Active());
    EXPECT_TRUE(moved.Active());
    // Two handlers run: the first returns calls after its increment, which is 1, and the second
    // brings calls to 2.
    EXPECT_EQ(bus.Send(1, 0, 0), 1);
  }
  // The moved subscription ended with the block, so only kept runs, returning 3.
  EXPECT_EQ(bus.Send(1, 0, 0), 3) << "only the kept handler is left";
  kept.Reset();
  EXPECT_FALSE(kept.Active());
  EXPECT_EQ(bus.Send(1, 0, 0), 0);
  EXPECT_EQ(calls, 3);
}

TEST(MessageBus, HandlersMayUnsubscribeAndSubscribeWhileCalled) {
  CMessageBus bus;
  std::vector<std::string> calls;
  CMessageSubscription self, victim, added;
  self = bus.Subscribe(1, [&](MessageWParam, MessageLParam) {
    calls.push_back("self");
    self.Reset();    // itself, while running
    victim.Reset();  // a later handler of the same message
    added = bus.Subscribe(1, [&](MessageWParam, MessageLParam) {
      calls.push_back("added");
      return MessageResult{0};
    });
    return MessageResult{0};
  });
  victim = bus.Subscribe(1, [&](MessageWParam, MessageLParam) {
    calls.push_back("victim");
    return MessageResult{0};
  });
  // On the first send, self runs, ends itself and victim, and adds a handler that is not called
  // during this send. The second send reaches only the added handler.
  bus.Send(1, 0, 0);
  bus.Send(1, 0, 0);
  EXPECT_THAT(calls, ElementsAre("self", "added"));
}

TEST(MessageBus, PostDeliversOnTheHostAndIsDroppedWithTheBus) {
  CManualTimerHost host;
  std::vector<MessageLParam> received;
  CMessageSubscription subscription;
  {
    CMessageBus bus;
    subscription = bus.Subscribe(9, [&](MessageWParam, MessageLParam l) {
      received.push_back(l);
      return MessageResult{0};
    });
    bus.Post(host, 9, 0, 1);
    bus.Post(host, 9, 0, 2);
    // Post only queues delivery on the host; handlers run at RunPosted.
    EXPECT_TRUE(received.empty()) << "posting never calls handlers at once";
    host.RunPosted();
    EXPECT_THAT(received, ElementsAre(1, 2));
    bus.Post(host, 9, 0, 3);
  }
  // The third post was queued before the bus was destroyed, so it must be dropped rather than
  // delivered.
  host.RunPosted();
  EXPECT_THAT(received, ElementsAre(1, 2));
  // Resetting after the bus is gone must do nothing.
  subscription.Reset();  // the bus is gone; nothing to do
}

TEST(MessageBus, ConcurrentSubscribersAndSendersEachSeeTheirOwnMessages) {
  CMessageBus bus;
  constexpr int kThreads = 4;
  constexpr int kSends = 500;
  std::atomic<int> own[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread's handler counts only messages carrying its own index in w, so sends from
      // other threads leave its count alone.
      auto subscription = bus.Subscribe(5, [&, t](MessageWParam w, MessageLParam) {
        if (static_cast<int>(w) == t) ++own[t];
        return MessageResult{0};
      });
      // The thread's subscription is alive for all its own sends, so each count must reach exactly
      // kSends.
      for (int i = 0; i < kSends; ++i) bus.Send(5, static_cast<MessageWParam>(t), 0);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(own[t], kSends);
  EXPECT_EQ(bus.Send(5, 0, 0), 0);
}

}  // namespace
}  // namespace korvan
