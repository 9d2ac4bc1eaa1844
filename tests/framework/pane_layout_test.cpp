#include "framework/pane_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/split_host.h"
#include "framework/tracker.h"
#include "tests/framework/gui_test.h"

namespace ov::testing {
namespace {

// ---- Rectangles ------------------------------------------------------------------

TEST(PaneLayout, PaneAndBarRectanglesForBothOrientations) {
  // Position counts in the same coordinates as the area, not from its left or top edge. Side by
  // side, a margin of 3 takes 3 pixels off both panes at the bar: 200 becomes 197 and 205 becomes
  // 208. Stacked, the first pane loses twice the margin there (150 - 6 = 144) and the second
  // pane's top stays at 155. The bar ignores the margin and is not clipped to the area, as
  // position 500 shows.
  const struct {
    int orientation, position, margin, gap;
    RECT first, second, bar;
  } cases[] = {
      // Side by side: the bar is (p, T, p+4, B), the second pane starts at p+5.
      {kSideBySide, 200, 0, 4, {10, 20, 200, 320}, {205, 20, 410, 320}, {200, 20, 204, 320}},
      {kSideBySide, 200, 3, 4, {13, 23, 197, 317}, {208, 23, 407, 317}, {200, 20, 204, 320}},
      {kSideBySide, 500, 0, 4, {10, 20, 410, 320}, {410, 20, 410, 320}, {500, 20, 504, 320}},
      // Stacked: the bar is (L, p+1, R, p+5), one row below the first pane.
      {kStacked, 150, 0, 4, {10, 20, 410, 150}, {10, 155, 410, 320}, {10, 151, 410, 155}},
      {kStacked, 150, 3, 4, {13, 23, 407, 144}, {13, 155, 407, 317}, {10, 151, 410, 155}},
      {kStacked, 400, 0, 4, {10, 20, 410, 320}, {10, 405, 410, 320}, {10, 401, 410, 405}},
      {kStacked, 5, 0, 4, {10, 20, 410, 5}, {10, 20, 410, 320}, {10, 6, 410, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "orientation " << c.orientation << " p " << c.position << " m " << c.margin);
    VPaneLayout layout;
    layout.SetArea(10, 20, 410, 320);
    // With null windows only the arithmetic runs; there is nothing to move or paint.
    layout.SetPanes(nullptr, c.orientation, c.position, nullptr, nullptr);
    RECT r;
    layout.GetPaneRect(0, &r, c.margin, c.gap);
    EXPECT_EQ(r, c.first);
    layout.GetPaneRect(1, &r, c.margin, c.gap);
    EXPECT_EQ(r, c.second);
    layout.GetBarRect(&r);
    EXPECT_EQ(r, c.bar);
  }
}

TEST(PaneLayout, TheBarIsHitOnlyWhereItIsAndWhileHitsAreOn) {
  VPaneLayout layout;
  EXPECT_EQ(layout.layoutFlags, 14u);
  EXPECT_EQ(layout.margin, 20);
  EXPECT_EQ(layout.position, -1);
  layout.SetArea(0, 0, 400, 300);
  layout.SetPanes(nullptr, kSideBySide, 100, nullptr, nullptr);
  // A side-by-side bar answers 2, a stacked one 1, and a miss 0. At position 100 the bar covers x
  // 100 to 103; its right edge, 104, no longer counts.
  EXPECT_EQ(layout.HitTest({100, 50}), 2);
  EXPECT_EQ(layout.HitTest({103, 299}), 2);
  EXPECT_EQ(layout.HitTest({104, 50}), 0);
  EXPECT_EQ(layout.HitTest({99, 50}), 0);
  layout.SetPanes(nullptr, kStacked, 100, nullptr, nullptr);
  EXPECT_EQ(layout.HitTest({5, 100}), 0);  // the gap row above the bar
  EXPECT_EQ(layout.HitTest({5, 101}), 1);
  EXPECT_EQ(layout.HitTest({5, 104}), 1);
  // The bar keeps its place, so the same point that gave 1 above must now give 0.
  layout.layoutFlags &= ~kLayoutBarHits;
  EXPECT_EQ(layout.HitTest({5, 101}), 0);
}

// ---- A host with two panes ------------------------------------------------------------

class Pane : public VWindow {
 public:
  Pane() : VWindow(kKindChild) {}
};

// A split host with two plain child panes, whose WM_APP handler lets a test look at the state
// while a drag is still running.
class TestSplitHost : public VSplitHost {
 public:
  TestSplitHost(int orientation, int position) : orientation_(orientation), position_(position) {}
  bool OnCreate() override {
    if (!first.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(1)) ||
        !second.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(2)))
      return false;
    // The layout needs both window handles, so it is set up only after both panes exist.
    SetPanes(this, orientation_, position_, first.hwnd(), second.hwnd());
    return true;
  }
  // The drag loop hands messages it has no use for to this method, which is how WM_APP gets here
  // during a drag. Outside a drag it arrives through the ordinary message pump, so the hook count
  // alone does not prove that a drag ran.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_APP) {
      if (duringDrag) duringDrag();
      ++hooks;
      return 0;
    }
    return VSplitHost::DefaultProc(hwnd, msg, wParam, lParam);
  }
  RECT ChildRect(const VWindow& pane) const {
    RECT r;
    GetWindowRect(pane.hwnd(), &r);
    // Converts both corners from screen to host client coordinates, the system in which positions
    // and expected rectangles are given.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Posts rather than sends: the message has to wait in the queue until the drag loop fetches it.
  // The coordinates are client coordinates of the host.
  void PostToSelf(UINT msg, WPARAM wParam, int x, int y) {
    PostMessageA(hwnd_, msg, wParam, MAKELPARAM(x, y));
  }
  // Presses the left button at (x, y): the drag runs on what was posted.
  void Press(int x, int y) { SendMessageA(hwnd_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }

  Pane first, second;
  // Called on each WM_APP before the hook is counted; may be left empty.
  std::function<void()> duringDrag;
  int hooks = 0;

 private:
  // Kept from the constructor until OnCreate, when the panes they apply to exist.
  int orientation_;
  int position_;
};

class SplitTest : public GuiTest {
 protected:
  bool Open(TestSplitHost& host) {
    if (!top.Open(400, 300)) return false;
    const RECT r{0, 0, 400, 300};
    if (!host.Create(&top, &r, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(3)))
      return false;
    // Painting and pumping here leave the window drawn for tests that read pixels, and handle
    // pending messages before a test posts its own.
    UpdateWindow(top.hwnd());
    PumpMessages();
    return true;
  }
  TestHost top;
};

TEST_F(SplitTest, HostLaysOutItsPanesAndFollowsItsSize) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  EXPECT_EQ(host.area, (RECT{0, 0, 400, 300}));
  EXPECT_EQ(host.ChildRect(host.first), (RECT{0, 0, 150, 300}));
  EXPECT_EQ(host.ChildRect(host.second), (RECT{155, 0, 400, 300}));
  MoveWindow(host.hwnd(), 0, 0, 300, 200, TRUE);
  // A new size moves only the outer edges; the bar stays at 150, so the second pane still starts
  // at 155.
  EXPECT_EQ(host.ChildRect(host.second), (RECT{155, 0, 300, 200}));
  // SetPanes lays the panes out at once: the new rectangles are checked without pumping any
  // messages.
  host.SetPanes(&host, kStacked, 80, host.first.hwnd(), host.second.hwnd());
  EXPECT_EQ(host.ChildRect(host.first), (RECT{0, 0, 300, 80}));
  EXPECT_EQ(host.ChildRect(host.second), (RECT{0, 85, 300, 200}));
  // A frozen layout is left alone by the host's size.
  host.layoutFlags |= kLayoutFrozen;
  MoveWindow(host.hwnd(), 0, 0, 250, 150, TRUE);
  EXPECT_EQ(host.ChildRect(host.first), (RECT{0, 0, 300, 80}));
}

