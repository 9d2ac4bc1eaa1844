#include "framework/list_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/url_list.h"
#include "tests/framework/gui_test.h"

namespace ov::testing {
namespace {

// The traffic of download threads on a bound queue, for the tests below:
// twenty pages queued first (returned as they stand), pictures added later,
// and fifteen rows taken (kept in *taken: no address is reused) while the
// last three first pages move to the top.
std::vector<QueueItem*> QueuePages(UrlList& queue) {
  for (int i = 0; i < 20; ++i) {
    const std::string path = "/w" + std::to_string(i) + ".html";
    queue.Add(path.c_str(), path.c_str() + 1, "example.org", static_cast<uint64_t>(i), 1);
  }
  std::vector<QueueItem*> first;
  for (int i = 0; i < 20; ++i) first.push_back(queue.ItemAt(i));
  return first;
}
void QueuePictures(UrlList& queue, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = "/t" + std::to_string(i) + ".png";
    queue.Add(path.c_str(), path.c_str() + 1, "example.org", static_cast<uint64_t>(1000 + i), 2);
  }
}
void TakeAndMoveUp(UrlList& queue, const std::vector<QueueItem*>& first, std::vector<QueueItem*>* taken) {
  for (int i = 0; i < 15; ++i) taken->push_back(queue.TakeFirst());
  for (int i = 19; i >= 17; --i) queue.MoveToTop(first[static_cast<size_t>(i)]);
}

class ListViewTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(top.Open(500, 300));
    // Multiple selection, so that ranges can be seen.
    const RECT r{0, 0, 500, 300};
    ASSERT_TRUE(list.Create(&top, &r, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, WC_LISTVIEWA,
                            nullptr, reinterpret_cast<HMENU>(1)));
  }
  std::string Cell(int item, int sub) {
    char text[256];
    EXPECT_TRUE(list.GetItemText(text, item, sub, 255));
    return text;
  }
  bool Selected(int item) { return list.Send(LVM_GETITEMSTATE, item, LVIS_SELECTED) != 0; }
  int Image(int item) {
    LVITEMA it{};
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    list.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return it.iImage;
  }
  int Width(int column) { return static_cast<int>(list.Send(LVM_GETCOLUMNWIDTH, column)); }
  int TitleWidth(const char* title) {
    return static_cast<int>(list.Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title)));
  }

  TestHost top;
  VListView list;
};

