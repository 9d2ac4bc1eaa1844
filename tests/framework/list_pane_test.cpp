/*
 * Checks the list pane and its toolbar variant inside a parent window that records what reaches
 * it. The fixture nests three levels: a visible top window, the recording host, and the pane that
 * a test places in it. Resizing a pane triggers its layout, so the tests move it and then compare
 * child rectangles and column widths. Notifications and commands are followed from the control
 * through the pane to the host, with sent messages and, for one click, real mouse input.
 */
#include "framework/list_pane.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/frame.h"
#include "tests/framework/gui_test.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

// The parent of a pane: records the notifications and commands it gets.
class PaneHost : public VWindow {
 public:
  PaneHost() : VWindow(kKindChild) {}
  // The answer goes back through the pane to whoever sent the notification, so a test can see the
  // round trip.
  LRESULT OnNotify(int id, NMHDR* nmhdr) override {
    notified.push_back({id, static_cast<int>(nmhdr->code)});
    return answer;
  }
  LRESULT OnCommand(int, int id, HWND) override {
    commands.push_back(id);
    return 0;
  }
  LRESULT answer = 0;  // 0 lets a list change its items
  std::vector<std::pair<int, int>> notified;
  std::vector<int> commands;
};

class CommandPane : public VToolListPane {
 public:
  LRESULT OnCommand(int, int id, HWND) override {
    commands.push_back(id);
    return 0;
  }
  std::vector<int> commands;
};

TBBUTTON Button(int image, int id) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = BTNS_BUTTON;
  return b;
}

const TBBUTTON kPaneButtons[] = {Button(0, ID_START), Button(1, ID_NEW_TASK), Button(2, ID_RECENT_ONE)};

// The child's rectangle in the parent's client coordinates, borders included.
RECT ChildRect(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ListPaneTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The skip in the base class only leaves the base SetUp, so without this check the windows
    // would be created without a display.
    if (IsSkipped()) return;
    ASSERT_TRUE(top.Open(600, 400));
    const RECT r{0, 0, 600, 400};
    ASSERT_TRUE(host.Create(&top, &r, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(5)));
  }
  // Creates the pane without a rectangle and then sizes it, so the layout is done by the size
  // change. A toolbar's buttons have to be set before this call.
  bool Place(VWindow& pane, int width, int height) {
    if (!pane.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(2)))
      return false;
    MoveWindow(pane.hwnd(), 10, 10, width, height, TRUE);
    return true;
  }
  TestHost top;
  PaneHost host;
};

TEST_F(ListPaneTest, ThePaneHoldsAFullRowReportListThatFillsIt) {
  VListPane pane;
  ASSERT_TRUE(Place(pane, 300, 200));
  EXPECT_EQ(GetWindowLongA(pane.hwnd(), GWL_EXSTYLE) & 0x10020, 0x10020);
  HWND list = GetDlgItem(pane.hwnd(), kPaneListId);
  ASSERT_EQ(list, pane.list().hwnd());
  char cls[32];
  GetClassNameA(list, cls, sizeof(cls));
  EXPECT_STREQ(cls, WC_LISTVIEWA);
  // Masking with the same value asks only that these bits are set; other style bits are free.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE)) & 0x5081000Du, 0x5081000Du);
  EXPECT_TRUE(pane.list().Send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT);
  EXPECT_EQ(ChildRect(pane.hwnd(), list), (RECT{0, 0, 300, 200}));
}

// For three columns the shares 1/3, 1/2 and 1/6 add up to the whole. A client width of 301 gives
// 100, 150 and 50, and integer division leaves one pixel over.
TEST_F(ListPaneTest, ColumnWidthsAreSpreadOverTheListForUpToThreeColumns) {
  const struct {
    int columns;
    std::vector<int> share;  // of the list's client width: w / n; 0 means left alone
  } cases[] = {{1, {1}}, {2, {2, 2}}, {3, {3, 2, 6}}, {4, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    VListPane pane;
    ASSERT_TRUE(Place(pane, 200, 100));
    for (int i = 0; i < c.columns; ++i) {
      LVCOLUMNA col{};
      col.fmt = -1;
      col.cx = 33;
      col.pszText = const_cast<char*>("x");
      pane.list().InsertColumn(col, -1);
    }
    // Two widths in a row show that the columns are spread again on each resize.
    for (int width : {301, 457}) {
      MoveWindow(pane.hwnd(), 0, 0, width, 150, TRUE);
      RECT client;
      GetClientRect(pane.list().hwnd(), &client);
      for (int i = 0; i < c.columns; ++i) {
        // A share of 0 is never divided by; it expects the 33 the column was inserted with.
        const int expected = c.share[i] ? client.right / c.share[i] : 33;
        EXPECT_EQ(pane.list().Send(LVM_GETCOLUMNWIDTH, i), expected) << "column " << i << " width " << width;
      }
    }
  }
}

TEST_F(ListPaneTest, TheListsNotificationsGoOnToTheParentAndOthersDoNot) {
  VListPane pane;
  ASSERT_TRUE(Place(pane, 300, 200));
  NMHDR fromList{pane.list().hwnd(), kPaneListId, LVN_ITEMCHANGED};
  host.answer = 31;
  EXPECT_EQ(SendMessageA(pane.hwnd(), WM_NOTIFY, kPaneListId, reinterpret_cast<LPARAM>(&fromList)), 31);
  ASSERT_EQ(host.notified.size(), 1u);
  EXPECT_EQ(host.notified[0], (std::pair<int, int>{kPaneListId, static_cast<int>(LVN_ITEMCHANGED)}));
  // The sender is not the pane's list, so the host's count must stay at 1.
  NMHDR fromElsewhere{top.hwnd(), 9, LVN_ITEMCHANGED};
  SendMessageA(pane.hwnd(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&fromElsewhere));
  EXPECT_EQ(host.notified.size(), 1u);

  // A real click on a row: the list selects it and its NM_CLICK reaches the parent.
  host.answer = 0;
  // The host has to answer 0 from here on: a nonzero answer to LVN_ITEMCHANGING would forbid the
  // selection that the click is meant to make.
  pane.list().InsertColumns(std::vector<const char*>{"Path", nullptr}.data(), -1, -1, -1);
  pane.list().AddRow("/index.html", nullptr, nullptr, 0, 1);
  pane.list().AddRow("/logo.png", nullptr, nullptr, 0, 2);
  // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the rectangle,
  // here with the bounds of the second row.
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  pane.list().Send(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  host.notified.clear();
  // Real input goes to whatever is on top at that point of the screen.
  SetWindowPos(top.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  POINT screen{row.left + 20, (row.top + row.bottom) / 2};
  ClientToScreen(pane.list().hwnd(), &screen);
  SetCursorPos(screen.x, screen.y);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // Press and release are queued together, so the release is already waiting when the list handles
  // the press. The input arrives asynchronously, which is why the test then pumps until NM_CLICK
  // shows up.
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto& n : host.notified)
      if (n.second == static_cast<int>(NM_CLICK)) return true;
    return false;
  }));
  EXPECT_EQ(pane.list().GetSelectedIndex(), 1);
}

