#include "views/list_rows.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/gui_test.h"
#include "tests/framework/list_view_probe.h"

namespace ov::testing {
namespace {

// The traffic of download threads on a shown queue, for the tests below:
// twenty pages queued first (their ids returned), pictures added later,
// and fifteen items taken (kept in *taken) while the last three first
// pages move to the top.
std::vector<uint32_t> QueuePages(UrlList& queue) {
  for (int i = 0; i < 20; ++i) {
    const std::string path = "/w" + std::to_string(i) + ".html";
    queue.Add(path.c_str(), path.c_str() + 1, "example.org", static_cast<uint64_t>(i), 1);
  }
  std::vector<uint32_t> first;
  for (const QueueItem& item : queue.Snapshot()) first.push_back(item.id);
  return first;
}
void QueuePictures(UrlList& queue, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = "/t" + std::to_string(i) + ".png";
    queue.Add(path.c_str(), path.c_str() + 1, "example.org", static_cast<uint64_t>(1000 + i), 2);
  }
}
void TakeAndMoveUp(UrlList& queue, const std::vector<uint32_t>& first, std::vector<QueueItem*>* taken) {
  for (int i = 0; i < 15; ++i) taken->push_back(queue.TakeFirst());
  for (int i = 19; i >= 17; --i) queue.MoveToTop(first[static_cast<size_t>(i)]);
}

class ListRowsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(top.Open(500, 300));
    const RECT r{0, 0, 500, 300};
    ASSERT_TRUE(list.Create(&top, &r, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, WC_LISTVIEWA,
                            nullptr, reinterpret_cast<HMENU>(1)));
    const char* titles[] = {"Path", "Local file", "Size", nullptr};
    ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  }
  std::string Cell(int item, int sub) {
    char text[256];
    EXPECT_TRUE(list.GetItemText(text, item, sub, 255));
    return text;
  }
  int Image(int item) {
    LVITEMA it{};
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    list.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return it.iImage;
  }

  TestHost top;
  VListView list;
  ListRows rows{&list};
};

// A stored length past 4 GiB reads whole, not wrapped or negative.
TEST_F(ListRowsTest, ARowShowsASizePastFourGibibytes) {
  UrlList done;
  rows.Show(&done);
  done.Add("/big.iso", "big.iso", "example.org", 5ull << 30, kItemStored);
  done.Add("/half.iso", "half.iso", "example.org", 3ull << 30, kItemStored);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Cell(0, 2), "5368709120");
  EXPECT_EQ(Cell(1, 2), "3221225472");
  rows.Show(nullptr);
}

// The rows are keyed by the item's id; the selection is the view's and
// moves with its row; a list no longer shown has no selection.
TEST_F(ListRowsTest, TheSelectionIsTheViewsAndFollowsItsRow) {
  UrlList queue;
  rows.Show(&queue);
  queue.Add("/a", "a.htm", "h", 12, kItemForced | 1);
  queue.Add("/b", "b.htm", "h", 0, 0);
  queue.Add("/c", "c.htm", "h", 0, 0);
  EXPECT_EQ(Image(0), 1);
  const auto items = queue.Snapshot();
  EXPECT_EQ(rows.SelectedIndex(), -1);
  list.SelectRange(2, 2, true);
  EXPECT_EQ(rows.SelectedIndex(), 2);
  EXPECT_EQ(rows.IdAt(2), items[2].id);
  EXPECT_EQ(rows.IdAt(7), 0u);
  queue.MoveToTop(items[2].id);
  EXPECT_EQ(rows.SelectedIndex(), 0);  // the selection moved with its row
  rows.Show(nullptr);
  EXPECT_EQ(rows.SelectedIndex(), -1);
  EXPECT_EQ(list.GetItemCount(), 0);
}

// A row whose item has left the list (its removal not yet in the view, as
// when a download thread took it) gives no item, and moves nothing.
TEST_F(ListRowsTest, TheSelectedItemIsReadOnlyWhileTheListHoldsIt) {
  UrlList queue;
  rows.Show(&queue);
  queue.Add("/a", "a.htm", "h", 0, 0);
  queue.Add("/b", "b.htm", "h", 0, 0);
  QueueItem copy;
  EXPECT_FALSE(rows.SelectedItem(&copy));  // nothing selected
  list.SelectRange(1, 1, true);
  ASSERT_TRUE(rows.SelectedItem(&copy));
  EXPECT_STREQ(copy.path, "/b");
  QueueItem* b = queue.TakeById(copy.id, true);
  ASSERT_NE(b, nullptr);
  // The row again, as a lagging removal leaves it; its item is gone.
  list.AddRow("/b", "b.htm", "0", 0, static_cast<LPARAM>(b->id));
  list.SelectRange(1, 1, true);
  ASSERT_EQ(rows.IdAt(rows.SelectedIndex()), b->id);
  EXPECT_FALSE(rows.SelectedItem(&copy));
  queue.MoveUp(b->id);  // not in the list: nothing moves
  EXPECT_EQ(Cell(0, 0), "/a");
  ASSERT_EQ(queue.Count(), 1);
  delete b;
  rows.Show(nullptr);
}