TEST_F(SplitTest, TheBarIsALightStripWithADarkLeftAndTopAndAWhiteRightAndBottom) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  // Repaints the whole host synchronously, so that the pixels read next are current. The bar
  // covers columns 150 to 153: dark, two light, white.
  InvalidateRect(host.hwnd(), nullptr, TRUE);
  UpdateWindow(host.hwnd());
  EXPECT_EQ(ClientPixel(host.hwnd(), 150, 100), 0x7F7F7Fu);
  EXPECT_EQ(ClientPixel(host.hwnd(), 151, 100), 0xC0C0C0u);
  EXPECT_EQ(ClientPixel(host.hwnd(), 152, 100), 0xC0C0C0u);
  EXPECT_EQ(ClientPixel(host.hwnd(), 153, 100), 0xFFFFFFu);
  EXPECT_EQ(ClientPixel(host.hwnd(), 151, 0), 0x7F7F7Fu);
  EXPECT_EQ(ClientPixel(host.hwnd(), 151, 299), 0xFFFFFFu);
}

TEST_F(SplitTest, PointingAtTheBarCapturesTheMouseWithASizingCursorAndLeavingReleasesIt) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  SendMessageA(host.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(151, 100));
  EXPECT_EQ(GetCapture(), host.hwnd());
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
  // This point lies over the first pane. With a real mouse the host hears of such a move only
  // because it holds the capture, and this move is its cue to let go.
  SendMessageA(host.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(120, 100));
  EXPECT_EQ(GetCapture(), nullptr);
  // Stacked: the other cursor.
  host.SetPanes(&host, kStacked, 100, host.first.hwnd(), host.second.hwnd());
  SendMessageA(host.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 102));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENS));
  EXPECT_EQ(GetCapture(), host.hwnd());
  // Without the cursor flag the layout leaves the mouse alone.
  ReleaseCapture();
  host.layoutFlags &= ~kLayoutSizingCursor;
  // The same point took the capture a moment ago, so only the cleared flag can make the
  // difference.
  SendMessageA(host.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 102));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Drags on a side-by-side layout at 150 (bar 150..153, centre 152): the
