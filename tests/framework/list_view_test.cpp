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

#include "tests/framework/gui_test.h"
#include "tests/framework/list_view_probe.h"

namespace ov::testing {
namespace {

// A row added through the row queue, as the views add the rows of a list.
void AddChanged(VListView& list, const std::string& path, LPARAM data) {
  list.ChangeRows({VListView::RowChange::kAdd, path, path.substr(1), "1", 1, data});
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

// The rows that queued changes change reach the screen a moment later,
// together: the list repaints at its catch-up.
TEST_F(ListViewTest, QueuedChangesArePaintedAtTheCatchUp) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  PumpMessages();
  AddChanged(list, "/a.html", 1);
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
}

// While download threads report without pause the window's thread gets to
// its timers late: each report then lets the lists catch up whose time has
// come, and only those.
TEST_F(ListViewTest, ADueCatchUpRunsWithoutItsTimerAndNotBeforeItsTime) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  PumpMessages();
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
  AddChanged(list, "/a.html", 1);
  list.SelectRange(0, 0, true);
  EXPECT_TRUE(list.CatchUpIfDue());  // the first change after a quiet while: due at once
  EXPECT_TRUE(painted(0));
  EXPECT_EQ(seen.calls, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));

  seen.row = 1;
  AddChanged(list, "/b.html", 2);
  list.SelectRange(1, 1, true);
  EXPECT_FALSE(list.CatchUpIfDue());  // just caught up: not yet
  EXPECT_FALSE(painted(1));
  EXPECT_EQ(seen.calls.size(), 2u);
  Sleep(kCatchUpMs + 50);
  EXPECT_TRUE(list.CatchUpIfDue());
  EXPECT_TRUE(painted(1));
  EXPECT_EQ(seen.calls.size(), 4u);
  VListView::SetRepaintHook(nullptr, nullptr);
}

// Rows added below the last one in sight show only in the scroll bar: the
// list takes its time over them, and shows them all the same.
TEST_F(ListViewTest, RowsOutOfSightCatchUpLaterThanRowsInSight) {
  const char* titles[] = {"Path", nullptr};
  ASSERT_TRUE(list.InsertColumns(titles, -1, -1, -1));
  for (int i = 0; i < 60; ++i)
    AddChanged(list, "/" + std::to_string(i) + ".html", i + 1);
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
    AddChanged(list, "/" + std::to_string(i) + ".html", i + 1);
  Sleep(kCatchUpMs + 50);
  list.CatchUpIfDue();
  EXPECT_EQ(scrollMax(), before) << "rows out of sight came at the pace of rows in sight";
  Sleep(kOutOfSightCatchUpMs - kCatchUpMs);
  list.CatchUpIfDue();
  EXPECT_EQ(scrollMax(), before + 10);
}

// ---- Own rows -------------------------------------------------------------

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
  static std::string Rows(VListView& list) { return RowsText(list); }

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

}  // namespace
}  // namespace ov::testing