// A URL list shows in the view: rows as it adds, moves and removes items,
// also when a download thread takes them.
TEST_F(ListRowsTest, AUrlListShowsInTheViewFromAnyThread) {
  UrlList queue;
  rows.Show(&queue);
  queue.Add("/index.html", "index.html", "example.org", 1234, 0x21);
  queue.Add("/logo.png", "logo.png", "example.org", 99, 0x02);
  queue.Add("/about.html", "about.html", "example.org", 7, 0x01);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(Cell(0, 0), "/index.html");
  EXPECT_EQ(Cell(0, 1), "index.html");
  EXPECT_EQ(Cell(0, 2), "1234");
  EXPECT_EQ(Image(0), 1);  // flags & 15
  EXPECT_EQ(Image(1), 2);

  list.SelectRange(2, 2, true);
  EXPECT_EQ(rows.SelectedIndex(), 2);
  QueueItem about;
  ASSERT_TRUE(rows.SelectedItem(&about));
  EXPECT_STREQ(about.path, "/about.html");
  EXPECT_EQ(rows.IdAt(5), 0u);
  queue.MoveToTop(about.id);
  EXPECT_EQ(Cell(0, 0), "/about.html");
  EXPECT_EQ(Cell(0, 2), "7");
  EXPECT_EQ(rows.SelectedIndex(), 0);  // the selection moved with it

  // Many rows; a download thread takes from the head while this thread
  // removes from the tail, both through the row queue.
  for (int i = 0; i < 100; ++i) {
    const std::string path = "/page" + std::to_string(i) + ".html";
    queue.Add(path.c_str(), path.c_str() + 1, "example.org", static_cast<uint32_t>(i), 1);
  }
  ASSERT_EQ(list.GetItemCount(), 103);
  std::vector<QueueItem> items = queue.Snapshot();
  std::atomic<bool> done{false};
  std::vector<QueueItem*> taken;
  std::thread worker([&] {
    while (QueueItem* item = queue.TakeFirst()) taken.push_back(item);
    done = true;
  });
  int removedHere = 0;
  for (size_t i = items.size(); i-- > 50;) {
    if (QueueItem* item = queue.TakeById(items[i].id, true)) {
      ++removedHere;
      delete item;
    }
    PumpMessages();
  }
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_EQ(static_cast<int>(taken.size()) + removedHere, 103);
  EXPECT_GT(removedHere, 0);
  EXPECT_FALSE(taken.empty());
  EXPECT_EQ(list.GetItemCount(), 0);
  for (QueueItem* item : taken) delete item;

  queue.Add("/again.html", "again.html", "example.org", 1, 1);
  queue.Clear();
  EXPECT_EQ(list.GetItemCount(), 0);
  queue.Add("/refill.html", "refill.html", "example.org", 5, 3);
  list.Send(LVM_DELETEALLITEMS);
  queue.RefillView();
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(Image(0), 3);
  rows.Show(nullptr);
}

// Download threads take and add items while the window's thread is busy
// elsewhere (here: waiting for them, without pumping): they never wait for
// the window, and the view then shows the list in the list's own order.
TEST_F(ListRowsTest, RowsOfOtherThreadsNeverWaitForTheWindowAndKeepTheListsOrder) {
  UrlList queue;
  rows.Show(&queue);
  const std::vector<uint32_t> first = QueuePages(queue);
  std::vector<QueueItem*> taken;
  auto adder = std::async(std::launch::async, [&] { QueuePictures(queue, 100); });
  auto taker = std::async(std::launch::async, [&] { TakeAndMoveUp(queue, first, &taken); });
  const auto deadline = std::chrono::seconds(20);
  const bool adderDone = adder.wait_for(deadline) == std::future_status::ready;
  const bool takerDone = taker.wait_for(deadline) == std::future_status::ready;
  EXPECT_TRUE(adderDone && takerDone) << "a thread waited for the window";
  if (!adderDone || !takerDone) PumpUntil([&] { return false; }, 1000);  // let them end
  adder.get();
  taker.get();

  const std::vector<QueueItem> items = queue.Snapshot();
  ASSERT_EQ(items.size(), 105u);
  EXPECT_STREQ(items[0].path, "/w17.html");
  EXPECT_STREQ(items[3].path, "/w15.html");
  ASSERT_EQ(list.GetItemCount(), 105);
  for (int row = 0; row < 105; ++row) {
    const QueueItem& item = items[static_cast<size_t>(row)];
    ASSERT_EQ(Cell(row, 0), item.path) << row;
    ASSERT_EQ(Cell(row, 1), item.localPath) << row;
    ASSERT_EQ(Cell(row, 2), std::to_string(item.size)) << row;
    ASSERT_EQ(Image(row), static_cast<int>(item.flags)) << row;
  }
  for (QueueItem* item : taken) delete item;
  rows.Show(nullptr);
}