// Toolbar and list for each side: B is the last button's rectangle.
TEST_F(ListPaneTest, TheToolbarSitsOnItsSideAndTheListTakesTheRest) {
  const int W = 320, H = 240;
  for (int side : {kPaneSideTop, kPaneSideRight, kPaneSideBottom, kPaneSideLeft}) {
    SCOPED_TRACE(side);
    VToolListPane pane;
    // The side and the buttons must be known before the pane is created, because the toolbar is
    // expected right after Place.
    pane.SetButtons(kPaneButtons, 3, IDB_PANE_TOOLBAR, side);
    ASSERT_TRUE(Place(pane, W, H));
    ASSERT_NE(pane.toolBar(), nullptr);
    HWND bar = pane.toolBar()->hwnd();
    EXPECT_EQ(GetDlgCtrlID(bar), kToolBarId);
    // Asked for 22 x 25; the control may widen them for its padding.
    const LRESULT size = pane.toolBar()->Send(TB_GETBUTTONSIZE);
    EXPECT_GE(LOWORD(size), 22);
    EXPECT_GE(HIWORD(size), 25);
    const RECT b = pane.toolBar()->LastButtonRect();
    RECT firstButton;
    pane.toolBar()->Send(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&firstButton));
    RECT expectedBar{}, expectedList{};
    switch (side) {
      case kPaneSideTop:
        // With B ending at 27, the bar covers rows 0 to 28 and the list starts at row 28, so they
        // share that one row.
        expectedBar = {0, 0, W, b.bottom + 2};
        expectedList = {0, b.bottom + 1, W, H};  // one row of overlap
        EXPECT_EQ(b.top, firstButton.top);       // one row of buttons
        break;
      case kPaneSideBottom:
        // With B ending at 27 and H at 240, the bar starts at 211 and the list ends at 213.
        expectedBar = {0, H - b.bottom - 2, W, H};
        expectedList = {0, 0, W, H - b.bottom};  // two rows of overlap
        break;
      case kPaneSideLeft:
        // The bar is exactly as wide as the buttons reach, and the list begins where it ends, with
        // no overlap.
        expectedBar = {0, 0, b.right, H};
        expectedList = {b.right, 0, W, H};
        EXPECT_GT(b.top, firstButton.top);  // one column of buttons
        EXPECT_EQ(b.left, firstButton.left);
        break;
      case kPaneSideRight:
        // The bar is one pixel wider than a button: a width of 22 puts its left edge at 297, where
        // the list ends.
        expectedBar = {W - (b.right - b.left) - 1, 0, W, H};
        expectedList = {0, 0, W - (b.right - b.left) - 1, H};
        EXPECT_GT(b.top, firstButton.top);
        break;
    }
    EXPECT_EQ(ChildRect(pane.hwnd(), bar), expectedBar);
    EXPECT_EQ(ChildRect(pane.hwnd(), pane.list().hwnd()), expectedList);
  }
}

TEST_F(ListPaneTest, TheToolbarReportsToThePaneOrToTheOwnerItWasGiven) {
  CommandPane pane;
  pane.SetButtons(kPaneButtons, 3, IDB_PANE_TOOLBAR, kPaneSideTop);
  ASSERT_TRUE(Place(pane, 300, 200));
  // Clicks the middle of a button by sending the mouse messages straight to the toolbar, so the
  // cursor and the window order do not matter. The argument is a button index, not a command id.
  auto press = [&](int index) {
    RECT r;
    pane.toolBar()->Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pane.toolBar()->Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    pane.toolBar()->Send(WM_LBUTTONUP, 0, at);
    PumpMessages();
  };
  press(1);
  EXPECT_EQ(pane.commands, std::vector<int>{ID_NEW_TASK});
  // The toolbar already exists here, so the new owner must take effect on a live control.
  pane.SetToolbarOwner(host.hwnd());
  press(0);
  EXPECT_EQ(host.commands, std::vector<int>{ID_START});
  // Still the one command from the first press: the pane gets no copy of what goes to the owner.
  EXPECT_EQ(pane.commands.size(), 1u);
}

}  // namespace
}  // namespace ov::testing
