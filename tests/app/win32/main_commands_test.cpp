// The main window's commands and bars: the toolbars' buttons, the help
// texts in the status bar, the commands on every task, the settings sheet's
// captions and pages, the bars, Delete, every menu item, and the mirror
// structure window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "resources/resource_ids.h"
#include "tasks/settings_file.h"
#include "tests/app/win32/main_frame_fixture.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::TestPage;
using testing::TestPort;

// ---- Bars and help texts ---------------------------------------------------------

struct Button {
  int image;  // -1: a separator
  int id;
};

std::vector<Button> ButtonsOf(VToolBar* bar) {
  std::vector<Button> out;
  if (!bar) return out;
  const int count = static_cast<int>(bar->Send(TB_BUTTONCOUNT));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    bar->Send(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    if (b.fsStyle & BTNS_SEP) {
      out.push_back({-1, 0});
    } else {
      out.push_back({b.iBitmap, b.idCommand});
    }
  }
  return out;
}

TEST_F(MainFrameTest, EveryToolbarHasItsButtonsInOrder) {
  OpenFrame();
  constexpr Button kSep{-1, 0};
  const struct {
    const char* name;
    VToolBar* bar;
    std::vector<Button> buttons;
  } cases[] = {
      {"main",
       frame->toolBar(),
       {{0, 2031},
        {12, 2043},
        kSep,
        {7, 2033},
        {8, 1120},
        kSep,
        {4, 2039},
        {5, 2040},
        {6, 2041},
        kSep,
        {10, 2016},
        {11, 2036}}},
      {"task list", frame->taskList().toolBar(), {{1, 2021}, {22, 2039}, {2, 2019}, {3, 2020}, {9, 2035}}},
      {"file queue",
       frame->progress().queueHost().queuePane().toolBar(),
       {{7, 4005}, {17, 4003}, {14, 4001}, {13, 4002}, {15, 4004}}},
      {"filtered", frame->progress().queueHost().filteredPane().toolBar(), {{7, 4011}, {16, 4012}}},
      {"downloaded", frame->progress().downloadedPane().toolBar(), {{4, 4022}, {18, 4021}}},
      {"mirror structure",
       frame->structure().structurePane().toolBar(),
       {{19, 4041}, {20, 4042}, {21, 4043}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Button> found = ButtonsOf(c.bar);
    ASSERT_EQ(found.size(), c.buttons.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].image, c.buttons[i].image) << "button " << i;
      EXPECT_EQ(found[i].id, c.buttons[i].id) << "button " << i;
    }
  }
  // With no task the main toolbar's buttons are greyed where their menu
  // items are.
  HMENU menu = GetMenu(frame->hwnd());
  for (const Button& b : ButtonsOf(frame->toolBar())) {
    if (b.id == 0) continue;
    const bool itemEnabled = !(GetMenuState(menu, static_cast<UINT>(b.id), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(frame->toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(b.id)) != 0, itemEnabled)
        << b.id;
  }
  // The structure window's buttons are always enabled.
  for (int id : {4041, 4042, 4043})
    EXPECT_NE(frame->structure().structurePane().toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)),
              0);
}