// messages are posted first, then the button goes down on the bar.
TEST_F(SplitTest, DragsByMouseStopAtTheMarginAndAReleaseWhereItStartedChangesNothing) {
  // The new position is 150 plus the distance from the bar's centre, 152, to the mouse, then
  // limited by the margin. A release at 182 gives 150 + 30 = 180; one at 5 would give 3 and is
  // held at 20.
  const struct {
    int margin;
    std::vector<POINT> moves;  // then the button comes up at the last point
    int position;
  } cases[] = {
      {20, {{172, 40}, {182, 90}}, 180},  // follows the mouse, not its y
      {20, {{5, 40}}, 20},                // no nearer than the margin on the left
      {20, {{399, 40}}, 376},             // nor on the right: 400 - 20 - bar width 4
      {75, {{10, 40}}, 75},               // the progress views' margin
      {131, {{390, 40}}, 265},            // the main window's
      {20, {{200, 40}, {152, 40}}, 150},  // released where it started
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "margin " << c.margin << " to " << c.position);
    TestSplitHost host(kSideBySide, 150);
    ASSERT_TRUE(Open(host));
    // This margin limits only where a drag may end. The panes still meet the bar directly, at the
    // position and 5 past it, whatever its value.
    host.margin = c.margin;
    for (const POINT& p : c.moves) host.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, p.x, p.y);
    host.PostToSelf(WM_LBUTTONUP, 0, c.moves.back().x, c.moves.back().y);
    // Must come last: the send does not return before the drag ends, so anything posted after it
    // would be too late to steer it.
    host.Press(151, 100);
    EXPECT_EQ(host.position, c.position);
    EXPECT_EQ(host.ChildRect(host.first).right, c.position);
    EXPECT_EQ(host.ChildRect(host.second).left, c.position + 5);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The same drag made with the real mouse: pressed on the bar, moved, let go.
