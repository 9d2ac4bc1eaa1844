// The main window's commands, bars and help texts, in this process on the X
// display under Wine with the program's own resources: the toolbars' buttons,
// the status bar's texts, the commands on every task, the mirror structure
// window, what closing saves, the settings file's timer, the failed-save
// message and the messages that arrive while the splitter is dragged.
#include "app/win32/main_frame.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "dragdrop/url_drop_target.h"
#include "framework/application.h"
#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "platform/http.h"
#include "resources/resource_ids.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"
#include "tests/framework/gui_test.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::ScratchFolder;
using testing::TestPage;
using testing::TestPort;
using testing::TestSite;

constexpr int kLongWaitMs = 60000;  // generous: the machine may be loaded

// Stands in for the settings sheet: records each opening (and whether a
// drag held the mouse then) and answers as told.
class RecordingSheet final : public TaskSheet {
 public:
  struct Call {
    std::string caption;
    SheetPage page;
    std::string startUrl;
    bool duringDrag;
  };
  bool Edit(HWND owner, Task* task, const char* caption, SheetPage page) override {
    calls.push_back({caption, page, task->settings().startUrl, GetCapture() == owner});
    if (confirm && fix) task->EditSettings([this](TaskSettings& s, RunTexts&) { fix(s); });
    return confirm;
  }
  std::vector<Call> calls;
  bool confirm = false;
  std::function<void(TaskSettings&)> fix;
};

class MainCommandsTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    site = TestSite::Open(TestSite::kPlain, &why);
    if (!site && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site) << why;
    session = HttpSession::Open(site->SessionOptions());
    ASSERT_TRUE(session);
    // A start page that keeps a run going a while, and what it links.
    auto index = TestPage("<html><body><a href=\"a.html\">A</a><img src=\"pic.gif\"></body></html>");
    index.delayMs = slowStartMs;
    site->Put("/index.html", index);
    site->Put("/a.html", TestPage("<html><body>a</body></html>"));
    site->Put("/pic.gif", TestPage(std::string(3000, 'g'), "image/gif"));
  }
  void TearDown() override {
    if (frame && frame->IsWindowAlive()) DestroyWindow(frame->hwnd());
    PumpMessages();
    frame.reset();
    GuiTest::TearDown();
  }

  TaskSettings SiteTask(int32_t scheduleFlags, const char* folder) {
    TaskSettings s = FreshDefaultSettings();
    s.threadCount = 1;
    CopyField(s.startUrl, (site->Origin(TestPort::Http) + "/index.html").c_str());
    CopyField(s.topUrl, (site->Origin(TestPort::Http) + "/").c_str());
    const std::string mirror = scratch.File(folder) + "\\";
    CreateDirectoryA(mirror.c_str(), nullptr);
    CopyField(s.storeFolder, mirror.c_str());
    s.scheduleFlags = scheduleFlags;
    return s;
  }
  std::string settingsPath() const { return scratch.File("storage.cfg"); }

  void OpenFrame() {
    MainFrameOptions options;
    options.settingsPath = settingsPath();
    options.session = session.get();
    options.sheet = &sheet;
    options.homeFolder = scratch.path() + "\\";
    frame = std::make_unique<MainFrame>(options);
    ASSERT_TRUE(frame->Open());
    MoveWindow(frame->hwnd(), 0, 0, 1000, 700, TRUE);
    PumpMessages();
  }
  Task* AddTask(const TaskSettings& settings) {
    auto made = frame->control().NewTask();
    made->EditSettings([&](TaskSettings& s, RunTexts&) { s = settings; });
    Task* task = frame->control().ValidateAndAddTask(std::move(made), TaskOrigin::New);
    PumpMessages();
    return task;
  }
  void Command(int id) { SendMessageA(frame->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static int32_t State(const Task* t) { return t->state.load(); }
  // Waits until no thread of the task runs any more.
  static bool Ended(Task* t) {
    return PumpUntil([t] { return !t->thread && State(t) != kStateRunning && State(t) != kStateSuspended; },
                     kLongWaitMs);
  }
  std::string StatusText() { return frame->statusBar()->GetText(0); }

  uint32_t slowStartMs = 4000;
  std::unique_ptr<TestSite> site;
  std::unique_ptr<HttpSession> session;
  ScratchFolder scratch;
  RecordingSheet sheet;
  std::unique_ptr<MainFrame> frame;
};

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

TEST_F(MainCommandsTest, EveryToolbarHasItsButtonsInOrder) {
  OpenFrame();
  constexpr Button kSep{-1, 0};
  const struct {
    const char* name;
    VToolBar* bar;
    std::vector<Button> buttons;
  } cases[] = {
      {"main",
       frame->toolBar(),
       {{0, 2031}, {12, 2043}, kSep, {7, 2033}, {8, 1120}, kSep, {4, 2039}, {5, 2040}, {6, 2041}, kSep,
        {10, 2016}, {11, 2036}}},
      {"task list", frame->taskList().toolBar(), {{1, 2021}, {22, 2039}, {2, 2019}, {3, 2020}, {9, 2035}}},
      {"file queue",
       frame->progress().queueHost().queuePane().toolBar(),
       {{7, 4005}, {17, 4003}, {14, 4001}, {13, 4002}, {15, 4004}}},
      {"filtered", frame->progress().queueHost().filteredPane().toolBar(), {{7, 4011}, {16, 4012}}},
      {"downloaded", frame->progress().downloadedPane().toolBar(), {{4, 4022}, {18, 4021}}},
      {"mirror structure", frame->structure().structurePane().toolBar(), {{19, 4041}, {20, 4042}, {21, 4043}}},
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
    EXPECT_EQ(frame->toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(b.id)) != 0, itemEnabled) << b.id;
  }
  // The structure window's buttons are always enabled.
  for (int id : {4041, 4042, 4043})
    EXPECT_NE(frame->structure().structurePane().toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)), 0);
}