// Pointing at a menu item shows its string in the status bar, a popup shows
// nothing, and leaving the menu shows "Ready"; a button's tooltip is the
// same string, and when the tooltip goes the status bar says "Ready" again.
TEST_F(MainFrameTest, MenuItemsAndButtonsShowTheirHelpInTheStatusBar) {
  OpenFrame();
  HMENU bar = GetMenu(frame->hwnd());
  auto loaded = [](int id) {
    char text[256] = {};
    LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
    return std::string(text);
  };
  auto closeMenu = [&] { SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); };
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    ASSERT_NE(popup, nullptr);
    // The popup's position is no command: "Task" at 0 ... "&Help" at 4
    // would otherwise show the strings 0 to 4, 2 among them.
    SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(p, MF_POPUP | MF_HILITE),
                 reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(StatusText(), "Ready") << "popup " << p;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const UINT id = GetMenuItemID(popup, i);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;  // a separator
      SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(id, MF_HILITE), reinterpret_cast<LPARAM>(popup));
      EXPECT_EQ(StatusText(), loaded(static_cast<int>(id))) << "item " << id;
      EXPECT_NE(StatusText(), "Ready") << "item " << id;
    }
    closeMenu();
    EXPECT_EQ(StatusText(), "Ready");
  }

  // Tooltips of the main toolbar's and the task list's buttons.
  for (VToolBar* toolbar : {frame->toolBar(), static_cast<VToolBar*>(frame->taskList().toolBar())}) {
    for (const Button& b : ButtonsOf(toolbar)) {
      if (b.id == 0) continue;
      NMTTDISPINFOA info{};
      info.hdr.hwndFrom = toolbar->hwnd();
      info.hdr.idFrom = static_cast<UINT_PTR>(b.id);
      info.hdr.code = TTN_NEEDTEXTA;
      SendMessageA(frame->hwnd(), WM_NOTIFY, static_cast<WPARAM>(b.id), reinterpret_cast<LPARAM>(&info));
      ASSERT_NE(info.lpszText, nullptr) << b.id;
      EXPECT_EQ(std::string(info.lpszText), loaded(b.id)) << "tooltip " << b.id;
      EXPECT_EQ(StatusText(), loaded(b.id)) << "status " << b.id;
      NMHDR pop{toolbar->hwnd(), static_cast<UINT_PTR>(b.id), static_cast<UINT>(TTN_POP)};
      SendMessageA(frame->hwnd(), WM_NOTIFY, static_cast<WPARAM>(b.id), reinterpret_cast<LPARAM>(&pop));
      EXPECT_EQ(StatusText(), "Ready") << "after the tooltip of " << b.id;
    }
  }
}

// A button's tooltip puts its help in the status bar; once the tooltip is
// gone, whether it went by itself while the pointer rested on the button
// or because the pointer left, the status bar says "Ready" again.  (The
// pointer resting on Stop while a run ends left "Stops the running task"
// there.)
TEST_F(MainFrameTest, TheStatusBarSaysReadyAgainOnceAButtonsTooltipIsGone) {
  OpenFrame();
  Task* task = AddTask(SiteTask(0, "pointer"));
  ASSERT_NE(task, nullptr);
  Command(ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return State(task) == kStateRunning; }));
  // The pointer onto a button, with a move the toolbar sees.
  auto pointAt = [&](VToolBar* bar, int id) {
    RECT button{};
    bar->Send(TB_GETITEMRECT, static_cast<WPARAM>(bar->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id))),
              reinterpret_cast<LPARAM>(&button));
    POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(bar->hwnd(), &centre);
    SetCursorPos(centre.x - 1, centre.y);
    PumpMessages();
    SetCursorPos(centre.x, centre.y);
  };
  pointAt(frame->taskList().toolBar(), ID_STOP);
  if (!PumpUntil([&] { return StatusText() == "Stops the running task"; }, 10000))
    GTEST_SKIP() << "no tooltip came on this display; nothing to take back";
  EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Ready"; }, 20000))
      << "the pointer rested, the tooltip went, the status bar still says " << StatusText();

  pointAt(frame->toolBar(), ID_NEW_TASK);
  ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Creates a new task"; }, 10000));
  RECT list;
  GetWindowRect(frame->taskList().list().hwnd(), &list);
  SetCursorPos(list.left + 40, list.bottom - 40);  // away from every button
  EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Ready"; }, 15000))
      << "the pointer left, the status bar still says " << StatusText();
  frame->control().StopTask(task);
  EXPECT_TRUE(Ended(task));
}

// ---- Commands on every task -------------------------------------------------------

