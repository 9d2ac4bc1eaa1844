#include "engine/url_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

#include "common/text_helpers.h"
#include "engine/task.h"
#include "engine/worker_rules.h"
#include "platform/thread.h"
#include "tests/support/recording_view.h"

namespace ov {
namespace {

std::vector<std::string> LocalNames(UrlList& list) {
  std::vector<std::string> out;
  for (const QueueItem& q : list.Snapshot()) out.push_back(q.localPath);
  return out;
}

void AddNamed(UrlList& list, const std::vector<std::string>& names) {
  for (const std::string& n : names) list.Add(("/" + n).c_str(), n.c_str(), "h", 0, 0);
}

TEST(UrlList, AddTakeFirstAndTheEvent) {
  UrlList list;
  list.Add(nullptr, "x", "h", 1, 0);
  list.Add("", "x", "h", 1, 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.notEmpty()->IsSet());

  list.Add("/a", "a.htm", "h", 5, 3);
  list.Add("/b", nullptr, nullptr, 7, 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.TotalSize(), 12u);
  EXPECT_TRUE(list.notEmpty()->IsSet());

  std::unique_ptr<QueueItem> a(list.TakeFirst());
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->path, "/a");
  EXPECT_STREQ(a->localPath, "a.htm");
  EXPECT_EQ(a->flags, 3u);
  EXPECT_TRUE(list.notEmpty()->IsSet());  // one item left
  std::unique_ptr<QueueItem> b(list.TakeFirst());
  EXPECT_STREQ(b->host, "");
  EXPECT_FALSE(list.notEmpty()->IsSet());
  EXPECT_EQ(list.TakeFirst(), nullptr);
  EXPECT_NE(a->id, b->id);
}

TEST(UrlList, ClearKeepsTotalSize) {
  UrlList list;
  list.Add("/a", "", "", 100, 0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.TotalSize(), 100u);
  EXPECT_FALSE(list.notEmpty()->IsSet());
  list.Add("/b", "", "", 5, 0);
  EXPECT_EQ(list.TotalSize(), 105u);
  list.Add("/c", "", "", 5ull << 30, 0);  // sizes and the total pass 4 GiB
  EXPECT_EQ(list.TotalSize(), (5ull << 30) + 105);
  EXPECT_EQ(list.Snapshot().back().size, 5ull << 30);
}

TEST(UrlList, FindPathIgnoresCaseAndHostAndFollowsTheOrder) {
  UrlList list;
  list.Add("/Dir/A.htm", "", "one", 0, 0);
  list.Add("/b.htm", "", "two", 0, 0);
  list.Add("/dir/a.HTM", "", "three", 0, 0);
  EXPECT_EQ(list.FindPath("/dir/a.htm"), 0);
  EXPECT_EQ(list.FindPath("/B.HTM"), 1);
  EXPECT_EQ(list.FindPath("/c.htm"), -1);
  delete list.TakeFirst();
  EXPECT_EQ(list.FindPath("/dir/a.htm"), 1);  // the later duplicate
  EXPECT_EQ(list.FindPath("/b.htm"), 0);
  // Removal from the middle and moves keep the index right.
  list.Add("/d", "", "", 0, 0);
  const uint32_t id = list.Snapshot()[1].id;
  delete list.TakeById(id, true);
  EXPECT_EQ(list.FindPath("/d"), 1);
  EXPECT_EQ(list.FindPath("/dir/a.htm"), -1);
}

// The link handler asks whether a list holds a path (ContainsPath) and
// whether the queue knows it (Knows: queued or taken for work); both ignore
// case and follow the items out of the list.
TEST(UrlList, ContainsPathAndKnowsIgnoreCaseAndFollowTheItems) {
  UrlList list;
  list.Add("/Dir/A.htm", "", "", 0, 0);
  list.Add("/dir/a.HTM", "", "", 0, 0);
  list.Add("/b.htm?X=1", "", "", 0, 0);
  EXPECT_TRUE(list.ContainsPath("/dir/a.htm"));
  EXPECT_TRUE(list.ContainsPath("/B.HTM?x=1"));
  EXPECT_FALSE(list.ContainsPath("/b.htm"));
  EXPECT_FALSE(list.ContainsPath("/dir/a.htm "));
  QueueItem* first = list.TakeForWork();
  EXPECT_TRUE(list.ContainsPath("/DIR/A.HTM"));  // its duplicate is still listed
  EXPECT_TRUE(list.Knows("/dir/a.htm"));
  QueueItem* second = list.TakeForWork();
  EXPECT_FALSE(list.ContainsPath("/dir/a.htm"));
  EXPECT_TRUE(list.Knows("/DIR/a.htm"));  // in flight twice
  list.FinishWork("/dir/A.HTM");
  EXPECT_TRUE(list.Knows("/dir/a.htm"));
  list.FinishWork("/dir/a.htm");
  EXPECT_FALSE(list.Knows("/dir/a.htm"));
  EXPECT_TRUE(list.Knows("/b.htm?x=1"));
  delete first;
  delete second;
}

// AddNew lists a path only when no item has it, ignoring case; a path
// too long for an item is never found, so it is listed each time, cut.
TEST(UrlList, AddNewListsAPathOnce) {
  UrlList list;
  EXPECT_FALSE(list.AddNew(nullptr, "x", "h", 0, 0));
  EXPECT_FALSE(list.AddNew("", "x", "h", 0, 0));
  EXPECT_TRUE(list.AddNew("/Dir/A.htm", "a.htm", "h", 5, 1, UrlScheme::Https, 8443, FilterReason::None));
  EXPECT_FALSE(list.AddNew("/dir/a.HTM", "other.htm", "h", 7, 0));
  EXPECT_TRUE(list.AddNew("/b.htm", "b.htm", "h", 2, 0));
  const std::string longPath = "/" + std::string(300, 'q');
  EXPECT_TRUE(list.AddNew(longPath.c_str(), "", "h", 0, 0));
  EXPECT_TRUE(list.AddNew(longPath.c_str(), "", "h", 0, 0));
  const std::vector<QueueItem> items = list.Snapshot();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(items[0].localPath, "a.htm");
  EXPECT_EQ(items[0].size, 5u);
  EXPECT_EQ(items[0].scheme, UrlScheme::Https);
  EXPECT_EQ(items[0].port, 8443);
  EXPECT_EQ(std::string(items[2].path), longPath.substr(0, sizeof items[2].path - 1));
  EXPECT_EQ(list.TotalSize(), 7u);
  EXPECT_TRUE(list.ContainsPath(items[2].path));  // the cut path is indexed as listed
  delete list.TakeFirst();
  EXPECT_TRUE(list.AddNew("/DIR/a.htm", "again.htm", "h", 0, 0));
  EXPECT_EQ(list.FindPath("/dir/A.htm"), 3);
}

// The index against the list itself: items added (some twice, in other
// case), taken from the front and from anywhere, while the index grows;
// FindPath and ContainsPath always answer as a walk of the list does.
TEST(UrlList, TheIndexFollowsAddsAndRemovalsAsTheListGrows) {
  UrlList list;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  auto pathOf = [](uint32_t n, bool upper) {
    std::string path = "/d" + std::to_string(n % 7) + "/page" + std::to_string(n) + ".htm";
    if (upper)
      for (char& c : path) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return path;
  };
  for (int step = 0; step < 6000; ++step) {
    const uint32_t op = next(10);
    if (op < 6) {
      list.Add(pathOf(next(1500), next(2) == 0).c_str(), "", "", 0, 0);
    } else if (op < 8) {
      delete list.TakeFirst();
    } else {
      const std::vector<QueueItem> items = list.Snapshot();
      if (!items.empty()) delete list.TakeById(items[next(static_cast<uint32_t>(items.size()))].id, true);
    }
    if (step % 97 != 0) continue;
    const std::vector<QueueItem> items = list.Snapshot();
    for (uint32_t n = 0; n < 1500; n += 37) {
      const std::string asked = pathOf(n, n % 2 == 0);
      int expected = -1;
      for (size_t i = 0; i < items.size() && expected < 0; ++i)
        if (EqualsNoCase(items[i].path, asked)) expected = static_cast<int>(i);
      ASSERT_EQ(list.FindPath(asked), expected) << "step " << step << " " << asked;
      ASSERT_EQ(list.ContainsPath(asked), expected >= 0) << "step " << step << " " << asked;
    }
  }
}

TEST(UrlList, TakeByIdCopiesOrRemoves) {
  UrlList list;
  list.Add("/a", "", "", 0, 0);
  list.Add("/b", "", "", 0, 0);
  const uint32_t id = list.Snapshot()[1].id;
  std::unique_ptr<QueueItem> copy(list.TakeById(id, false));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->id, id);
  copy.reset();
  EXPECT_EQ(list.Count(), 2);
  std::unique_ptr<QueueItem> taken(list.TakeById(id, true));
  EXPECT_STREQ(taken->path, "/b");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.TakeById(id, true), nullptr);
}

