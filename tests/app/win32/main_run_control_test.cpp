// Run control as the user drives it: the buttons of the task list clicked
// with the mouse, the Scheduling page confirmed in the program's own sheet,
// and what the menu, the toolbars, the task's row and the status bar say at
// every step.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "resources/resource_ids.h"
#include "scheduler/scheduler.h"
#include "settings_ui/settings_ids.h"
#include "tasks/settings_file.h"
#include "tests/app/win32/main_frame_fixture.h"
#include "tests/support/fake_clock.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::TestPage;
using testing::TestResource;

// A press of the button with the mouse: down and up on its middle.
void ClickButton(VToolBar* bar, int id) {
  RECT r{};
  const LRESULT index = bar->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(id));
  ASSERT_GE(index, 0) << id;
  bar->Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(bar->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(bar->hwnd(), WM_LBUTTONUP, 0, at);
  PumpMessages();
}

class RunControlTest : public MainFrameTest {
 protected:
  // A file that comes slowly (some nine seconds), linked from the start
  // page with two small ones after it.
  void PutSlowFile(uint32_t pieceDelayMs) {
    TestResource slow = TestPage(big, "application/octet-stream");
    slow.pieceDelayMs = pieceDelayMs;
    slow.lastModified = 1600000000;
    site->Put("/big.bin", slow);
    site->Put("/index.html", TestPage("<html><body><a href=\"big.bin\">big</a><a href=\"a.html\">A</a>"
                                      "<img src=\"pic.gif\"></body></html>"));
  }
  uint64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  bool MenuChecked(int id) { return GetMenuState(GetMenu(frame->hwnd()), id, MF_BYCOMMAND) & MF_CHECKED; }
  bool MenuEnabled(int id) { return !(GetMenuState(GetMenu(frame->hwnd()), id, MF_BYCOMMAND) & MF_GRAYED); }
  VToolBar* Pane() { return frame->taskList().toolBar(); }
  bool PaneChecked(int id) { return Pane()->Send(TB_ISBUTTONCHECKED, static_cast<WPARAM>(id)) != 0; }
  bool PaneEnabled(int id) { return Pane()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)) != 0; }
  std::string RowText() {
    char text[300] = {};
    frame->taskList().list().GetItemText(text, 0, 0, 299);
    return text;
  }
  // The menu, the task list's buttons and the task's state tell one story.
  void ExpectCommandsShow(Task* task, int32_t state) {
    SCOPED_TRACE(TaskStateName(state));
    EXPECT_EQ(State(task), state);
    const bool running = state == kStateRunning, suspended = state == kStateSuspended;
    EXPECT_EQ(MenuChecked(ID_RUN), running);
    EXPECT_EQ(PaneChecked(ID_RUN), running);
    EXPECT_EQ(MenuChecked(ID_SUSPEND), suspended);
    EXPECT_EQ(PaneChecked(ID_SUSPEND), suspended);
    EXPECT_EQ(MenuEnabled(ID_STOP), PaneEnabled(ID_STOP));
  }

  const std::string big = std::string(300000, 'b');
};

// Stop lets the thread finish its file while the row and the status bar
// say "stopping" and Stop stays pressable; Stop again ends the transfer at
// once, and the next run fetches the rest of the file by range.
TEST_F(RunControlTest, StopAgainEndsTheTransfersAtOnceAndTheNextRunResumesThem) {
  PutSlowFile(20);
  OpenFrame();
  // The pointer away from every button: a tooltip's help would stand in
  // the status bar for as long as it shows.
  SetCursorPos(1270, 1010);
  Task* task = AddTask(SiteTask(0, "stopping"));
  ASSERT_NE(task, nullptr);
  const std::string host = RowText();
  const std::string file = task->settings().storeFolder + std::string("big.bin");
  // What arrives waits beside the name ("{p}" behind it) until it is whole.
  const std::string beside = file + "{p}";
  ClickButton(Pane(), ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return FileSize(beside) > 0; }, kLongWaitMs)) << "the slow file did not begin";

  ClickButton(Pane(), ID_STOP);
  EXPECT_EQ(State(task), kStateStopRequested);
  EXPECT_EQ(RowText(), host + " (stopping)");
  EXPECT_TRUE(PumpUntil([&] { return StatusText().find("Stopping") != std::string::npos; }, 5000)) << StatusText();
  EXPECT_TRUE(PaneEnabled(ID_STOP));
  EXPECT_TRUE(MenuEnabled(ID_STOP));
  PumpUntil([] { return false; }, 300);
  EXPECT_NE(task->thread, nullptr) << "the first Stop ended the transfer";

  // Stop All, pressed now, is the second Stop: the file ends where it is.
  Command(ID_STOP_ALL);
  EXPECT_TRUE(PumpUntil([&] { return !task->thread; }, 3000)) << "the transfer went on";
  const uint64_t part = FileSize(beside);
  EXPECT_GT(part, 0u);
  EXPECT_LT(part, big.size());
  EXPECT_EQ(RowText(), host);
  EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Ready"; }, 5000)) << StatusText();
  EXPECT_FALSE(PaneEnabled(ID_STOP));

  PutSlowFile(0);
  site->ClearLog();
  ClickButton(Pane(), ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return State(task) == kStateFinished && !task->thread; }, kLongWaitMs));
  std::vector<std::string> ranges;
  for (const auto& r : site->Requests())
    for (const std::string& l : r.Lines("Range")) ranges.push_back(r.target + " " + l);
  EXPECT_EQ(ranges, (std::vector<std::string>{"/big.bin Range: bytes=" + std::to_string(part) + "-"}));
  EXPECT_EQ(FileSize(file), big.size());
}