// Pointing at a menu item shows its string in the status bar, a popup shows
// nothing, and leaving the menu shows "Ready"; a button's tooltip is the
// same string, and when the tooltip goes the status bar says "Ready" again.
TEST_F(MainCommandsTest, MenuItemsAndButtonsShowTheirHelpInTheStatusBar) {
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
    SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(p, MF_POPUP | MF_HILITE), reinterpret_cast<LPARAM>(bar));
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

// The pointer rests on the task list's Stop button during a run, so its
// tooltip shows "Stops the running task"; once the pointer is gone and the
// run is over, the status bar says "Ready" again.
TEST_F(MainCommandsTest, TheStatusBarSaysReadyOnceThePointerLeavesAButton) {
  OpenFrame();
  Task* task = AddTask(SiteTask(0, "pointer"));
  ASSERT_NE(task, nullptr);
  Command(ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return State(task) == kStateRunning; }));
  PumpUntil([&] { return frame->taskList().toolBar()->Send(TB_ISBUTTONENABLED, ID_STOP) != 0; });

  VToolBar* pane = frame->taskList().toolBar();
  const int index = static_cast<int>(pane->Send(TB_COMMANDTOINDEX, ID_STOP));
  RECT button{};
  ASSERT_TRUE(pane->Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)));
  POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(pane->hwnd(), &centre);
  SetCursorPos(centre.x - 1, centre.y);
  PumpMessages();
  SetCursorPos(centre.x, centre.y);
  const bool shown = PumpUntil([&] { return StatusText() == "Stops the running task"; }, 10000);
  // Away from every button: on the list's empty part.
  RECT list;
  GetWindowRect(frame->taskList().list().hwnd(), &list);
  SetCursorPos(list.left + 40, list.bottom - 40);
  ASSERT_TRUE(Ended(task));
  if (!shown) GTEST_SKIP() << "no tooltip came on this display; nothing to take back";
  EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Ready"; }, 15000)) << "still: " << StatusText();
}

// ---- Commands on every task -------------------------------------------------------