TEST_F(ListViewTest, ColumnsGetTheirTitlesFormatsAndWidths) {
  EXPECT_TRUE(GetWindowLongA(list.hwnd(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  EXPECT_EQ(list.GetColumnCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Width(i), TitleWidth(titles[i]) + 15) << titles[i];
  char text[64];
  ASSERT_TRUE(list.GetColumnText(text, 1, 0));
  EXPECT_STREQ(text, "Local file");
  ASSERT_TRUE(list.GetColumnText(text, 1, 5));
  EXPECT_STREQ(text, "Local");
  EXPECT_FALSE(list.GetColumnText(text, 3, 0));

  // No title and width -1: 15 pixels.  A given format and index are kept.
  LVCOLUMNA untitled{};
  untitled.fmt = -1;
  untitled.cx = -1;
  EXPECT_EQ(list.InsertColumn(untitled, -1), 3);
  EXPECT_EQ(Width(3), 15);
  LVCOLUMNA right{};
  right.fmt = LVCFMT_RIGHT;
  right.cx = 70;
  right.pszText = const_cast<char*>("Bytes");
  EXPECT_EQ(list.InsertColumn(right, 0), 0);
  ASSERT_TRUE(list.GetColumnText(text, 0, 0));
  EXPECT_STREQ(text, "Bytes");
  LVCOLUMNA got{};
  got.mask = LVCF_FMT;
  list.Send(LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
  EXPECT_EQ(Width(0), 70);
  const char* more[] = {"A", "B", nullptr};
  ASSERT_TRUE(list.InsertColumns(more, -1, 1, 40));  // at 1 and 2
  ASSERT_TRUE(list.GetColumnText(text, 2, 0));
  EXPECT_STREQ(text, "B");
  ASSERT_TRUE(list.GetColumnText(text, 3, 0));
  EXPECT_STREQ(text, "Path");
  EXPECT_EQ(list.GetColumnCount(), 7);
}

TEST_F(ListViewTest, RowsCarryCellsImagesAndDataAndAreFoundAndDeletedByData) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  EXPECT_EQ(list.GetSelectedIndex(), -1);  // empty
  EXPECT_EQ(list.FindByData(11), -1);
  EXPECT_EQ(list.AddRow("/a.html", "a.html", "120", 2, 11), 0);
  EXPECT_EQ(list.AddRow("/b.html", nullptr, "7", 1, 22), 1);
  EXPECT_EQ(list.AddRow("/c.html", "c.html", nullptr, 0, 11), 2);  // the same data again
  EXPECT_EQ(Cell(0, 0), "/a.html");
  EXPECT_EQ(Cell(0, 1), "a.html");
  EXPECT_EQ(Cell(0, 2), "120");
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(Cell(2, 2), "");
  EXPECT_EQ(Image(0), 2);
  EXPECT_EQ(Image(1), 1);
  EXPECT_EQ(list.GetItemData(1), 22);
  EXPECT_EQ(list.GetItemData(3), -1);
  EXPECT_EQ(list.GetItemData(-1), -1);
  char text[8];
  EXPECT_FALSE(list.GetItemText(text, 3, 0, 7));

  EXPECT_EQ(list.FindByData(11), 0);  // the lowest
  EXPECT_EQ(list.FindByData(33), -1);
  list.DeleteByData(11);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Cell(0, 0), "/b.html");
  EXPECT_EQ(list.FindByData(11), 1);
  list.DeleteByData(33);  // none: nothing happens
  EXPECT_EQ(list.GetItemCount(), 2);

  // Text only when the record has one; -1 appends.
  LVITEMA noText{};
  noText.mask = LVIF_TEXT | LVIF_PARAM;
  noText.iItem = -1;
  noText.lParam = 44;
  EXPECT_EQ(list.InsertItem(noText), 2);
  EXPECT_EQ(list.GetItemData(2), 44);
}

TEST_F(ListViewTest, SelectRangeSelectsTheRangeOnlyAndWithSelectFalseClearsEverything) {
  for (int i = 0; i < 5; ++i) list.AddRow("row", nullptr, nullptr, 0, i);
  EXPECT_EQ(list.GetSelectedIndex(), -1);
  list.SelectRange(1, 3, true);
  EXPECT_EQ((std::vector<bool>{Selected(0), Selected(1), Selected(2), Selected(3), Selected(4)}),
            (std::vector<bool>{false, true, true, true, false}));
  EXPECT_EQ(list.GetSelectedIndex(), 1);
  list.SelectRange(4, 4, true);
  EXPECT_EQ(list.GetSelectedIndex(), 4);
  EXPECT_FALSE(Selected(1));
  list.SelectRange(0, 4, true);
  list.SelectRange(2, 2, false);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Selected(i)) << i;
  EXPECT_EQ(list.GetSelectedIndex(), -1);
}

TEST_F(ListViewTest, MovingARowKeepsItsCellsImageDataAndState) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  list.AddRow("/a", "a", "1", 1, 1);
  list.AddRow("/b", "b", "2", 2, 2);
  list.AddRow("/c", "c", "3", 3, 3);
  list.SelectRange(0, 0, true);
  list.MoveRow(1, -1);  // to the end
  EXPECT_EQ(Cell(0, 0), "/b");
  EXPECT_EQ(Cell(2, 0), "/a");
  EXPECT_EQ(Cell(2, 1), "a");
  EXPECT_EQ(Cell(2, 2), "1");
  EXPECT_EQ(Image(2), 1);
  EXPECT_EQ(list.GetItemData(2), 1);
  EXPECT_TRUE(Selected(2));
  EXPECT_EQ(list.GetSelectedIndex(), 2);
  list.MoveRow(1, 2);  // before the row of data 2
  EXPECT_EQ(Cell(0, 2), "1");
  EXPECT_EQ(Cell(1, 0), "/b");
  list.MoveRow(7, 1);  // no row has data 7: nothing moves
  list.MoveRow(3, 3);
  EXPECT_EQ(Cell(2, 0), "/c");
  EXPECT_EQ(list.GetItemCount(), 3);
}

