// What the main window opens in the viewer: the start page or its folder,
// a downloaded file, the maker's page, the help file, the exported log and
// the store folder; and a downloaded entry fetched again on request.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "resources/resource_ids.h"
#include "tasks/settings_file.h"
#include "tests/app/win32/main_frame_fixture.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::TestPage;
using testing::TestPort;

// Browse Offline shows the start page's file, or its folder once the file
// is gone; the downloaded list's "Open resource" shows the selected
// entry's file.
TEST_F(ViewerFrameTest, TheStartPageItsFolderAndDownloadedFilesOpenInTheViewer) {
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

TEST_F(ViewerFrameTest, TheMakersPageIsTheAddressTheWindowIsGiven) {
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

TEST_F(ViewerFrameTest, ForcedRefreshFetchesTheSelectedEntryAgain) {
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
TEST_F(ViewerFrameTest, HelpLogAndStoreFolderAreShown) {
  // The exported log lies in the temporary folder, which the other test
  // programs share, and each of them deletes it when it closes its
  // settings file: this one gets a temporary folder of its own.
  testing::ScopedEnv tmp("TMP", scratch.path().c_str());
  testing::ScopedEnv temp("TEMP", scratch.path().c_str());
  const std::string help = scratch.Sub("ottervane.chm");
  ASSERT_TRUE(testing::WriteTextFile(help, "help"));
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

  // The folder arrives whole, without a quote that its final backslash escaped.
  std::string folder = task->settings().storeFolder;
  ASSERT_EQ(folder.back(), '\\');
  folder.pop_back();
  EXPECT_EQ(ViewerTarget([&] { Command(ID_EXPLORE_STRUCTURE); }), folder);
}

}  // namespace
}  // namespace ov
