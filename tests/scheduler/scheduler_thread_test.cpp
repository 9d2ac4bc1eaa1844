// The scheduler thread itself, with the machine's clock: what only the
// running thread shows.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "scheduler/scheduler.h"
#include "tests/scheduler/post_recorder.h"

namespace ov {
namespace {

using testing::PostRecorder;

// Generous bounds for "within moments" on a loaded machine.
constexpr uint32_t kMomentMs = 5000;

TEST(SchedulerThread, AnEntryDueNowIsPostedWithinMomentsOfAdding) {
  Scheduler scheduler;
  PostRecorder window;
  ASSERT_TRUE(scheduler.Start(&window));
  EXPECT_FALSE(scheduler.Start(&window));  // one thread only

  // The thread waits with no time limit on the empty list; adding wakes it.
  const uint32_t first =
      scheduler.AddEntry(SystemClock().LocalSystemTime(), ScheduleKind::Now, ScheduleReason::ScheduledStart);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(window.WaitForCount(1, kMomentMs));
  std::vector<PostRecorder::Posted> posts = window.Take();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].message, WM_SCHEDULE_DUE);
  EXPECT_EQ(posts[0].wParam, first);
  EXPECT_EQ(posts[0].lParam, static_cast<intptr_t>(ScheduleReason::ScheduledStart));
  EXPECT_TRUE(scheduler.Entries().empty());

  // An entry a little in the future is posted at its time, not before.
  SYSTEMTIME at;
  ASSERT_TRUE(
      FileTimeToSystemTime(U64ToFileTime(FileTimeToU64(SystemClock().NowLocal()) + 300 * 10'000ULL), &at));
  FILETIME atTime;  // to the millisecond, as the entry holds it
  ASSERT_TRUE(SystemTimeToFileTime(at, &atTime));
  const uint64_t dueAt = FileTimeToU64(atTime);
  const uint32_t second = scheduler.AddEntry(at, ScheduleKind::At, ScheduleReason::ConnectionTimeLimit);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(window.WaitForCount(1, kMomentMs));
  posts = window.Take();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].wParam, second);
  EXPECT_EQ(posts[0].lParam, static_cast<intptr_t>(ScheduleReason::ConnectionTimeLimit));
  EXPECT_GE(posts[0].localTime, dueAt);

  EXPECT_TRUE(scheduler.Stop(kMomentMs));
}

TEST(SchedulerThread, EndsPromptlyWhenStopped) {
  {
    // Waiting with no time limit on an empty list.
    Scheduler scheduler;
    PostRecorder window;
    ASSERT_TRUE(scheduler.Start(&window));
    SleepMs(20);
    EXPECT_TRUE(scheduler.Stop(kMomentMs));
  }
  {
    // Waiting the longest wait for an entry an hour away, which the
    // destructor frees.
    Scheduler scheduler;
    PostRecorder window;
    ASSERT_TRUE(scheduler.Start(&window));
    SYSTEMTIME later = SystemClock().LocalSystemTime();
    later.wHour = static_cast<uint16_t>((later.wHour + 1) % 24);
    ASSERT_NE(scheduler.AddEntry(later, ScheduleKind::Daily, ScheduleReason::ScheduledStart), 0u);
    SleepMs(20);
    EXPECT_TRUE(scheduler.Stop(kMomentMs));
    EXPECT_TRUE(window.Take().empty());
    EXPECT_EQ(scheduler.Entries().size(), 1u);
  }
}

// Entries added and removed from several threads while the scheduler thread
// walks the list: every add is counted once with an id of its own.
TEST(SchedulerThread, AddsFromSeveralThreadsWhileTheThreadWalks) {
  Scheduler scheduler;
  PostRecorder window;
  ASSERT_TRUE(scheduler.Start(&window));
  SYSTEMTIME later = SystemClock().LocalSystemTime();
  later.wHour = static_cast<uint16_t>((later.wHour + 2) % 24);

  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> adders;
  std::atomic<int> failedRemovals{0};
  for (int t = 0; t < kThreads; ++t) {
    adders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const uint32_t id = scheduler.AddEntry(later, ScheduleKind::Daily, ScheduleReason::ScheduledStart);
        ids[static_cast<size_t>(t)].push_back(id);
        // Every fifth is taken out again.
        if (i % 5 == 4 && !scheduler.RemoveEntry(id)) ++failedRemovals;
      }
    });
  }
  for (std::thread& t : adders) t.join();
  EXPECT_EQ(failedRemovals.load(), 0);

  std::set<uint32_t> unique;
  for (const auto& list : ids) {
    for (uint32_t id : list) {
      EXPECT_NE(id, 0u);
      unique.insert(id);
    }
  }
  EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(scheduler.Entries().size(), static_cast<size_t>(kThreads * kEach * 4 / 5));
  EXPECT_TRUE(scheduler.Stop(kMomentMs));
}

}  // namespace
}  // namespace ov