// Run All runs every task that is not running (a suspended one too) and
// leaves a running run alone; Suspend All suspends the running ones only
// (a suspended task stays suspended, a waiting one waits); Stop All stops
// the running and the suspended.
TEST_F(MainFrameTest, RunAllStopAllAndSuspendAllActOnEveryTask) {
  // Runs that last: each is still on its start page when it is stopped.
  auto index = TestPage("<html><body><a href=\"a.html\">A</a></body></html>");
  index.delayMs = 5000;
  site->Put("/index.html", index);
  OpenFrame();
  Task* a = AddTask(SiteTask(0, "a"));
  Task* b = AddTask(SiteTask(0, "b"));
  Task* c = AddTask(SiteTask(0, "c"));
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(frame->SelectedTask(), a);
  auto states = [&] { return std::vector<int32_t>{State(a), State(b), State(c)}; };
  const std::vector<int32_t> waiting(3, kStateWaiting);
  ASSERT_EQ(states(), waiting);

  // A runs, B runs and is suspended, C waits.
  frame->control().RunTask(a);
  frame->control().RunTask(b);
  ASSERT_TRUE(PumpUntil([&] { return State(a) == kStateRunning && State(b) == kStateRunning; }));
  frame->control().SuspendTask(b);
  PumpMessages();

  Command(ID_SUSPEND_ALL);
  PumpMessages();
  EXPECT_EQ(states(), (std::vector<int32_t>{kStateSuspended, kStateSuspended, kStateWaiting}));

  // C starts at once; A and B start again once their threads have finished
  // the file they were on.
  Command(ID_RUN_ALL);
  EXPECT_EQ(State(c), kStateRunning);
  // Once more while C runs: its run does not start again.
  const Thread* running = c->thread.get();
  Command(ID_RUN_ALL);
  EXPECT_EQ(c->thread.get(), running);
  frame->control().SuspendTask(c);
  bool ranA = false, ranB = false;
  EXPECT_TRUE(PumpUntil(
      [&] {
        ranA = ranA || State(a) == kStateRunning;
        ranB = ranB || State(b) == kStateRunning;
        return ranA && ranB;
      },
      kLongWaitMs))
      << "the suspended tasks did not run again: " << State(a) << " " << State(b);

  // Stop All ends the running A and B and the suspended C (whose thread
  // may have ended already) as stopped.
  Command(ID_STOP_ALL);
  for (Task* t : {a, b, c}) ASSERT_TRUE(Ended(t));
  PumpMessages();
  VListView& rows = frame->taskList().list();
  for (int row = 0; row < 3; ++row) {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    rows.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.iImage, kImageStopped) << "row " << row;
  }
}

// ---- The statistics window's thread commands -----------------------------------------

// 4052 sets a thread's priority and the row shows the new one; 4051 starts
// a further thread, whose row is checked at once; both answer 1.
TEST_F(MainFrameTest, TheStatisticsThreadCommandsActOnTheSelectedTask) {
  // Megabytes that take a while (progress shows), then a stall: the
  // thread stays on the file until it is stopped.
  testing::TestResource stalled = TestPage(std::string(8 << 20, 'b'), "application/octet-stream");
  stalled.fault = testing::TestFault::StallInBody;
  stalled.faultAfter = 6 << 20;
  site->Put("/big.bin", stalled);
  session = HttpSession::Open(site->SessionOptions(3000));  // the stall ends the read after 3 s
  ASSERT_TRUE(session);
  OpenFrame();
  TaskSettings s = SiteTask(0, "threads");
  CopyField(s.startUrl, (site->Origin(TestPort::Http) + "/big.bin").c_str());
  Task* task = AddTask(s);
  ASSERT_NE(task, nullptr);
  HWND rows = frame->progress().statistics().hwnd();
  auto text = [&](int id) { return testing::WindowText(GetDlgItem(rows, id)); };
  Command(ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return text(IDC_STAT_THREAD0) == "/big.bin"; }, 15000))
      << text(IDC_STAT_THREAD0) << ", state " << State(task);
  ASSERT_EQ(text(IDC_STAT_PRIORITY0), "normal");

  auto thread = [&](int id, int slot, int value) {
    return SendMessageA(frame->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(slot, value));
  };
  EXPECT_EQ(thread(ID_THREAD_PRIORITY, 0, 4), 1);
  EXPECT_EQ(task->thread->Priority(), 4);
  EXPECT_EQ(text(IDC_STAT_PRIORITY0), "highest") << "the row went back to the old priority";

  EXPECT_EQ(thread(ID_THREAD_SWITCH, 1, 1), 1);
  int workers = 0;
  task->ForEachInChain([&](TaskWorker*) { ++workers; });
  EXPECT_EQ(workers, 2);
  EXPECT_EQ(SendMessageA(GetDlgItem(rows, IDC_STAT_THREAD1), BM_GETCHECK, 0, 0), BST_CHECKED);

  frame->control().StopTask(task);
  EXPECT_TRUE(Ended(task));
}