// Run All runs every task that is not running (a suspended one too) and
// leaves a running run alone; Suspend All suspends the running ones only
// (a suspended task stays suspended, a waiting one waits); Stop All stops
// the running and the suspended.
TEST_F(MainCommandsTest, RunAllStopAllAndSuspendAllActOnEveryTask) {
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

// ---- Closing and the settings file ---------------------------------------------------

TaskSettings Named(TaskSettings s, const char* folderMark, int32_t scheduleFlags, DWORD lastSuccessLow) {
  std::string folder = s.storeFolder;
  folder += folderMark;
  CopyField(s.storeFolder, folder.c_str());
  s.scheduleFlags = scheduleFlags;
  s.lastSuccessTime.dwLowDateTime = lastSuccessLow;
  s.lastSuccessTime.dwHighDateTime = lastSuccessLow ? 0x01D0 : 0;
  return s;
}

// Closing saves the defaults and every task with its settings of the
// moment; a one-time task that has succeeded is removed instead.
TEST_F(MainCommandsTest, ClosingSavesEveryTaskAndRemovesTheDoneOnce) {
  const TaskSettings base = SiteTask(kScheduleDaily | kScheduleTimeGiven, "close");
  const struct {
    const char* mark;
    int32_t schedule;
    DWORD lastSuccess;
    bool kept;
  } cases[] = {
      {"daily", kScheduleDaily | kScheduleTimeGiven, 0, true},
      {"daily-done", kScheduleDaily | kScheduleTimeGiven, 4242, true},  // repeats: not done once
      {"once-done", kScheduleOnceThisRun, 4242, false},
      {"date-done", kScheduleOnceAtDate, 77, false},
      {"date-waiting", kScheduleOnceAtDate, 0, true},
  };
  {
    SettingsFile file(settingsPath().c_str());
    ASSERT_TRUE(file.IsOpen());
    for (const auto& c : cases) {
      TaskSettings s = Named(base, c.mark, c.schedule, c.lastSuccess);
      s.scheduleDate.wYear = 2099;  // the waiting one waits
      s.scheduleDate.wMonth = 1;
      s.scheduleDate.wDay = 1;
      ASSERT_TRUE(file.SaveTaskSettings(&s, nullptr));
    }
    file.Close();
  }
  OpenFrame();
  ASSERT_EQ(frame->control().tasks().size(), std::size(cases));
  // Changes of the moment: the defaults and the first task.
  frame->control().defaults().threadCount = 2;
  frame->control().tasks()[0]->EditSettings([](TaskSettings& s, RunTexts&) { s.threadCount = 3; });

  SendMessageA(frame->hwnd(), WM_CLOSE, 0, 0);
  PumpMessages();
  ASSERT_FALSE(frame->IsWindowAlive());
  EXPECT_TRUE(frame->lastSaveOk());
  frame.reset();

  SettingsFile file(settingsPath().c_str());
  std::vector<TaskSettings> mission;
  file.LoadMission(&mission);
  std::vector<std::string> kept, expected;
  for (const TaskSettings& s : mission) kept.push_back(s.storeFolder);
  for (const auto& c : cases)
    if (c.kept) expected.push_back(std::string(base.storeFolder) + c.mark);
  EXPECT_EQ(kept, expected);
  ASSERT_FALSE(mission.empty());
  EXPECT_EQ(mission[0].threadCount, 3);
  TaskSettings defaults = FreshDefaultSettings();
  ASSERT_TRUE(file.LoadTaskSettings(&defaults, kDefaultConfigName));
  EXPECT_EQ(defaults.threadCount, 2);
  file.Close();
}

// A log line that comes too soon after a write waits in memory; the
// window's timer writes it within its delay, with nothing else happening.
TEST_F(MainCommandsTest, TheWindowsTimerWritesPendingLogLines) {
  OpenFrame();
  Task* task = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "log"));
  ASSERT_NE(task, nullptr);
  const std::string name = task->settings().storageName;
  ASSERT_FALSE(name.empty());
  const char* line = "a line the timer writes 5f3a";
  frame->settings().AppendLogLine(line, name.c_str());
  ASSERT_TRUE(frame->settings().HasPendingChanges()) << "the line went to the disk at once: nothing to wait for";
  EXPECT_TRUE(PumpUntil([&] { return !frame->settings().HasPendingChanges(); }, 15000));
  std::string bytes;
  ASSERT_TRUE(testing::ReadWholeFile(settingsPath(), &bytes));
  EXPECT_NE(bytes.find(line), std::string::npos) << "the line is not in the file";
}

