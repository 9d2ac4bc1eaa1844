/*
 * Opens real frame windows and checks their creation, layout, help texts, command states and
 * shutdown. TestFrame plugs counting bars and two panes into the frame through its virtual
 * functions, and answers command queries from a table the test fills. The fixture opens it without
 * running a message loop; the tests then send the messages that menus and tooltips would produce
 * and read the outcome back from the controls. The counters keep running from creation on unless a
 * test resets them. The fixture destroys its frame before the base class compares window counts.
 */
#include "framework/frame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/application.h"
#include "framework/split_host.h"
#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "tests/framework/gui_test.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

// Toolbar and status bar that count the messages that change them.
class CountingToolBar : public VToolBar {
 public:
  // The index query goes straight to the base procedure, so it does not come back through this
  // override. A message is counted when it is sent, even if it would leave the button as it was.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Ids without a button answer "not enabled", so only real buttons count.
    if ((msg == TB_ENABLEBUTTON || msg == TB_CHECKBUTTON) &&
        VToolBar::DefaultProc(hwnd, TB_COMMANDTOINDEX, wParam, 0) >= 0)
      ++changes;
    return VToolBar::DefaultProc(hwnd, msg, wParam, lParam);
  }
  int changes = 0;
};

class CountingStatusBar : public VStatusBar {
 public:
  // Counts what reaches the control, so a text that the library filters out beforehand leaves
  // setTexts alone.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == SB_SETTEXTA) ++setTexts;
    if (msg == WM_PAINT) ++paints;
    return VStatusBar::DefaultProc(hwnd, msg, wParam, lParam);
  }
  int setTexts = 0;
  int paints = 0;
};

class Pane : public VWindow {
 public:
  Pane() : VWindow(kKindChild) {}
};

// A frame whose client area holds two panes, with its command states in a table.
class TestFrame : public VPaneFrame {
 public:
  // Runs with the bars already built, which barsAtCreate records. Returning false, from a failed
  // pane or from acceptCreate, makes the frame's Create fail with -1.
  bool OnCreate() override {
    barsAtCreate = toolBar() && statusBar();
    ++creates;
    // For a child window the menu argument carries the control id, here 1 and 2.
    if (!left.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(1)) ||
        !right.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(2)))
      return false;
    // The left pane is 200 wide; the right one starts at 205, which leaves 5 pixels between them.
    SetPanes(this, kSideBySide, 200, left.hwnd(), right.hwnd());
    return acceptCreate;
  }
  // An id that is not in the table leaves both outputs as the caller set them, which the tests
  // expect to be unchecked and enabled. The query is counted either way.
  void UpdateCommandUI(HMENU, int id, bool* checked, bool* enabled) override {
    ++commandQueries;
    auto it = states.find(id);
    if (it == states.end()) return;
    *checked = it->second.first;
    *enabled = it->second.second;
  }
  void UpdateMenuState() override {
    ++menuUpdates;
    VPaneFrame::UpdateMenuState();
  }
  void OnLayoutClient(const RECT& rect) override {
    layouts.push_back(rect);
    VPaneFrame::OnLayoutClient(rect);
  }
  // bar() and status() cast without a check and depend on these two functions returning the
  // counting types.
  VToolBar* CreateToolBar() override { return new CountingToolBar; }
  VStatusBar* CreateStatusBar() override { return new CountingStatusBar; }
  void OnTimer(UINT_PTR id) override { timers.push_back(id); }

  CountingToolBar* bar() { return static_cast<CountingToolBar*>(toolBar()); }
  CountingStatusBar* status() { return static_cast<CountingStatusBar*>(statusBar()); }
  // The pane's rectangle in the frame's client coordinates. MapWindowPoints treats the RECT as two
  // points, its top left and bottom right corners.
  RECT PaneRect(const VWindow& pane) const {
    RECT r;
    GetWindowRect(pane.hwnd(), &r);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  Pane left, right;
  std::vector<UINT_PTR> timers;
  std::map<int, std::pair<bool, bool>> states;  // id: checked, enabled
  bool acceptCreate = true;
  bool barsAtCreate = false;
  int creates = 0;
  int commandQueries = 0;
  int menuUpdates = 0;
  std::vector<RECT> layouts;
};