// Rows added and deleted by several threads while the window's thread
// moves rows: every row keeps its own cells and image, and nothing is left
// of what was deleted.
TEST_F(ListViewTest, RowOperationsFromSeveralThreadsNeverMixRows) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  constexpr int kPerThread = 150;
  std::atomic<int> addersDone{0};
  std::atomic<bool> deleterDone{false};
  auto adder = [&](int base) {
    for (int i = 0; i < kPerThread; ++i) {
      const int data = base + i;
      const std::string d = std::to_string(data);
      list.AddRow(("/p" + d).c_str(), ("l" + d).c_str(), ("s" + d).c_str(), data % 4, data);
    }
    ++addersDone;
  };
  std::thread a(adder, 1000), b(adder, 2000);
  // Deletes every third row of both adders, waiting for each to appear.
  std::thread deleter([&] {
    for (int i = 0; i < kPerThread; i += 3) {
      for (int base : {1000, 2000}) {
        while (list.FindByData(base + i) < 0) std::this_thread::yield();
        list.DeleteByData(base + i);
      }
    }
    deleterDone = true;
  });
  int moves = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        const int count = list.GetItemCount();
        if (count > 2) {
          const LPARAM last = list.GetItemData(count - 1);
          const LPARAM first = list.GetItemData(0);
          if (last != -1 && first != -1) {
            list.MoveRow(last, first);  // the newest row to the top
            ++moves;
          }
        }
        return addersDone.load() == 2 && deleterDone.load();
      },
      60000));
  a.join();
  b.join();
  deleter.join();
  EXPECT_GT(moves, 0);
  const int count = list.GetItemCount();
  EXPECT_EQ(count, 2 * (kPerThread - (kPerThread + 2) / 3));
  for (int row = 0; row < count; ++row) {
    const LPARAM data = list.GetItemData(row);
    const std::string d = std::to_string(data);
    ASSERT_EQ(Cell(row, 0), "/p" + d) << row;
    ASSERT_EQ(Cell(row, 1), "l" + d) << row;
    ASSERT_EQ(Cell(row, 2), "s" + d) << row;
    ASSERT_EQ(Image(row), static_cast<int>(data % 4)) << row;
    ASSERT_NE((data % 1000) % 3, 0) << "a deleted row is still there: " << data;
  }
}

// A stored length past 4 GiB reads whole, not wrapped or negative.
TEST_F(ListViewTest, ABoundRowShowsASizePastFourGibibytes) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  UrlList done;
  done.BindView(list.boundView());
  done.Add("/big.iso", "big.iso", "example.org", 5ull << 30, 0x01);
  done.Add("/half.iso", "half.iso", "example.org", 3ull << 30, 0x01);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Cell(0, 2), "5368709120");
  EXPECT_EQ(Cell(1, 2), "3221225472");
  done.BindView(nullptr);
}

// A URL list mirrors itself into the view: rows as it adds, moves and
// removes items, also when a download thread takes them.
TEST_F(ListViewTest, AUrlListMirrorsItselfIntoTheViewFromAnyThread) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  UrlList queue;
  queue.BindView(list.boundView());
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
  EXPECT_EQ(queue.SelectedIndex(), 2);
  QueueItem* about = queue.ItemAt(2);
  ASSERT_NE(about, nullptr);
  EXPECT_STREQ(about->path, "/about.html");
  EXPECT_EQ(queue.ItemAt(5), nullptr);
  queue.MoveToTop(about);
  EXPECT_EQ(Cell(0, 0), "/about.html");
  EXPECT_EQ(Cell(0, 2), "7");
  EXPECT_EQ(queue.SelectedIndex(), 0);  // the selection moved with it

  // Many rows; a download thread takes from the head while this thread
  // removes from the tail, both through DeleteByData.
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
  queue.BindView(nullptr);
}