TEST(UrlList, PromoteAndDemoteByExtension) {
  struct Case {
    std::vector<std::string> before;
    const char* words;
    bool promote;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"1.htm", "2.gif", "3.gif", "4.htm", "5.gif"}, "gif", true, {"2.gif", "3.gif", "5.gif", "1.htm", "4.htm"}},
      {{"1.htm", "2.gif", "3.gif", "4.htm", "5.gif"}, "htm,gif", true, {"2.gif", "3.gif", "5.gif", "1.htm", "4.htm"}},
      {{"1.gif", "2.htm", "3.jpg", "4.htm"}, "htm;jpg", true, {"3.jpg", "2.htm", "4.htm", "1.gif"}},
      {{"1.zip", "2.htm", "3.zip", "4.htm"}, "zip", false, {"2.htm", "4.htm", "1.zip", "3.zip"}},
      {{"1.zip", "2.exe", "3.zip", "4.htm"}, "zip exe", false, {"4.htm", "1.zip", "3.zip", "2.exe"}},
      {{"a.GIF", "b.htm"}, "gif", false, {"b.htm", "a.GIF"}},
  };
  for (const Case& c : cases) {
    UrlList list;
    AddNamed(list, c.before);
    if (c.promote) {
      list.PromoteExtensions(c.words);
    } else {
      list.DemoteExtensions(c.words);
    }
    EXPECT_EQ(LocalNames(list), c.after) << c.words;
    // The index follows the new order.
    EXPECT_EQ(list.FindPath("/" + c.after[0]), 0);
  }
}