// ---- The mirror structure window ----------------------------------------------------

// Commands sent to the main window, as its procedure sees them.
std::vector<int> g_commandsSeen;
HWND g_commandTarget = nullptr;
LRESULT CALLBACK SeeCommands(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->hwnd == g_commandTarget && call->message == WM_COMMAND)
    g_commandsSeen.push_back(LOWORD(call->wParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The Window menu's commands swap the right side; the structure window's
// three buttons reach the main window and change nothing; its lists stay
// empty; back on the statistics side, the selected task's lists are there.
TEST_F(MainFrameTest, TheMirrorStructureWindowTakesTheRightSideAndGivesItBack) {
  OpenFrame();
  Task* task = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "structure"));
  ASSERT_NE(task, nullptr);
  for (const char* p : {"/x.htm", "/y.htm"}) task->fileQueue->Add(p, "", "127.0.0.1", 0, 0);
  VStructureHost& structure = frame->structure();
  HWND progress = frame->progress().hwnd();
  auto rightSide = [&](HWND pane) {
    RECT r;
    GetWindowRect(pane, &r);
    MapWindowPoints(nullptr, frame->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT place = rightSide(progress);
  auto checked = [&](int id) {
    return (GetMenuState(GetMenu(frame->hwnd()), static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  ASSERT_FALSE(IsWindowVisible(structure.hwnd()));

  Command(ID_STRUCTURE_WINDOW);
  EXPECT_TRUE(IsWindowVisible(structure.hwnd()));
  EXPECT_FALSE(IsWindowVisible(progress));
  EXPECT_EQ(rightSide(structure.hwnd()), place);
  EXPECT_TRUE(checked(ID_STRUCTURE_WINDOW));
  EXPECT_FALSE(checked(ID_STATISTICS_WINDOW));
  EXPECT_TRUE(GetMenuState(GetMenu(frame->hwnd()), ID_STRUCTURE_WINDOW, MF_BYCOMMAND) & MF_GRAYED);

  // The structure list beside the links host: "Input Links" above "Output
  // Links", each half of its height; all three lists empty.
  auto title = [](VListView& list) {
    char text[64] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    list.Send(LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    return std::string(text);
  };
  VListView& tree = structure.structurePane().list();
  VListView& input = structure.linksHost().inputLinks().list();
  VListView& output = structure.linksHost().outputLinks().list();
  EXPECT_EQ(title(tree), "Site's mirror structure");
  EXPECT_EQ(title(input), "Input Links");
  EXPECT_EQ(title(output), "Output Links");
  RECT in, out, links;
  GetWindowRect(structure.linksHost().inputLinks().hwnd(), &in);
  GetWindowRect(structure.linksHost().outputLinks().hwnd(), &out);
  GetClientRect(structure.linksHost().hwnd(), &links);
  EXPECT_LT(in.bottom, out.top);
  EXPECT_NEAR(in.bottom - in.top, links.bottom / 2, 6);
  HIMAGELIST pictures = reinterpret_cast<HIMAGELIST>(tree.Send(LVM_GETIMAGELIST, LVSIL_SMALL));
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(pictures), 7);

  // The three buttons, clicked.
  VToolBar* buttons = structure.structurePane().toolBar();
  g_commandsSeen.clear();
  g_commandTarget = frame->hwnd();
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &SeeCommands, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  for (int id : {ID_STRUCTURE_PARENT, ID_STRUCTURE_LIST, ID_STRUCTURE_DETAILS}) {
    RECT r{};
    buttons->Send(TB_GETITEMRECT,
                  static_cast<WPARAM>(buttons->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id))),
                  reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    buttons->Send(WM_LBUTTONDOWN, MK_LBUTTON, at);
    buttons->Send(WM_LBUTTONUP, 0, at);
    PumpMessages();
  }
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_commandsSeen, (std::vector<int>{ID_STRUCTURE_PARENT, ID_STRUCTURE_LIST, ID_STRUCTURE_DETAILS}));
  EXPECT_TRUE(IsWindowVisible(structure.hwnd()));
  for (VListView* list : {&tree, &input, &output}) EXPECT_EQ(list->GetItemCount(), 0);
  for (int id : {ID_STRUCTURE_PARENT, ID_STRUCTURE_LIST, ID_STRUCTURE_DETAILS})
    EXPECT_NE(buttons->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)), 0);

  Command(ID_STATISTICS_WINDOW);
  EXPECT_TRUE(IsWindowVisible(progress));
  EXPECT_FALSE(IsWindowVisible(structure.hwnd()));
  EXPECT_EQ(rightSide(progress), place);
  EXPECT_TRUE(checked(ID_STATISTICS_WINDOW));
  EXPECT_FALSE(checked(ID_STRUCTURE_WINDOW));
  EXPECT_EQ(frame->progress().queueHost().queuePane().list().GetItemCount(), 2);
  EXPECT_EQ(testing::WindowText(GetDlgItem(frame->progress().statistics().hwnd(), IDC_STAT_THREAD0)), "idle");
}

// ---- Every command ---------------------------------------------------------------

// The titles and texts of the dialogs this thread showed; each is closed
// as soon as it is seen.
std::vector<std::string> g_dialogsSeen;
BOOL CALLBACK CloseDialog(HWND window, LPARAM) {
  char kind[16] = {};
  GetClassNameA(window, kind, sizeof kind);
  if (std::string(kind) != "#32770" || !IsWindowVisible(window)) return TRUE;
  std::string seen = testing::WindowText(window);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    seen += "|" + testing::WindowText(child);
  g_dialogsSeen.push_back(seen);
  SendMessageA(window, WM_COMMAND, GetDlgItem(window, IDOK) ? IDOK : IDCANCEL, 0);
  return TRUE;
}
void CALLBACK CloseDialogs(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), &CloseDialog, 0);
}