// Download threads take and add rows while the window's thread is busy
// elsewhere (here: waiting for them, without pumping): they never wait for
// the window, and the view then shows the list in the list's own order.
TEST_F(ListViewTest, BoundRowsOfOtherThreadsNeverWaitForTheWindowAndKeepTheListsOrder) {
  const char* titles[] = {"Path", "Local file", "Size", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  UrlList queue;
  queue.BindView(list.boundView());
  const std::vector<QueueItem*> first = QueuePages(queue);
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
  queue.BindView(nullptr);
}

// A queue command reads the selected row's index and then the item of that
// row: a removal that a download thread makes in between does not shift
// another row under the index.
TEST_F(ListViewTest, TheRowOfAnIndexStaysTheRowTheIndexWasReadFor) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  UrlList queue;
  queue.BindView(list.boundView());
  for (int i = 0; i < 10; ++i)
    queue.Add(("/" + std::to_string(i) + ".html").c_str(), nullptr, "example.org", 0, 1);
  list.SelectRange(5, 5, true);
  const QueueItem* selected = queue.ItemAt(5);
  ASSERT_NE(selected, nullptr);
  auto takeFirst = [&] { std::thread([&] { delete queue.TakeFirst(); }).join(); };

  takeFirst();
  const int index = queue.SelectedIndex();  // the removal before it counts
  EXPECT_EQ(index, 4);
  takeFirst();  // after the index was read
  EXPECT_EQ(queue.ItemAt(index), selected);
  QueueItem copy;
  ASSERT_TRUE(queue.SelectedItem(&copy));
  EXPECT_STREQ(copy.path, "/5.html");
  EXPECT_EQ(list.GetItemCount(), 8);
  queue.BindView(nullptr);
}

// The rows that bound operations change reach the screen a moment later,
// together: the list repaints at its catch-up.
TEST_F(ListViewTest, BoundChangesArePaintedAtTheCatchUp) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  PumpMessages();
  UrlList done;
  done.BindView(list.boundView());
  done.Add("/a.html", "a.html", "example.org", 1, 1);
  list.SelectRange(0, 0, true);
  RECT label{};
  label.left = LVIR_LABEL;
  ASSERT_TRUE(list.Send(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
  // Past the text, the selected row's background.
  const int x = label.right - 3;
  const int y = (label.top + label.bottom) / 2;
  const COLORREF empty = ClientPixel(list.hwnd(), x, label.bottom + 20);
  EXPECT_TRUE(PumpUntil([&] { return ClientPixel(list.hwnd(), x, y) != empty; }, 3000))
      << "the selected row was never painted";
  done.BindView(nullptr);
}

// While download threads report without pause the window's thread gets to
// its timers late: each report then lets the lists catch up whose time has
// come, and only those.
TEST_F(ListViewTest, ADueCatchUpRunsWithoutItsTimerAndNotBeforeItsTime) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  PumpMessages();
  UrlList done;
  done.BindView(list.boundView());
  auto painted = [&](int row) {
    // Past the text, the background of the row, selected or not.
    RECT label{};
    label.left = LVIR_LABEL;
    list.Send(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label));
    const COLORREF empty = ClientPixel(list.hwnd(), label.right - 3, label.bottom + 40);
    return ClientPixel(list.hwnd(), label.right - 3, (label.top + label.bottom) / 2) != empty;
  };
  // The program's hook sees each repaint begin and end, the row unpainted
  // before and painted after.
  struct Seen {
    std::function<bool()> painted;
    std::vector<std::pair<bool, bool>> calls;  // (painting, row 0 or 1 painted)
    int row = 0;
  } seen{[&] { return painted(seen.row); }, {}, 0};
  VListView::SetRepaintHook(
      [](bool painting, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->calls.emplace_back(painting, s->painted());
      },
      &seen);
  done.Add("/a.html", "a.html", "example.org", 1, 1);
  list.SelectRange(0, 0, true);
  EXPECT_TRUE(list.CatchUpIfDue());  // the first change after a quiet while: due at once
  EXPECT_TRUE(painted(0));
  EXPECT_EQ(seen.calls, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));

  seen.row = 1;
  done.Add("/b.html", "b.html", "example.org", 1, 1);
  list.SelectRange(1, 1, true);
  EXPECT_FALSE(list.CatchUpIfDue());  // just caught up: not yet
  EXPECT_FALSE(painted(1));
  EXPECT_EQ(seen.calls.size(), 2u);
  Sleep(kCatchUpMs + 50);
  EXPECT_TRUE(list.CatchUpIfDue());
  EXPECT_TRUE(painted(1));
  EXPECT_EQ(seen.calls.size(), 4u);
  VListView::SetRepaintHook(nullptr, nullptr);
  done.BindView(nullptr);
}