// The observer hears every change keyed by the item's id, in the list's
// order; what it shows of the rows (images, selection) is its own.
TEST(UrlList, ViewRowsFollowTheList) {
  testing::RecordingView view;
  UrlList list;
  list.BindView(&view);
  list.Add("/a", "a.htm", "h", 12, kItemForced | 1);
  list.Add("/b", "b.htm", "h", 0, 0);
  list.Add("/c", "c.htm", "h", 0, 0);
  auto rows = view.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].localPath, "a.htm");
  EXPECT_EQ(rows[0].size, 12u);
  EXPECT_EQ(rows[0].flags, kItemForced | 1u);

  const auto items = list.Snapshot();
  EXPECT_EQ(rows[2].id, items[2].id);
  const uint32_t c = items[2].id;
  list.MoveToTop(c);
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/c", "/a", "/b"}));
  list.MoveUp(c);      // already first
  const uint32_t b = items[1].id;
  list.MoveDown(b);    // already last
  list.MoveUp(NewQueueItemId());  // no item of the list has it
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/c", "/a", "/b"}));
  list.MoveUp(b);
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/c", "/b", "/a"}));
  EXPECT_EQ(LocalNames(list), (std::vector<std::string>{"c.htm", "b.htm", "a.htm"}));

  delete list.TakeFirst();
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/b", "/a"}));
  list.Clear();
  EXPECT_TRUE(view.Rows().empty());
  list.Add("/x", "", "", 0, 0);
  list.Add("/y", "", "", 0, 0);
  list.RefillView();
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/x", "/y"}));
  list.BindView(nullptr);
  list.Add("/z", "", "", 0, 0);  // unbound: told nothing
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/x", "/y"}));
}

// A view reads an item back by its id: while the list holds it a copy,
// afterwards nothing, and a move of an item gone moves nothing.
TEST(UrlList, AnItemIsReadByIdOnlyWhileTheListHoldsIt) {
  UrlList list;
  list.Add("/a", "a.htm", "h", 0, 0);
  list.Add("/b", "b.htm", "h", 0, 0);
  const uint32_t id = list.Snapshot()[1].id;
  QueueItem copy;
  EXPECT_FALSE(list.CopyById(0, &copy));  // no item has id 0
  ASSERT_TRUE(list.CopyById(id, &copy));
  EXPECT_STREQ(copy.path, "/b");
  QueueItem* b = list.TakeById(copy.id, true);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(list.CopyById(id, &copy));
  list.MoveUp(b->id);  // not in the list: nothing moves
  EXPECT_EQ(LocalNames(list), (std::vector<std::string>{"a.htm"}));
  delete b;
}