// A save that fails is shown to the user in a message box with the reason.
std::string g_boxText;
void CALLBACK AnswerSettingsBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", AppName());
  if (!box) return;
  KillTimer(nullptr, id);
  g_boxText = testing::WindowText(GetDlgItem(box, 0xFFFF));
  SendMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(MainCommandsTest, AFailedSaveIsShownInAMessageBox) {
  OpenFrame();
  Task* task = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "fails"));
  ASSERT_NE(task, nullptr);
  // A folder where the new file would be written blocks every replace.
  const std::string blocker = settingsPath() + ".new";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  sheet.confirm = true;
  g_boxText.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerSettingsBox);
  Command(ID_TASK_SETTINGS);  // confirmed: the task is saved
  KillTimer(nullptr, timer);
  RemoveDirectoryA(blocker.c_str());
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_NE(g_boxText.find("could not be saved"), std::string::npos) << g_boxText;
  EXPECT_NE(g_boxText.find(settingsPath()), std::string::npos) << g_boxText;
}

// ---- The splitter ----------------------------------------------------------------

// A scheduled start (5702) and a dropped text (0xD01) that arrive while the
// bar between the task list and the right side is dragged are handled
// during the drag, not lost.
TEST_F(MainCommandsTest, DueStartsAndDropsArriveDuringASplitterDrag) {
  OpenFrame();
  TaskSettings daily = SiteTask(kScheduleDaily | kScheduleTimeGiven, "due");
  ::SYSTEMTIME now;
  GetLocalTime(&now);
  daily.scheduleTime.wHour = static_cast<WORD>((now.wHour + 12) % 24);  // hours away
  Task* task = AddTask(daily);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->scheduleEntryId, 0u);
  ASSERT_EQ(State(task), kStateWaiting);

  RECT bar;
  frame->GetBarRect(&bar);
  const int x = (bar.left + bar.right) / 2;
  const int y = (bar.top + bar.bottom) / 2;
  const int before = frame->position;
  auto post = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
    ASSERT_TRUE(PostMessageA(frame->hwnd(), msg, wParam, lParam));
  };
  const char* url = "http://www.example.org/dropped.html";
  char* copy = static_cast<char*>(std::malloc(std::strlen(url) + 1));
  std::strcpy(copy, url);
  post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 60, y));
  post(WM_SCHEDULE_DUE, task->scheduleEntryId, static_cast<LPARAM>(ScheduleReason::ScheduledStart));
  post(WM_URL_DROPPED, 0, reinterpret_cast<LPARAM>(copy));
  post(WM_LBUTTONUP, 0, MAKELPARAM(x + 60, y));
  SendMessageA(frame->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));

  // Back from the drag, before any other message is handled.
  EXPECT_EQ(frame->position, before + 60);
  EXPECT_EQ(State(task), kStateRunning) << "the due start was lost";
  ASSERT_EQ(sheet.calls.size(), 1u) << "the drop was lost";
  EXPECT_EQ(sheet.calls[0].startUrl, url);
  EXPECT_TRUE(sheet.calls[0].duringDrag);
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
TEST_F(MainCommandsTest, TheMirrorStructureWindowTakesTheRightSideAndGivesItBack) {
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
    buttons->Send(TB_GETITEMRECT, static_cast<WPARAM>(buttons->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id))),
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

// ---- Opening pages in the viewer --------------------------------------------------