// Every item of menu 500 is a command the window handles (with no task,
// those on a task do nothing); About shows the program's name and version;
// Exit closes the window.
TEST_F(ViewerFrameTest, EveryMenuItemIsACommandOfTheWindow) {
  OpenFrame();
  std::vector<int> ids;
  HMENU bar = GetMenu(frame->hwnd());
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const UINT id = GetMenuItemID(popup, i);
      if (id != 0 && id != static_cast<UINT>(-1) && id != ID_EXIT) ids.push_back(static_cast<int>(id));
    }
  }
  ASSERT_EQ(ids.size(), 23u);  // the 24 items but Exit
  ids.push_back(ID_EXIT);
  g_dialogsSeen.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &CloseDialogs);
  for (int id : ids) EXPECT_NE(frame->OnCommand(0, id, nullptr), kNotHandled) << id;
  KillTimer(nullptr, timer);
  PumpMessages();
  EXPECT_FALSE(frame->IsWindowAlive()) << "Exit left the window open";
  ASSERT_EQ(g_dialogsSeen.size(), 2u);
  EXPECT_EQ(g_dialogsSeen[0].rfind("History List", 0), 0u) << g_dialogsSeen[0];
  EXPECT_EQ(g_dialogsSeen[1].rfind("About Ottervane|", 0), 0u) << g_dialogsSeen[1];
  EXPECT_NE(g_dialogsSeen[1].find("|Version "), std::string::npos) << g_dialogsSeen[1];
  // New and Default settings opened the sheet; nothing else did.
  ASSERT_EQ(sheet.calls.size(), 2u);
  EXPECT_EQ(sheet.calls[0].caption, "Enter new task's settings");
  EXPECT_EQ(sheet.calls[1].caption, "Edit default settings");
}