// Suspend and Run from the task list's buttons: the menu and the buttons
// follow the task's state at every press, and Run resumes the suspended
// task at once, its thread going on with the queue in the same run.
TEST_F(RunControlTest, SuspendAndRunFromTheButtonsAgreeWithTheMenuAndResume) {
  PutSlowFile(10);
  OpenFrame();
  Task* task = AddTask(SiteTask(0, "suspending"));
  ASSERT_NE(task, nullptr);
  const std::string file = task->settings().storeFolder + std::string("big.bin");
  ClickButton(Pane(), ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return FileSize(file) > 0; }, kLongWaitMs));
  ExpectCommandsShow(task, kStateRunning);

  ClickButton(Pane(), ID_SUSPEND);
  ExpectCommandsShow(task, kStateSuspended);
  ClickButton(Pane(), ID_SUSPEND);  // again: still suspended, and shown so
  ExpectCommandsShow(task, kStateSuspended);

  ClickButton(Pane(), ID_RUN);
  ExpectCommandsShow(task, kStateRunning);
  ASSERT_TRUE(PumpUntil([&] { return State(task) == kStateFinished && !task->thread; }, kLongWaitMs));
  ExpectCommandsShow(task, kStateFinished);
  // One run, which fetched what was queued after the big file.
  std::vector<TaskSettings> history;
  EXPECT_EQ(frame->settings().LoadHistory(&history), 1);
  EXPECT_NE(GetFileAttributesA((task->settings().storeFolder + std::string("a.html")).c_str()),
            INVALID_FILE_ATTRIBUTES);
}

// What the timer does inside the sheet's modal loop: Daily, "Every day at
// the specified time:" with the time asked for, and OK.
int g_hour = 0, g_minute = 0;
bool g_sheetDone = false;

void CALLBACK SetDailyOnTheSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND sheet = FindWindowA(nullptr, "Edit task's sheduling");
  if (!sheet) return;  // not up yet
  KillTimer(nullptr, id);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  SendMessageA(GetDlgItem(page, IDC_KIND_DAILY), BM_CLICK, 0, 0);
  HWND panel = nullptr;
  for (HWND child = GetWindow(page, GW_CHILD); child && !panel; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgItem(child, IDC_PANEL_DAILY_AT_TIME)) panel = child;
  if (panel) {
    SendMessageA(GetDlgItem(panel, IDC_PANEL_DAILY_AT_TIME), BM_CLICK, 0, 0);
    SetDlgItemTextA(panel, IDC_PANEL_HOUR, std::to_string(g_hour).c_str());
    SetDlgItemTextA(panel, IDC_PANEL_MINUTE, std::to_string(g_minute).c_str());
  }
  g_sheetDone = panel != nullptr;
  PostMessageA(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
}

// A daily time set on the Scheduling page of a listed task starts the task
// when the program's clock reaches it, without a restart of the program.
TEST_F(RunControlTest, ADailyTimeSetOnTheSchedulingPageStartsTheTaskThen) {
  testing::FakeClock fake;
  fake.SetUtc(SystemClock().NowUtc());
  clock = &fake;
  realSheet = true;
  OpenFrame();
  Task* task = AddTask(SiteTask(0, "daily"));
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->scheduleEntryId, 0u);
  SYSTEMTIME at;
  ASSERT_TRUE(FileTimeToSystemTime(U64ToFileTime(FileTimeToU64(fake.NowLocal()) + 2 * 600'000'000ULL), &at));
  g_hour = at.wHour;
  g_minute = at.wMinute;
  g_sheetDone = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &SetDailyOnTheSheet);
  Command(ID_SCHEDULING);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_sheetDone) << "the daily panel was not found";
  EXPECT_EQ(task->settings().scheduleFlags, kScheduleDaily | kScheduleTimeGiven);
  EXPECT_NE(task->scheduleEntryId, 0u) << "the schedule was not made again";
  EXPECT_EQ(State(task), kStateWaiting);

  // Not yet at the time; then past it.
  (void)frame->scheduler().RunOnce();
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(task->thread, nullptr) << "started before its time";
  fake.Advance(3 * 60 * 1000);
  (void)frame->scheduler().RunOnce();
  EXPECT_TRUE(PumpUntil([&] { return task->thread != nullptr || State(task) == kStateFinished; }, 10000))
      << "the daily start did not come";
  EXPECT_TRUE(Ended(task));
  EXPECT_EQ(State(task), kStateFinished);
}

}  // namespace
}  // namespace ov