// The ".htm" class of this process names a stand-in viewer that records
// the command line it was started with; no browser answers DDE, so the
// launcher starts that viewer with the target.
class ViewerCommandsTest : public MainCommandsTest {
 protected:
  void SetUp() override {
    MainCommandsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    classesPath_ = "Software\\Ottervane tests\\viewer classes " + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, classesPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &classes_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_), ERROR_SUCCESS);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string stub = self;
    stub = stub.substr(0, stub.rfind('\\') + 1) + "dde_browser_stub.exe";
    ASSERT_NE(GetFileAttributesA(stub.c_str()), INVALID_FILE_ATTRIBUTES) << stub;
    // Pages, the help file and the exported log open in it, and folders
    // are explored with it.
    for (const char* extension : {".htm", ".chm", ".txt"}) ASSERT_TRUE(SetDefault(extension, "ov.viewer"));
    const std::string command = "\"" + stub + "\" \"%1\"";
    ASSERT_TRUE(SetDefault("ov.viewer\\shell\\open\\command", command));
    // (A folder ends with "\\": quoted, the C runtime would read it as an
    // escaped quote.  The scratch folder has no spaces.)
    for (const char* folder : {"Folder", "Directory"})
      ASSERT_TRUE(SetDefault(std::string(folder) + "\\shell\\explore\\command", "\"" + stub + "\" %1"));
    record_ = std::make_unique<testing::ScopedEnv>("OV_STUB_RECORD", RecordPath().c_str());
    // A run that ends soon.
    site->Put("/index.html", TestPage("<html><body><a href=\"a.html\">A</a><img src=\"pic.gif\"></body></html>"));
  }
  void TearDown() override {
    record_.reset();
    if (classes_) {
      RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
      RegCloseKey(classes_);
      RegDeleteTreeA(HKEY_CURRENT_USER, classesPath_.c_str());
      RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Ottervane tests");
    }
    MainCommandsTest::TearDown();
  }
  std::string RecordPath() const { return scratch.File("viewer.start"); }
  // The one argument the viewer was started with after `command`; empty
  // when it was not started within the time-out.
  std::string ViewerTarget(const std::function<void()>& command) {
    DeleteFileA(RecordPath().c_str());
    command();
    std::string text;
    if (!PumpUntil([&] { return testing::ReadWholeFile(RecordPath(), &text); }, kLongWaitMs)) return "";
    std::string args, target;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (line.rfind("args=", 0) == 0) args = line.substr(5);
      if (line.rfind("arg1=", 0) == 0) target = line.substr(5);
      at = end + 1;
    }
    return args == "2" ? target : "(" + args + " arguments) " + text;
  }
  // Runs the task to its end.
  Task* RunToTheEnd() {
    Task* task = AddTask(SiteTask(0, "viewed"));
    if (!task) return nullptr;
    Command(ID_RUN);
    PumpUntil([&] { return State(task) == kStateRunning; });
    return Ended(task) ? task : nullptr;
  }
  int DownloadedRow(const char* path) {
    VListView& list = frame->progress().downloadedPane().list();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      char text[300] = {};
      list.GetItemText(text, row, 0, 299);
      if (std::string(text) == path) return row;
    }
    return -1;
  }

 private:
  bool SetDefault(const std::string& key, const std::string& value) {
    HKEY sub = nullptr;
    if (RegCreateKeyExA(classes_, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool ok = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(sub);
    return ok;
  }
  std::string classesPath_;
  HKEY classes_ = nullptr;
  std::unique_ptr<testing::ScopedEnv> record_;
};

// Browse Offline shows the start page's file, or its folder once the file
// is gone; the downloaded list's "Open resource" shows the selected
// entry's file; the maker's page is the address the window was given.
TEST_F(ViewerCommandsTest, PagesFilesAndTheMakersPageOpenInTheViewer) {
  OpenFrame();
  Task* task = RunToTheEnd();
  ASSERT_NE(task, nullptr);
  const std::string start = task->texts().startLocalPath;
  ASSERT_NE(GetFileAttributesA(start.c_str()), INVALID_FILE_ATTRIBUTES) << start;

  EXPECT_EQ(ViewerTarget([&] { Command(ID_BROWSE_OFFLINE); }), start);

  const int row = DownloadedRow("/pic.gif");
  ASSERT_GE(row, 0);
  frame->progress().downloadedPane().list().SelectRange(row, row, true);
  PumpMessages();
  char stored[300] = {};
  frame->progress().downloadedPane().list().GetItemText(stored, row, 1, 299);
  EXPECT_EQ(ViewerTarget([&] { Command(ID_DOWNLOADED_OPEN); }), stored);

  ASSERT_TRUE(DeleteFileA(start.c_str()));
  EXPECT_EQ(ViewerTarget([&] { Command(ID_BROWSE_OFFLINE); }), start.substr(0, start.rfind('\\')));
}

TEST_F(ViewerCommandsTest, TheMakersPageIsTheAddressTheWindowIsGiven) {
  MainFrameOptions options;
  options.settingsPath = settingsPath();
  options.sheet = &sheet;
  options.makerHomePage = site->Origin(TestPort::Http) + "/maker.html";
  frame = std::make_unique<MainFrame>(options);
  ASSERT_TRUE(frame->Open());
  EXPECT_EQ(ViewerTarget([&] { Command(ID_MAKER_HOME_PAGE); }), options.makerHomePage);
}

// "Forces refresh downloading" fetches the selected entry again: a picture
// at once, a page after asking whether its links are to be fetched too.
std::string g_question;
void CALLBACK AnswerNo(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", "Refresh");
  if (!box) return;
  KillTimer(nullptr, id);
  g_question = testing::WindowText(GetDlgItem(box, 0xFFFF));
  SendMessageA(box, WM_COMMAND, IDNO, 0);
}

TEST_F(ViewerCommandsTest, ForcedRefreshFetchesTheSelectedEntryAgain) {
  OpenFrame();
  Task* task = RunToTheEnd();
  ASSERT_NE(task, nullptr);
  auto fetches = [&](const std::string& target) {
    int n = 0;
    for (const auto& r : site->Requests())
      if (r.method == "GET" && r.target == target) ++n;
    return n;
  };
  const struct {
    const char* path;
    bool asks;
  } cases[] = {{"/pic.gif", false}, {"/a.html", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = fetches(c.path);
    const int row = DownloadedRow(c.path);
    ASSERT_GE(row, 0);
    frame->progress().downloadedPane().list().SelectRange(row, row, true);
    PumpMessages();
    g_question.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerNo);
    Command(ID_DOWNLOADED_REFRESH);
    KillTimer(nullptr, timer);
    EXPECT_EQ(!g_question.empty(), c.asks) << g_question;
    ASSERT_TRUE(PumpUntil([&] { return fetches(c.path) > before; }, kLongWaitMs));
    ASSERT_TRUE(Ended(task));
    EXPECT_EQ(State(task), kStateFinished);
    PumpMessages();
  }
}

// The help file of the home folder; the task's log, exported; the store
// folder, explored.  Clearing the log leaves nothing to show.
TEST_F(ViewerCommandsTest, HelpLogAndStoreFolderAreShown) {
  const std::string help = scratch.File("ottervane.chm");
  ASSERT_TRUE(testing::WriteWholeFile(help, "help"));
  OpenFrame();
  EXPECT_EQ(ViewerTarget([&] { Command(ID_HELP_CONTENTS); }), help);

  Task* task = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "logged"));
  ASSERT_NE(task, nullptr);
  const char* line = "a line of the task's log 77c1";
  frame->settings().AppendLogLine(line, task->settings().storageName);
  const std::string exported = ViewerTarget([&] { Command(ID_LOG_FILE); });
  EXPECT_EQ(exported, frame->settings().ExportedLogPath());
  std::string text;
  EXPECT_TRUE(testing::ReadWholeFile(exported, &text));
  EXPECT_NE(text.find(line), std::string::npos) << text;

  Command(ID_CLEAR_LOG);
  EXPECT_EQ(frame->settings().ShowLog(task->settings().storageName), ShowLogResult::kNoLog);

  std::string folder = task->settings().storeFolder;
  EXPECT_EQ(ViewerTarget([&] { Command(ID_EXPLORE_STRUCTURE); }), folder);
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
TEST_F(ViewerCommandsTest, EveryMenuItemIsACommandOfTheWindow) {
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
TEST_F(MainCommandsTest, SettingsCommandsOpenTheSheetOnTheirPage) {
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
TEST_F(MainCommandsTest, BarsHideAndShowAndDeleteRemovesTheTask) {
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