TEST(WaitForWork, OneItemReleasesOneOfFourWaitingThreads) {
  Task task;
  std::atomic<int> got{0}, gaveUp{0};
  std::vector<std::unique_ptr<TaskWorker>> workers;
  for (int i = 0; i < 3; ++i) workers.push_back(std::make_unique<TaskWorker>(&task));
  std::vector<TaskWorker*> all = {&task};
  for (auto& w : workers) all.push_back(w.get());

  std::vector<std::thread> threads;
  for (TaskWorker* w : all)
    threads.emplace_back([w, &got, &gaveUp] {
      if (w->WaitForWork(1500) == 1) {
        std::unique_ptr<QueueItem> item(w->fileQueue->TakeFirst());
        if (item) ++got;
      } else {
        ++gaveUp;
      }
    });
  SleepMs(100);
  task.fileQueue->Add("/one", "", "", 0, 0);
  for (auto& t : threads) t.join();
  EXPECT_EQ(got.load(), 1);
  EXPECT_EQ(gaveUp.load(), 3);  // the others waited the whole time-out
}

TEST(WaitForWork, TakingPassesTheWakeUpOnWhenItemsRemain) {
  Task task;
  TaskWorker second(&task);
  std::atomic<int> got{0};
  auto body = [&got](TaskWorker* w) {
    if (w->WaitForWork(2000) == 1) {
      std::unique_ptr<QueueItem> item(w->fileQueue->TakeFirst());
      if (item) ++got;
    }
  };
  // Both items are there before anyone waits: the event holds one wake-up,
  // and the first thread's TakeFirst sets it again for the second.
  task.fileQueue->Add("/1", "", "", 0, 0);
  task.fileQueue->Add("/2", "", "", 0, 0);
  std::thread t1(body, &task);
  t1.join();
  std::thread t2(body, &second);
  t2.join();
  EXPECT_EQ(got.load(), 2);
}

TEST(WaitForWork, AnItemAddedWhileTheWokenThreadHasNotTakenYetWakesTheNext) {
  Task task;
  TaskWorker second(&task);
  task.fileQueue->Add("/1", "", "", 0, 0);
  ASSERT_EQ(task.WaitForWork(1000), 1);  // this thread holds the wake-up
  task.fileQueue->Add("/2", "", "", 0, 0);
  delete task.fileQueue->TakeForWork();
  std::atomic<int> got{0};
  std::thread t([&] {
    if (second.WaitForWork(2000) == 1) {
      std::unique_ptr<QueueItem> item(second.fileQueue->TakeForWork());
      if (item && std::string_view(item->path) == "/2") ++got;
    }
  });
  t.join();
  EXPECT_EQ(got.load(), 1);
  // Both finished: the run has drained, and a new item undoes that.
  task.fileQueue->FinishWork("/1");
  task.fileQueue->FinishWork("/2");
  EXPECT_TRUE(task.fileQueue->drained()->IsSet());
  task.fileQueue->Add("/3", "", "", 0, 0);
  EXPECT_FALSE(task.fileQueue->drained()->IsSet());
}

TEST(WaitForWork, StopOrEndEventGivesZeroEvenWithItems) {
  Task task;
  TaskWorker extra(&task);
  task.fileQueue->Add("/a", "", "", 0, 0);
  extra.endEvent->Set();
  EXPECT_EQ(extra.WaitForWork(1000), 0);
  EXPECT_EQ(task.WaitForWork(1000), 1);
  task.fileQueue->SignalStop();
  EXPECT_EQ(task.WaitForWork(1000), 0);
  task.fileQueue->ResetForRun();
  EXPECT_EQ(task.WaitForWork(1000), 1);
  delete task.fileQueue->TakeFirst();
  EXPECT_EQ(task.WaitForWork(30), 0);  // time-out
}

}  // namespace
}  // namespace ov