// A zeroed button has no text and no user data. For a separator Windows reads iBitmap as a width,
// not as an image index.
TBBUTTON Button(int image, int id, BYTE style = BTNS_BUTTON) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

// Five entries with the separator, and the separator counts in buttonCount too. The length is
// passed to Create as a literal 5, so it must change with this table.
const TBBUTTON kButtons[] = {Button(0, ID_NEW_TASK), Button(0, 0, BTNS_SEP), Button(1, ID_START),
                             Button(2, ID_VIEW_TOOLBAR, BTNS_CHECK), Button(3, ID_NO_TEXT)};

class FrameTest : public GuiTest {
 protected:
  // The frame was created after the base class took its window count, so it has to go before that
  // count is compared.
  void TearDown() override {
    owned.reset();
    GuiTest::TearDown();
  }
  // Create returns 1 here because its last argument is false and no message loop runs. The final
  // paint and pump drain what opening caused, so a test starts from a quiet queue. A failed
  // assertion only leaves this helper, not the test that called it.
  void Open(DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN) {
    owned = std::make_unique<TestFrame>();
    const RECT r{60, 60, 660, 460};
    ASSERT_EQ(owned->Create(IDM_TEST_MENU, &r, kButtons, 5, IDB_TOOLBAR, true, style, false), 1);
    ShowWindow(owned->hwnd(), SW_SHOWNOACTIVATE);
    MoveWindow(owned->hwnd(), 60, 60, 600, 400, TRUE);  // a size that lays everything out
    UpdateWindow(owned->hwnd());
    PumpMessages();
  }
  std::string Status() { return frame().statusBar()->GetText(0); }
  // Imitates what Windows sends while the user moves through a menu: the item in the low word, its
  // flags in the high word, the menu in lParam.
  void MenuSelect(UINT id, UINT itemFlags, HMENU menu) {
    SendMessageA(frame().hwnd(), WM_MENUSELECT, MAKEWPARAM(id, itemFlags), reinterpret_cast<LPARAM>(menu));
  }
  // Valid only after Open has created the frame.
  TestFrame& frame() { return *owned; }
  std::unique_ptr<TestFrame> owned;
};