TEST_F(SplitTest, ARealMouseDragMovesTheBarWhereTheMouseWasLetGo) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  // Real input goes to whatever is on top at that point of the screen.
  SetWindowPos(top.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  PumpMessages();
  POINT bar{151, 100};
  ClientToScreen(host.hwnd(), &bar);
  SetCursorPos(bar.x, bar.y);
  PumpMessages();
  // Moves to absolute points (relative ones are sped up by the system's
  // mouse settings): 20 then 30 pixels right of where it was pressed.
  const auto to = [](INPUT* in, int x, int y) {
    in->mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in->mi.dx = (x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    in->mi.dy = (y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
  };
  INPUT steps[4] = {};
  for (INPUT& in : steps) in.type = INPUT_MOUSE;
  steps[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  to(&steps[1], bar.x + 20, bar.y);
  to(&steps[2], bar.x + 30, bar.y + 40);  // the drag follows x only
  steps[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(4, steps, sizeof(INPUT)), 4u);
  EXPECT_TRUE(PumpUntil([&] { return host.position != 150 && GetCapture() == nullptr; })) << host.position;
  // The system maps absolute points to pixels with some rounding: the bar
  // is where the pointer went, give or take that, and the panes follow it.
  EXPECT_NEAR(host.position, 180, 3);
  EXPECT_EQ(host.ChildRect(host.first).right, host.position);
  EXPECT_EQ(host.ChildRect(host.second).left, host.position + 5);
}

TEST_F(SplitTest, EscapeCancelsADragAndTheDottedRectangleGoes) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  // The column where the rectangle's left edge will be while dragged.
  auto column = [&] {
    std::vector<COLORREF> pixels;
    // Reads a run of 20 pixels because a dotted line may leave any single one unchanged.
    for (int y = 20; y < 40; ++y) pixels.push_back(ClientPixel(host.hwnd(), 230, y));
    return pixels;
  };
  const std::vector<COLORREF> before = column();
  std::vector<COLORREF> during;
  host.duringDrag = [&] { during = column(); };
  // 232 is 80 past the centre, which puts the rectangle's left edge at 150 + 80 = 230, the column
  // being sampled.
  host.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 232, 100);
  host.PostToSelf(WM_APP, 0, 0, 0);  // not the drag's: to the owner's default processing
  PostMessageA(host.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
  host.Press(151, 100);
  EXPECT_EQ(host.hooks, 1);
  EXPECT_NE(during, before) << "no dotted rectangle was drawn";
  EXPECT_EQ(host.position, 150);
  EXPECT_EQ(host.ChildRect(host.second).left, 155);
  UpdateWindow(top.hwnd());
  EXPECT_EQ(column(), before);
}

// A message posted to another window while the bar is dragged reaches that
// window during the drag, not the dragging host.
TEST_F(SplitTest, MessagesForOtherWindowsAreHandledDuringADrag) {
  class Counter : public VWindow {
   public:
    Counter() : VWindow(kKindChild) {}
    LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == WM_APP + 1) {
        ++count;
        return 0;
      }
      return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
    }
    int count = 0;
  };
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  Counter other;
  // A separate popup owned by no host, but on the same thread, so its messages share the queue
  // that the drag loop reads.
  ASSERT_TRUE(other.Create(nullptr, nullptr, WS_POPUP, nullptr, nullptr, nullptr));
  // Stays -1 if the callback never runs, and becomes 0 if it runs before the other window got its
  // message.
  int seenDuring = -1;
  host.duringDrag = [&] { seenDuring = other.count; };
  host.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
  // Queued ahead of the WM_APP, so it must already be counted when the callback samples the
  // counter.
  PostMessageA(other.hwnd(), WM_APP + 1, 0, 0);
  host.PostToSelf(WM_APP, 0, 0, 0);
  host.PostToSelf(WM_LBUTTONUP, 0, 200, 100);
  host.Press(151, 100);
  EXPECT_EQ(seenDuring, 1);
  EXPECT_EQ(host.hooks, 1);
  EXPECT_EQ(other.count, 1);
  EXPECT_EQ(host.position, 198);  // the drag ended where the mouse was released
}