namespace ov {
namespace {

TEST(UrlList, TheMirrorSizeLimitHoldsPastFourGibibytes) {
  // As a thread meets the limit: admitted by the bytes kept so far, then
  // held to it with the length the probe announced, then settled as kept.
  const uint64_t mb = 1u << 20;
  const struct {
    int32_t limitMb;
    uint64_t keptSoFar, nextSize;
    bool nextRefused, afterRefused;  // the next file; the one after it
  } cases[] = {
      {4096, 4096 * mb - 1, 5ull << 30, false, true},
      {4096, 4096 * mb, 1, true, true},
      {6000, 3000 * mb, 2000 * mb, false, false},  // 5000 MB kept: under the limit
      {6000, 3000 * mb, 3000 * mb, false, true},   // 6000 MB kept: full
      {6000, 5000 * mb, 5ull << 30, false, true},
      {1, 0, (1ull << 32) + 1, false, true},       // not read as 1 byte
      {INT32_MAX, 5ull << 30, 5ull << 30, false, false},
  };
  for (const auto& c : cases) {
    TaskSettings s;
    s.maxMirrorSizeMb = c.limitMb;
    const uint64_t maxBytes = static_cast<uint64_t>(c.limitMb) << 20;
    UrlList list;
    auto next = [&](uint64_t size) {
      UrlList::LimitHold hold;
      const FilterReason refused = list.AdmitToLimits(
          [&](int files, uint64_t bytes) { return RefusedBeforeProbe(s, {"f.zip", 0, files, bytes}); }, &hold);
      if (refused != FilterReason::None) return true;
      if (!list.HoldBytes(maxBytes, size, &hold)) return true;
      list.Settle(&hold, true, size);
      return false;
    };
    ASSERT_FALSE(next(c.keptSoFar));
    EXPECT_EQ(next(c.nextSize), c.nextRefused) << c.limitMb << " MB, " << c.keptSoFar;
    EXPECT_EQ(next(1), c.afterRefused) << c.limitMb << " MB, " << c.keptSoFar << " + " << c.nextSize;
  }
}

TEST(UrlList, RunDrainsOnlyWhenEmptyAndNothingInFlight) {
  Task task;
  UrlList& q = *task.fileQueue;
  q.Add("/start", "", "", 0, 0);
  q.ResetForRun();
  std::unique_ptr<QueueItem> start(q.TakeForWork());
  EXPECT_EQ(q.InFlight(), 1);
  // In no list while in flight, but known: a link to it is not queued again.
  EXPECT_EQ(q.FindPath("/START"), -1);
  EXPECT_TRUE(q.Knows("/START"));
  // The queue is empty but the page is still in flight: a waiting thread
  // keeps waiting (here: times out).
  EXPECT_FALSE(q.drained()->IsSet());
  EXPECT_EQ(task.WaitForWork(30), 0);
  // Handling its report queues a link, then ends the flight.
  q.Add("/link", "", "", 0, 0);
  q.FinishWork("/start");
  EXPECT_FALSE(q.Knows("/start"));
  EXPECT_FALSE(q.drained()->IsSet());
  std::unique_ptr<QueueItem> link(q.TakeForWork());
  q.FinishWork("/link");
  EXPECT_TRUE(q.drained()->IsSet());
  // Every waiting thread is released at once, long before its time-out.
  std::vector<std::thread> waiters;
  std::atomic<int> zero{0};
  TaskWorker extra(&task);
  for (TaskWorker* w : {static_cast<TaskWorker*>(&task), &extra})
    waiters.emplace_back([w, &zero] {
      if (w->WaitForWork(60000) == 0) ++zero;
    });
  for (auto& t : waiters) t.join();
  EXPECT_EQ(zero.load(), 2);
  // A new item (the refresh command) undoes it; a new run resets it.
  q.Add("/again", "", "", 0, 0);
  EXPECT_FALSE(q.drained()->IsSet());
  EXPECT_EQ(task.WaitForWork(1000), 1);
}

// An item taken for work and given back is the queue's first again, with
// its row on top, no longer in flight, and wakes a waiting thread.
TEST(UrlList, AnItemGivenBackLeadsTheQueueAgain) {
  Task task;
  UrlList& q = *task.fileQueue;
  testing::RecordingView view;
  q.BindView(&view);
  AddNamed(q, {"a", "b", "c"});
  q.ResetForRun();
  std::unique_ptr<QueueItem> a(q.TakeForWork());
  QueueItem* b = q.TakeForWork();
  ASSERT_EQ(q.InFlight(), 2);
  q.PutBack(b);
  EXPECT_EQ(q.InFlight(), 1);
  EXPECT_EQ(LocalNames(q), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(view.Paths(), (std::vector<std::string>{"/b", "/c"}));
  EXPECT_EQ(q.FindPath("/B"), 0);
  q.FinishWork("/a");
  EXPECT_FALSE(q.drained()->IsSet());
  EXPECT_EQ(task.WaitForWork(1000), 1);
  std::unique_ptr<QueueItem> first(q.TakeForWork());
  EXPECT_STREQ(first->path, "/b");
}

}  // namespace
}  // namespace ov