TEST_F(FrameTest, CreationBuildsMenuToolbarAndStatusBarBeforeOnCreate) {
  Open();
  EXPECT_EQ(frame().creates, 1);
  EXPECT_TRUE(frame().barsAtCreate);
  EXPECT_EQ(MainWindow(), &frame());
  EXPECT_EQ(WindowText(frame().hwnd()), AppName());
  EXPECT_EQ(GetMenu(frame().hwnd()), frame().menuBar().handle());
  EXPECT_EQ(GetDlgItem(frame().hwnd(), kToolBarId), frame().toolBar()->hwnd());
  EXPECT_EQ(GetDlgItem(frame().hwnd(), kStatusBarId), frame().statusBar()->hwnd());
  EXPECT_EQ(frame().toolBar()->buttonCount(), 5);
  EXPECT_EQ(Status(), "Ready");
  EXPECT_TRUE(GetWindowLongA(frame().statusBar()->hwnd(), GWL_STYLE) & SBARS_SIZEGRIP);

  // The toolbar spans the top; the content sits between the bars.
  RECT client, bar, status, part;
  GetClientRect(frame().hwnd(), &client);
  GetWindowRect(frame().toolBar()->hwnd(), &bar);
  GetWindowRect(frame().statusBar()->hwnd(), &status);
  frame().statusBar()->Send(SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  EXPECT_EQ(bar.right - bar.left, client.right);
  EXPECT_EQ(bar.bottom - bar.top, frame().toolBar()->LastButtonRect().bottom + 3);
  EXPECT_EQ(status.right - status.left, client.right);
  // The status bar's part, and 3 more with a border (the control may drop it).
  const bool border = GetWindowLongA(frame().statusBar()->hwnd(), GWL_STYLE) & WS_BORDER;
  // The content starts one row inside the toolbar: a bar 30 high puts its top at 29. At the bottom
  // it gives up the height of the status part plus 3, or plus 1 without the border.
  const RECT content{0, (bar.bottom - bar.top) - 1, client.right,
                     client.bottom - (part.bottom - part.top) - (border ? 3 : 1)};
  RECT area;
  frame().GetClientArea(&area);
  EXPECT_EQ(area, content);
  ASSERT_FALSE(frame().layouts.empty());
  EXPECT_EQ(frame().layouts.back(), content);
  EXPECT_EQ(frame().PaneRect(frame().left), (RECT{0, content.top, 200, content.bottom}));
  EXPECT_EQ(frame().PaneRect(frame().right), (RECT{205, content.top, client.right, content.bottom}));
}

TEST_F(FrameTest, TimersOfTheFrameReachOnTimer) {
  Open();
  ASSERT_NE(SetTimer(frame().hwnd(), 7, 10, nullptr), 0u);
  // Two ticks, not one, show that the timer keeps firing and that its id arrives each time.
  EXPECT_TRUE(PumpUntil([&] { return frame().timers.size() >= 2; }));
  KillTimer(frame().hwnd(), 7);
  EXPECT_EQ(frame().timers[0], 7u);
  EXPECT_EQ(frame().timers[1], 7u);
}

TEST_F(FrameTest, ARefusedOnCreateDestroysTheFrame) {
  // Lives on the stack, so its destructor runs before the fixture's TearDown counts the window
  // objects.
  TestFrame refused;
  refused.acceptCreate = false;
  const RECT r{0, 0, 300, 200};
  EXPECT_EQ(refused.Create(IDM_TEST_MENU, &r, kButtons, 5, IDB_TOOLBAR, true, WS_POPUP, false), -1);
  EXPECT_EQ(refused.hwnd(), nullptr);
  EXPECT_EQ(refused.creates, 1);
}

TEST_F(FrameTest, MenuHelpShowsTheStatusPartOfTheCommandsStringAndReadyWhenTheMenuCloses) {
  Open();
  HMENU file = GetSubMenu(frame().menuBar().handle(), 0);
  const struct {
    UINT id;
    const char* status;
  } cases[] = {
      {ID_NEW_TASK, "Create a new task"},             // cut at the tab, before the line feed
      {ID_RECENT_ONE, "Open the first recent task"},  // no line feed: the whole string
      {ID_RECENT_TWO, "Open the second"},             // the tab comes first
      {ID_NO_TEXT, "Ready"},                          // no string at all
      {ID_START, "Start the selected task"},
  };
  for (const auto& c : cases) {
    MenuSelect(c.id, MF_STRING, file);
    EXPECT_EQ(Status(), c.status) << c.id;
  }
  // Flags of 0xFFFF with a null menu are how Windows reports a closed menu.
  MenuSelect(0xFFFF, 0xFFFF, nullptr);  // the menu closes
  EXPECT_EQ(Status(), "Ready");
  // A command with its own text comes before each of the next two cases, so "Ready" has to be set
  // anew and cannot be left over.
  MenuSelect(ID_START, MF_STRING, file);
  MenuSelect(0, MF_STRING, file);  // no item
  EXPECT_EQ(Status(), "Ready");
  MenuSelect(ID_START, MF_STRING, file);
  // With MF_POPUP the low word is the position of the submenu, so it must not be looked up as a
  // command string.
  MenuSelect(1, MF_POPUP, file);  // a popup at position 1, not command 1
  EXPECT_EQ(Status(), "Ready");

  // A system-menu item shows its own text, without "&" and the accelerator.
  HMENU system = GetSystemMenu(frame().hwnd(), FALSE);
  ASSERT_NE(system, nullptr);
  char text[64] = {};
  ASSERT_GT(GetMenuStringA(system, SC_CLOSE, text, sizeof(text), MF_BYCOMMAND), 0);
  std::string expected = text;
  // Builds the expectation from the system's own text: "&Close\tAlt+F4" would become "Close". An
  // item without "&" makes erase throw and fails the test, while a missing tab keeps the whole
  // text.
  expected.erase(expected.find('&'), 1);
  expected = expected.substr(0, expected.find('\t'));
  MenuSelect(SC_CLOSE, MF_STRING | MF_SYSMENU, system);
  EXPECT_EQ(Status(), expected);
  EXPECT_EQ(expected.find_first_of("&\t"), std::string::npos);
}

TEST_F(FrameTest, TooltipsShowTheTooltipPartAndTheStatusPart) {
  Open();
  HWND tips = reinterpret_cast<HWND>(frame().toolBar()->Send(TB_GETTOOLTIPS));
  NMTTDISPINFOA info{};
  // The header names the toolbar's tooltip control and the command id, as a real request would.
  info.hdr = {tips, ID_NEW_TASK, TTN_NEEDTEXTA};
  EXPECT_EQ(SendMessageA(frame().hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_STREQ(info.szText, "New task");
  EXPECT_EQ(Status(), "Create a new task");

  // A string without a line feed serves as both.
  NMTTDISPINFOW wide{};
  // A tooltip control may ask in wide characters, so the same string has to arrive converted.
  wide.hdr = {tips, ID_RECENT_ONE, TTN_NEEDTEXTW};
  SendMessageA(frame().hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(std::wstring(wide.szText), L"Open the first recent task");
  EXPECT_EQ(Status(), "Open the first recent task");

  // No string: no tooltip, and the status bar keeps its text.
  NMTTDISPINFOA none{};
  none.hdr = {tips, ID_NO_TEXT, TTN_NEEDTEXTA};
  SendMessageA(frame().hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&none));
  // The structure was zeroed, so a request left unanswered reads as an empty text.
  EXPECT_STREQ(none.szText, "");
  EXPECT_EQ(Status(), "Open the first recent task");

  // The tooltip disappears, and the help text in the status bar goes with it.
  NMHDR pop{tips, 0, TTN_POP};
  SendMessageA(frame().hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&pop));
  EXPECT_EQ(Status(), "Ready");
}

TEST_F(FrameTest, MenuItemsAndToolbarButtonsGetTheirStatesTogether) {
  Open();
  HMENU menu = frame().menuBar().handle();
  VToolBar* bar = frame().toolBar();
  // Compares the menu item and, if the toolbar has a button for the id, the button as well.
  // Searching by command also finds items in submenus.
  auto check = [&](int id, bool checked, bool enabled) {
    SCOPED_TRACE(id);
    // GetMenuState answers -1 for an unknown id, which would read as checked and grayed at once.
    const UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
    EXPECT_EQ((state & MF_CHECKED) != 0, checked);
    EXPECT_EQ((state & MF_GRAYED) != 0, !enabled);
    if (bar->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id)) >= 0) {
      EXPECT_EQ(bar->Send(TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)) != 0, checked);
      EXPECT_EQ(bar->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)) != 0, enabled);
    }
  };
  frame().states = {{ID_NEW_TASK, {false, false}},
                    {ID_START, {true, true}},
                    {ID_VIEW_TOOLBAR, {true, true}},
                    {ID_RECENT_TWO, {true, false}}};  // in a submenu
  frame().UpdateMenuState();
  check(ID_NEW_TASK, false, false);
  check(ID_START, true, true);
  check(ID_VIEW_TOOLBAR, true, true);
  check(ID_RECENT_ONE, false, true);  // not in the table: unchecked and enabled
  check(ID_RECENT_TWO, true, false);
  check(ID_VIEW_STATUS, false, true);
  // The counter runs from creation, so 6 also means that opening the frame asked for no command
  // state.
  EXPECT_EQ(frame().commandQueries, 6);  // every command item, no separator, no popup

  // The table is replaced as a whole: ID_START and ID_RECENT_TWO are no longer in it and must lose
  // their earlier check mark or gray state.
  frame().states = {{ID_NEW_TASK, {false, true}}, {ID_VIEW_TOOLBAR, {false, false}}};
  frame().UpdateMenuState();
  check(ID_NEW_TASK, false, true);
  check(ID_START, false, true);
  check(ID_VIEW_TOOLBAR, false, false);
  check(ID_RECENT_TWO, false, true);

  // The same states again change no button.
  frame().bar()->changes = 0;
  frame().UpdateMenuState();
  // Zero means the update sends no button message when the button already has the wanted state.
  EXPECT_EQ(frame().bar()->changes, 0);
}