// The settings commands open the sheet with their caption on their page,
// for the selected task; without one only New and Default settings open.
TEST_F(MainFrameTest, SettingsCommandsOpenTheSheetOnTheirPage) {
  OpenFrame();
  const struct {
    int id;
    const char* caption;
    SheetPage page;
    bool needsTask;
  } cases[] = {
      {ID_NEW_TASK, "Enter new task's settings", SheetPage::kMain, false},
      {ID_DEFAULT_SETTINGS, "Edit default settings", SheetPage::kMain, false},
      {ID_TASK_SETTINGS, "Edit task's settings", SheetPage::kMain, true},
      {ID_SCHEDULING, "Edit task's sheduling", SheetPage::kScheduling, true},
      {ID_QUEUE_PROPERTIES, "Edit task's settings", SheetPage::kQueue, true},
      {ID_FILTER_PROPERTIES, "Edit task's settings", SheetPage::kFiltering, true},
  };
  for (bool withTask : {false, true}) {
    if (withTask) {
      ASSERT_NE(AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "sheet")), nullptr);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.caption << (withTask ? ", a task" : ", no task"));
      sheet.calls.clear();
      Command(c.id);
      if (c.needsTask && !withTask) {
        EXPECT_TRUE(sheet.calls.empty());
        continue;
      }
      ASSERT_EQ(sheet.calls.size(), 1u);
      EXPECT_EQ(sheet.calls[0].caption, c.caption);
      EXPECT_EQ(sheet.calls[0].page, c.page);
      if (c.needsTask) {
        EXPECT_EQ(sheet.calls[0].startUrl, frame->SelectedTask()->settings().startUrl);
      }
    }
  }
  // Confirmed, a task's settings and the defaults are saved at once.
  sheet.confirm = true;
  sheet.fix = [](TaskSettings& s) { s.threadCount = 3; };
  Command(ID_TASK_SETTINGS);
  Command(ID_DEFAULT_SETTINGS);
  std::vector<TaskSettings> mission;
  ASSERT_EQ(frame->settings().LoadMission(&mission), 1);
  EXPECT_EQ(mission[0].threadCount, 3);
  TaskSettings defaults = FreshDefaultSettings();
  ASSERT_TRUE(frame->settings().LoadTaskSettings(&defaults, kDefaultConfigName));
  EXPECT_EQ(defaults.threadCount, 3);
  EXPECT_EQ(frame->control().defaults().threadCount, 3);
}

// The View menu's bars come and go, giving their room to the panes; Delete
// takes the selected task off the list and out of the settings file.
TEST_F(MainFrameTest, BarsHideAndShowAndDeleteRemovesTheTask) {
  OpenFrame();
  auto paneRect = [&] {
    RECT r;
    GetWindowRect(frame->taskList().hwnd(), &r);
    return r;
  };
  const struct {
    int id, bar;
    bool top;  // the toolbar's room is at the top, the status bar's at the bottom
  } bars[] = {{ID_VIEW_TOOLBAR, kToolBarId, true}, {ID_VIEW_STATUS_BAR, kStatusBarId, false}};
  HMENU menu = GetMenu(frame->hwnd());
  for (const auto& b : bars) {
    SCOPED_TRACE(b.id);
    const RECT shown = paneRect();
    Command(b.id);
    EXPECT_FALSE(frame->IsBarVisible(b.bar));
    EXPECT_FALSE(GetMenuState(menu, static_cast<UINT>(b.id), MF_BYCOMMAND) & MF_CHECKED);
    const RECT hidden = paneRect();
    if (b.top) {
      EXPECT_LT(hidden.top, shown.top);
    } else {
      EXPECT_GT(hidden.bottom, shown.bottom);
    }
    Command(b.id);
    EXPECT_TRUE(frame->IsBarVisible(b.bar));
    EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(b.id), MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(paneRect(), shown);
  }

  Task* kept = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "kept"));
  Task* gone = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "gone"));
  ASSERT_TRUE(kept && gone);
  VListView& rows = frame->taskList().list();
  rows.SelectRange(0, 0, false);
  rows.SelectRange(1, 1, true);
  PumpMessages();
  ASSERT_EQ(frame->SelectedTask(), gone);
  const std::string keptFolder = kept->settings().storeFolder;
  Command(ID_DELETE_TASK);
  PumpMessages();
  ASSERT_EQ(rows.GetItemCount(), 1);
  EXPECT_EQ(reinterpret_cast<Task*>(rows.GetItemData(0)), kept);
  std::vector<TaskSettings> mission;
  ASSERT_EQ(frame->settings().LoadMission(&mission), 1);
  EXPECT_EQ(std::string(mission[0].storeFolder), keptFolder);
}

}  // namespace
}  // namespace ov