// Rows added below the last one in sight show only in the scroll bar: the
// list takes its time over them, and shows them all the same.
TEST_F(ListViewTest, RowsOutOfSightCatchUpLaterThanRowsInSight) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  UrlList done;
  done.BindView(list.boundView());
  for (int i = 0; i < 60; ++i)
    done.Add(("/" + std::to_string(i) + ".html").c_str(), nullptr, "example.org", 1, 1);
  Sleep(kCatchUpMs + 50);
  list.CatchUpIfDue();
  auto scrollMax = [&] {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    GetScrollInfo(list.hwnd(), SB_VERT, &info);
    return info.nMax;
  };
  const int before = scrollMax();
  ASSERT_GT(before, 0) << "the rows fill more than the list";

  for (int i = 60; i < 70; ++i)
    done.Add(("/" + std::to_string(i) + ".html").c_str(), nullptr, "example.org", 1, 1);
  Sleep(kCatchUpMs + 50);
  list.CatchUpIfDue();
  EXPECT_EQ(scrollMax(), before) << "rows out of sight came at the pace of rows in sight";
  Sleep(kOutOfSightCatchUpMs - kCatchUpMs);
  list.CatchUpIfDue();
  EXPECT_EQ(scrollMax(), before + 10);
  done.BindView(nullptr);
}

// ---- Own rows -------------------------------------------------------------

// The client area's pixels, row by row.
std::vector<COLORREF> ClientPixels(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HDC dc = GetDC(hwnd);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(hwnd, dc);
  return pixels;
}

// A list with rows of its own next to one with the control's rows, made
// alike: whatever is done to both, both answer and look the same.
class OwnRowsTest : public GuiTest {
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
    EXPECT_TRUE(GetWindowLongA(own.hwnd(), GWL_STYLE) & LVS_OWNERDATA);
    EXPECT_FALSE(GetWindowLongA(plain.hwnd(), GWL_STYLE) & LVS_OWNERDATA);
    const char* titles[] = {"Path", "Local file", "Size", nullptr};
    for (VListView* list : {&plain, &own}) ASSERT_TRUE(list->InsertColumns(titles, -1, -1, -1));
  }
  // Everything a caller can read of the rows, in one text.
  static std::string Rows(VListView& list) {
    std::string out = "count " + std::to_string(list.GetItemCount()) + " selected " +
                      std::to_string(list.GetSelectedIndex()) + "\n";
    for (int row = 0; row < list.GetItemCount(); ++row) {
      for (int sub = 0; sub < 3; ++sub) {
        char text[64];
        list.GetItemText(text, row, sub, 63);
        out += std::string(text) + "|";
      }
      char text[64] = {};
      LVITEMA it{};
      it.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_TEXT;
      it.iItem = row;
      it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      it.pszText = text;
      it.cchTextMax = sizeof(text);
      const bool got = list.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) != 0;
      const LPARAM data = list.GetItemData(row);
      out += std::to_string(got) + " " + text + " image " + std::to_string(it.iImage) + " data " +
             std::to_string(data) + " state " + std::to_string(it.state) + " found at " +
             std::to_string(list.FindByData(data)) + "\n";
    }
    return out;
  }

  TestHost top;
  VListView plain;
  VListView own;
};