TEST_F(FrameTest, HidingABarGivesItsSpaceToTheContentAtOnce) {
  Open();
  RECT client, full, noToolbar, neither;
  GetClientRect(frame().hwnd(), &client);
  frame().GetClientArea(&full);
  const int updates = frame().menuUpdates;
  frame().ShowControlBar(kToolBarId, false);
  EXPECT_FALSE(frame().IsBarVisible(kToolBarId));
  frame().GetClientArea(&noToolbar);
  EXPECT_EQ(noToolbar.top, 0);
  EXPECT_EQ(noToolbar.bottom, full.bottom);
  // No messages are pumped here, so the new layout must have happened inside ShowControlBar.
  EXPECT_EQ(frame().layouts.back(), noToolbar);
  EXPECT_EQ(frame().PaneRect(frame().left).top, 0);
  EXPECT_EQ(frame().menuUpdates, updates + 1);

  frame().ShowControlBar(kStatusBarId, false);
  frame().GetClientArea(&neither);
  EXPECT_EQ(neither, client);
  EXPECT_EQ(frame().PaneRect(frame().right).bottom, client.bottom);

  // Asking for what is already so does nothing.
  const size_t layouts = frame().layouts.size();
  frame().ShowControlBar(kStatusBarId, false);
  EXPECT_EQ(frame().layouts.size(), layouts);
  frame().ShowControlBar(kToolBarId, true);
  frame().ShowControlBar(kStatusBarId, true);
  frame().GetClientArea(&neither);
  EXPECT_EQ(neither, full);
  // Four real changes, one update each: two bars hidden and two shown again. The repeated hide
  // adds none.
  EXPECT_EQ(frame().menuUpdates, updates + 4);
}

