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

}  // namespace
}  // namespace ov