TEST_F(OwnRowsTest, EveryRowCallAnswersAsWithTheControlsRows) {
  LVITEMA selectedRow{};
  selectedRow.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE | LVIF_IMAGE;
  selectedRow.iItem = 1;
  selectedRow.pszText = const_cast<char*>("/inserted");
  selectedRow.lParam = 60;
  selectedRow.iImage = 4;
  selectedRow.stateMask = selectedRow.state = LVIS_SELECTED | LVIS_FOCUSED;
  LVITEMA newImage{};
  newImage.mask = LVIF_IMAGE;
  newImage.iItem = 0;
  newImage.iImage = 9;
  LVITEMA newCell{};
  newCell.iSubItem = 2;
  newCell.pszText = const_cast<char*>("999");
  LVITEMA deselect{};
  deselect.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  struct Step {
    const char* what;
    std::function<void(VListView&)> run;
  } steps[] = {
      {"rows added",
       [](VListView& l) {
         l.AddRow("/a.html", "a.html", "120", 2, 10);
         l.AddRow("/b.html", nullptr, "7", 1, 20);
         l.AddRow("/c.html", "c.html", nullptr, 0, 30);
         l.AddRow("/d.html", "d.html", "4", 3, 40);
         l.AddRow("/e.html", "e.html", "5", 1, 50);
       }},
      {"a row found by a typed letter", [](VListView& l) { l.Send(WM_CHAR, 'd', 0); }},
      {"a range selected", [](VListView& l) { l.SelectRange(1, 2, true); }},
      {"the last row to the top", [](VListView& l) { l.MoveRow(50, 10); }},
      {"a selected row to the end", [](VListView& l) { l.MoveRow(20, -1); }},
      {"a row deleted above the selection", [](VListView& l) { l.DeleteByData(50); }},
      {"a selected row deleted", [](VListView& l) { l.DeleteByData(30); }},
      {"no such row deleted or moved",
       [](VListView& l) {
         l.DeleteByData(77);
         l.MoveRow(77, 10);
       }},
      {"a selected and focused row put in", [&](VListView& l) { EXPECT_EQ(l.InsertItem(selectedRow), 1); }},
      {"an image and a cell set",
       [&](VListView& l) {
         l.Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&newImage));
         l.Send(LVM_SETITEMTEXTA, 3, reinterpret_cast<LPARAM>(&newCell));
       }},
      {"the focused row moved down", [](VListView& l) { l.MoveRow(60, -1); }},
      {"a row deleted by its index", [](VListView& l) { l.Send(LVM_DELETEITEM, 0); }},
      {"the selection cleared",
       [&](VListView& l) {
         l.Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&deselect));
       }},
      {"rows added again", [](VListView& l) { l.AddRow("/f.html", "f.html", "6", 2, 70); }},
  };
  for (const Step& step : steps) {
    step.run(plain);
    step.run(own);
    ASSERT_EQ(Rows(own), Rows(plain)) << step.what;
  }
  EXPECT_EQ(own.GetItemCount(), 4);
  EXPECT_EQ(own.FindByData(77), -1);
  char text[8];
  EXPECT_FALSE(own.GetItemText(text, 4, 0, 7));
  EXPECT_EQ(own.GetItemData(4), -1);

  // Drawn alike, selection included.
  plain.SelectRange(2, 2, true);
  own.SelectRange(2, 2, true);
  SetFocus(top.hwnd());
  PumpMessages();
  EXPECT_TRUE(ClientPixels(own.hwnd()) == ClientPixels(plain.hwnd())) << "the lists look different";

  plain.DeleteAllRows();
  own.DeleteAllRows();
  EXPECT_EQ(Rows(own), Rows(plain));
  EXPECT_EQ(own.GetItemCount(), 0);
}

// The bound view of own rows, fed by threads that add, take and move rows
// while the window's thread waits: the rows follow the list's order, and
// show what the control's rows show.
TEST_F(OwnRowsTest, BoundRowsOfOtherThreadsFollowTheListAndLookAsTheControlsRows) {
  UrlList queue;
  queue.BindView(own.boundView());
  const std::vector<QueueItem*> first = QueuePages(queue);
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
  EXPECT_EQ(Rows(own), Rows(plain));
  EXPECT_EQ(queue.SelectedIndex(), 1);
  EXPECT_EQ(queue.ItemAt(1), first[18]);

  Sleep(kOutOfSightCatchUpMs + 50);
  own.CatchUpIfDue();
  SetFocus(top.hwnd());
  PumpMessages();
  EXPECT_TRUE(ClientPixels(own.hwnd()) == ClientPixels(plain.hwnd())) << "the lists look different";
  for (QueueItem* item : taken) delete item;
  queue.BindView(nullptr);
}

}  // namespace
}  // namespace ov::testing
