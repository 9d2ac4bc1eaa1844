// What the main window does around its commands: closing saves the tasks,
// its timer writes pending log lines, a failed save is shown, and messages
// that arrive while the splitter is dragged are handled.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dragdrop/url_drop_target.h"
#include "framework/application.h"
#include "resources/resource_ids.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"
#include "tests/app/win32/main_frame_fixture.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::TestPage;
using testing::TestPort;

// ---- Closing and the settings file ---------------------------------------------------

// `s` with its store folder marked (how the saved tasks are told apart), a
// schedule and, unless 0, a last success.
TaskSettings Marked(TaskSettings s, const char* folderMark, int32_t scheduleFlags, DWORD lastSuccessLow) {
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
TEST_F(MainFrameTest, ClosingSavesEveryTaskAndRemovesTheDoneOnce) {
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
      TaskSettings s = Marked(base, c.mark, c.schedule, c.lastSuccess);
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
TEST_F(MainFrameTest, TheWindowsTimerWritesPendingLogLines) {
  OpenFrame();
  Task* task = AddTask(SiteTask(kScheduleDaily | kScheduleTimeGiven, "log"));
  ASSERT_NE(task, nullptr);
  const std::string name = task->settings().storageName;
  ASSERT_FALSE(name.empty());
  const char* line = "a line the timer writes 5f3a";
  frame->settings().AppendLogLine(line, name.c_str());
  ASSERT_TRUE(frame->settings().HasPendingChanges())
      << "the line went to the disk at once: nothing to wait for";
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

TEST_F(MainFrameTest, AFailedSaveIsShownInAMessageBox) {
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
TEST_F(MainFrameTest, DueStartsAndDropsArriveDuringASplitterDrag) {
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
