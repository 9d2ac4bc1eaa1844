#include "platform/message_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace ov {
namespace {

// Records what it handled and on which turn; answers lParam + 1.
class CountingHandler : public MessageHandler {
 public:
  intptr_t HandleMessage(uint32_t message, uintptr_t, intptr_t lParam) override {
    std::lock_guard<std::mutex> g(lock);
    handled.push_back({message, lParam});
    return lParam + 1;
  }
  std::mutex lock;
  std::vector<std::pair<uint32_t, intptr_t>> handled;
};

TEST(MessagePump, SendToIdleReceiverIsHandledAtOnceWithItsAnswer) {
  CountingHandler h;
  MessagePump pump(&h);
  intptr_t answer = 0;
  EXPECT_EQ(pump.Send(10, 0, 41, 1000, &answer), SendStatus::Delivered);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(pump.Pending(), 0);
}

TEST(MessagePump, PostsAreHandledByTheReceiverThreadInOrder) {
  CountingHandler h;
  MessagePump pump(&h);
  std::thread receiver([&] { pump.Run(); });
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(pump.Post(20, 0, i));
  while (pump.Pending() > 0) SleepMs(1);
  pump.Quit();
  receiver.join();
  ASSERT_EQ(h.handled.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h.handled[static_cast<size_t>(i)].second, i);
  EXPECT_FALSE(pump.Post(20, 0, 9));
  EXPECT_EQ(pump.Send(20, 0, 9, 10, nullptr), SendStatus::Failed);
}

// A handler that blocks on its first message until released.
class BlockingHandler : public MessageHandler {
 public:
  intptr_t HandleMessage(uint32_t message, uintptr_t, intptr_t lParam) override {
    if (message == 1) {
      entered.Set();
      release.Wait(kWaitInfinite);
    }
    std::lock_guard<std::mutex> g(lock);
    order.push_back(lParam);
    return 1;
  }
  Event entered{EventReset::Manual}, release{EventReset::Manual};
  std::mutex lock;
  std::vector<intptr_t> order;
};

TEST(MessagePump, TimedOutSendIsQueuedAndHandledLaterNeverDropped) {
  BlockingHandler h;
  MessagePump pump(&h);
  std::thread busy([&] { pump.Send(1, 0, 100, 10000, nullptr); });
  ASSERT_TRUE(h.entered.Wait(5000));
  EXPECT_EQ(pump.Send(2, 0, 200, 50, nullptr), SendStatus::TimedOut);
  EXPECT_EQ(pump.Send(2, 0, 300, 50, nullptr), SendStatus::TimedOut);
  EXPECT_EQ(pump.Pending(), 2);
  h.release.Set();
  busy.join();
  // A later send is handled after what was queued before it.
  EXPECT_EQ(pump.Send(2, 0, 400, 1000, nullptr), SendStatus::Delivered);
  EXPECT_EQ(h.order, (std::vector<intptr_t>{100, 200, 300, 400}));
}

TEST(MessagePump, WakeEndsTheWaitOfPumpForWithNothingQueued) {
  CountingHandler h;
  MessagePump pump(&h);
  // Whether the wake comes before the wait begins or during it, the wait
  // ends: without it this pump would wait ten minutes.
  std::thread waker([&] { pump.Wake(); });
  EXPECT_EQ(pump.PumpFor(600000), 0);
  waker.join();
  pump.Wake();
  EXPECT_EQ(pump.PumpFor(600000), 0);
}

TEST(MessagePump, HandlerMaySendToItsOwnReceiver) {
  struct Reentrant : MessageHandler {
    MessagePump* pump = nullptr;
    intptr_t HandleMessage(uint32_t message, uintptr_t, intptr_t) override {
      if (message == 1) {
        intptr_t inner = 0;
        pump->Send(2, 0, 0, 100, &inner);
        return inner + 1;
      }
      return 10;
    }
  } h;
  MessagePump pump(&h);
  h.pump = &pump;
  intptr_t answer = 0;
  EXPECT_EQ(pump.Send(1, 0, 0, 100, &answer), SendStatus::Delivered);
  EXPECT_EQ(answer, 11);
}

TEST(MessagePump, OneMessageAtATimeUnderManySenders) {
  struct Exclusive : MessageHandler {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int total = 0;  // only touched inside a message
    intptr_t HandleMessage(uint32_t, uintptr_t, intptr_t) override {
      if (inside.fetch_add(1) != 0) ++overlaps;
      ++total;
      inside.fetch_sub(1);
      return 1;
    }
  } h;
  MessagePump pump(&h);
  std::thread receiver([&] { pump.Run(); });
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) pump.Send(5, 0, 0, 5000, nullptr);
    });
  for (auto& s : senders) s.join();
  pump.Quit();
  receiver.join();
  auto hold = pump.Lock();
  EXPECT_EQ(h.total, 8000);
  EXPECT_EQ(h.overlaps.load(), 0);
}

}  // namespace
}  // namespace ov