TEST_F(FrameTest, SettingTheShownStatusTextAgainDoesNotRepaint) {
  Open();
  CountingStatusBar* status = frame().status();
  status->setTexts = status->paints = 0;
  status->SetText("Connecting", 0);
  EXPECT_EQ(status->setTexts, 1);
  // Nothing was pumped since SetText, so the paint happened before it returned.
  EXPECT_GE(status->paints, 1);  // painted at once
  const int paints = status->paints;
  status->SetText("CONNECTING", 0);  // the same, ignoring case
  // Lets a paint that was only pending arrive before the counters are compared.
  PumpMessages();
  EXPECT_EQ(status->setTexts, 1);
  EXPECT_EQ(status->paints, paints);
  status->SetText(nullptr, 0);
  EXPECT_EQ(Status(), "Ready");
  status->SetText("", 0);
  // The two texts sent are "Connecting" and the "Ready" that null stands for. The empty string
  // means "Ready" too, which is already shown, so it sends nothing.
  EXPECT_EQ(status->setTexts, 2);
}

// Closes itself once its message loop runs.
class SelfClosingFrame : public VFrame {
 public:
  bool OnCreate() override {
    // Posted, because the window is still being created; the message waits until the loop runs,
    // after the frame is shown.
    PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    return true;
  }
  LRESULT OnClose() override {
    visibleInLoop = IsWindowVisible(hwnd_) != 0;
    return kNotHandled;  // the default processing destroys the window
  }
  bool visibleInLoop = false;
};

TEST_F(FrameTest, WithRunTheFrameIsShownAndItsLoopEndsWhenItIsDestroyed) {
  SelfClosingFrame f;
  const RECT r{0, 0, 300, 200};
  // With the last argument true, Create returns only when the loop has ended, and 0 is the loop's
  // quit code.
  EXPECT_EQ(f.Create(IDM_TEST_MENU, &r, nullptr, 0, 0, true, WS_POPUP, true), 0);
  EXPECT_TRUE(f.visibleInLoop);
  EXPECT_EQ(f.hwnd(), nullptr);
  EXPECT_EQ(f.toolBar(), nullptr);  // no buttons, no toolbar
  // The status bar object stays with the frame although its window is gone.
  EXPECT_NE(f.statusBar(), nullptr);
  EXPECT_EQ(f.menuBar().handle(), nullptr);  // destroyed with the window
}

}  // namespace
}  // namespace ov::testing