// A queue command reads the selected row's index and then the item of that
// row: a removal that a download thread makes in between does not shift
// another row under the index.
TEST_F(ListRowsTest, TheRowOfAnIndexStaysTheRowTheIndexWasReadFor) {
  UrlList queue;
  rows.Show(&queue);
  for (int i = 0; i < 10; ++i)
    queue.Add(("/" + std::to_string(i) + ".html").c_str(), nullptr, "example.org", 0, 1);
  list.SelectRange(5, 5, true);
  const uint32_t selected = rows.IdAt(5);
  ASSERT_NE(selected, 0u);
  auto takeFirst = [&] { std::thread([&] { delete queue.TakeFirst(); }).join(); };

  takeFirst();
  const int index = rows.SelectedIndex();  // the removal before it counts
  EXPECT_EQ(index, 4);
  takeFirst();  // after the index was read
  EXPECT_EQ(rows.IdAt(index), selected);
  QueueItem copy;
  ASSERT_TRUE(rows.SelectedItem(&copy));
  EXPECT_STREQ(copy.path, "/5.html");
  EXPECT_EQ(list.GetItemCount(), 8);
  rows.Show(nullptr);
}

// A list of own rows next to one of the control's rows, made alike.
class OwnListRowsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(top.Open(520, 200));
    own.UseOwnRows();
    const RECT left{0, 0, 260, 200};
    const RECT right{260, 0, 520, 200};
    const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS;
    ASSERT_TRUE(plain.Create(&top, &left, style, WC_LISTVIEWA, nullptr, reinterpret_cast<HMENU>(1)));
    ASSERT_TRUE(own.Create(&top, &right, style, WC_LISTVIEWA, nullptr, reinterpret_cast<HMENU>(2)));
    const char* titles[] = {"Path", "Local file", "Size", nullptr};
    for (VListView* list : {&plain, &own}) ASSERT_TRUE(list->InsertColumns(titles, -1, -1, -1));
  }

  TestHost top;
  VListView plain;
  VListView own;
  ListRows rows{&own};
};

// Own rows fed by threads that add, take and move items while the
// window's thread waits: the rows follow the list's order, and show what
// the control's rows show.
TEST_F(OwnListRowsTest, RowsOfOtherThreadsFollowTheListAndLookAsTheControlsRows) {
  UrlList queue;
  rows.Show(&queue);
  const std::vector<uint32_t> first = QueuePages(queue);
  std::vector<QueueItem*> taken;
  std::thread adder([&] { QueuePictures(queue, 300); });
  std::thread taker([&] { TakeAndMoveUp(queue, first, &taken); });
  adder.join();
  taker.join();
  own.SelectRange(1, 1, true);  // a look: everything queued is run first

  const std::vector<QueueItem> items = queue.Snapshot();
  ASSERT_EQ(items.size(), 305u);
  ASSERT_EQ(own.GetItemCount(), 305);
  for (const QueueItem& item : items)
    plain.AddRow(item.path, item.localPath, std::to_string(item.size).c_str(), static_cast<int>(item.flags),
                 own.GetItemData(plain.GetItemCount()));
  plain.SelectRange(1, 1, true);
  EXPECT_EQ(RowsText(own), RowsText(plain));
  EXPECT_EQ(rows.SelectedIndex(), 1);
  EXPECT_EQ(rows.IdAt(1), first[18]);

  Sleep(kOutOfSightCatchUpMs + 50);
  own.CatchUpIfDue();
  SetFocus(top.hwnd());
  PumpMessages();
  EXPECT_TRUE(ClientPixels(own.hwnd()) == ClientPixels(plain.hwnd())) << "the lists look different";
  for (QueueItem* item : taken) delete item;
  rows.Show(nullptr);
}

}  // namespace
}  // namespace ov::testing