TEST_F(SplitTest, OtherWaysOfEndingADrag) {
  const struct {
    const char* name;
    std::function<void(TestSplitHost&)> post;
    int position;
  } cases[] = {
      {"right button cancels",
       [](TestSplitHost& h) {
         h.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
         h.PostToSelf(WM_RBUTTONDOWN, 0, 200, 100);
       },
       150},
      {"enter finishes",
       [](TestSplitHost& h) {
         h.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
         // A key carries no mouse position, so the drag ends at the last move: 150 + (200 - 152) =
         // 198.
         PostMessageA(h.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
       },
       198},
      {"the other buttons are ignored",
       [](TestSplitHost& h) {
         h.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
         h.PostToSelf(WM_LBUTTONDOWN, 0, 200, 100);
         h.PostToSelf(WM_RBUTTONUP, 0, 200, 100);
         // The release point decides, not the last move: 150 + (210 - 152) = 208.
         h.PostToSelf(WM_LBUTTONUP, 0, 210, 100);
       },
       208},
      {"a lost capture cancels",
       [](TestSplitHost& h) {
         h.duringDrag = [] { ReleaseCapture(); };
         h.PostToSelf(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
         h.PostToSelf(WM_APP, 0, 0, 0);
         // Had the drag survived the lost capture, this release would have ended it at 198 instead
         // of 150.
         h.PostToSelf(WM_LBUTTONUP, 0, 200, 100);
       },
       150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, so that every drag starts at 150 and no callback is left from the
    // case before.
    TestSplitHost host(kSideBySide, 150);
    ASSERT_TRUE(Open(host));
    c.post(host);
    host.Press(152, 100);
    EXPECT_EQ(host.position, c.position);
  }
}

TEST_F(SplitTest, ArrowKeysDragTheBarFivePixelsAPressAndMoveThePointer) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  // Three presses of 5 pixels move the bar from 150 to 165.
  for (int i = 0; i < 3; ++i) PostMessageA(host.hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
  PostMessageA(host.hwnd(), WM_KEYDOWN, VK_DOWN, 0);  // the bar keeps its top and bottom
  PostMessageA(host.hwnd(), WM_KEYDOWN, 'A', 0);      // ignored
  PostMessageA(host.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  host.Press(151, 100);
  EXPECT_EQ(host.position, 165);
  // The pointer is counted from the bar's centre, 152, not from the press at 151. It also follows
  // the down key by 5, though the bar does not.
  POINT expected{152 + 15, 100 + 5};
  ClientToScreen(host.hwnd(), &expected);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, expected.x);
  EXPECT_EQ(cursor.y, expected.y);

  // Stacked at 100 (bar 101..104): the position ends one pixel below where
  // the mouse took the bar's top.
  host.SetPanes(&host, kStacked, 100, host.first.hwnd(), host.second.hwnd());
  for (int i = 0; i < 2; ++i) PostMessageA(host.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(host.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  // The bar's top was at 101, and two presses add 10, giving 111. The bar then lies at 112 to 115,
  // so the two presses up below end at 112 - 10 = 102.
  host.Press(50, 102);
  EXPECT_EQ(host.position, 111);
  EXPECT_EQ(host.ChildRect(host.first).bottom, 111);
  for (int i = 0; i < 2; ++i) PostMessageA(host.hwnd(), WM_KEYDOWN, VK_UP, 0);
  PostMessageA(host.hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  host.Press(50, 113);
  EXPECT_EQ(host.position, 102);
}

TEST_F(SplitTest, APressOffTheBarIsNotADrag) {
  TestSplitHost host(kSideBySide, 150);
  ASSERT_TRUE(Open(host));
  host.PostToSelf(WM_APP, 0, 0, 0);
  // A send to a window of the same thread calls its procedure directly and leaves posted messages
  // queued. Only a drag loop would have fetched the WM_APP here; the pump afterwards shows it was
  // still waiting.
  host.Press(100, 100);
  EXPECT_EQ(host.hooks, 0);  // no drag loop took the posted message
  PumpMessages();
  EXPECT_EQ(host.hooks, 1);
}

}  // namespace
}  // namespace ov::testing
