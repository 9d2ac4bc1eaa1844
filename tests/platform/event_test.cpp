#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace ov {
namespace {

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event e(EventReset::Auto);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (e.Wait(3000)) ++released;
    });
  SleepMs(100);
  e.Set();
  SleepMs(200);
  EXPECT_EQ(released.load(), 1);
  e.Set();
  e.Set();
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_FALSE(e.IsSet());
}

TEST(Event, ManualResetStaysSetAndReleasesAll) {
  Event e(EventReset::Manual);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (e.Wait(3000)) ++released;
    });
  SleepMs(50);
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_TRUE(e.Wait(0));
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
}

TEST(Event, WaitForAnyGivesLowestSetIndexAndTimesOut) {
  Event a(EventReset::Auto), b(EventReset::Manual), c(EventReset::Manual);
  Event* all[] = {&a, &b, &c};
  EXPECT_EQ(WaitForAny(all, 3, 20), kWaitTimeout);
  c.Set();
  b.Set();
  EXPECT_EQ(WaitForAny(all, 3, 0), 1);
  a.Set();
  EXPECT_EQ(WaitForAny(all, 3, 0), 0);  // consumes a
  EXPECT_FALSE(a.IsSet());
  EXPECT_TRUE(b.IsSet());
}

TEST(Event, WaitForAnyIsReleasedByALaterSet) {
  Event a(EventReset::Auto), stop(EventReset::Manual);
  Event* both[] = {&a, &stop};
  std::thread setter([&] {
    SleepMs(50);
    stop.Set();
  });
  EXPECT_EQ(WaitForAny(both, 2, 5000), 1);
  setter.join();
}

TEST(Thread, RunsWithUniqueIdsAndKeepsItsPriorityIndex) {
  Thread t1, t2;
  std::atomic<uint32_t> seen1{0}, seen2{0};
  ASSERT_TRUE(t1.Start([&] { seen1 = CurrentThreadId(); }, 1));
  ASSERT_TRUE(t2.Start([&] { seen2 = CurrentThreadId(); }, 3));
  EXPECT_TRUE(t1.Join());
  EXPECT_TRUE(t2.Join());
  EXPECT_NE(t1.Id(), 0u);
  EXPECT_NE(t1.Id(), t2.Id());
  EXPECT_EQ(seen1.load(), t1.Id());
  EXPECT_EQ(seen2.load(), t2.Id());
  EXPECT_EQ(t1.Priority(), 1);
  EXPECT_FALSE(t1.Running());
}

}  // namespace
}  // namespace ov
