// The main window in this process, on the X display under Wine, with the
// program's own resources: a stored start-up task runs against the
// loopback server to its end (rows, images, statistics, downloaded list,
// saving at close, the mirror the tool makes), the command states, the
// queue commands and a dropped text.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/win32/main_frame.h"
#include "common/text_helpers.h"
#include "dragdrop/url_drop_target.h"
#include "framework/application.h"
#include "platform/http.h"
#include "resources/resource_ids.h"
#include "tasks/settings_file.h"
#include "tests/framework/gui_test.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::TempFolder;
using testing::TestPage;
using testing::TestPort;
using testing::TestSite;

// Stands in for the settings sheet: records what it was opened with and
// answers as told.
class FakeSheet final : public TaskSheet {
 public:
  struct Call {
    std::string caption;
    SheetPage page;
    std::string startUrl, storeFolder;
  };
  bool Edit(HWND, Task* task, const char* caption, SheetPage page) override {
    calls.push_back({caption, page, task->settings().startUrl, task->settings().storeFolder});
    if (confirm && fix) task->EditSettings([this](TaskSettings& s, RunTexts&) { fix(s); });
    return confirm;
  }
  std::vector<Call> calls;
  bool confirm = false;
  std::function<void(TaskSettings&)> fix;  // what the user enters on confirming
};

// The test site: a start page with two pages and a picture; one page links
// one more.  `delayMs` slows the start page down (a run that lasts),
// `eachDelayMs` every other file (a run that can be watched as it goes).
void PutSite(TestSite& site, uint32_t delayMs = 0, uint32_t eachDelayMs = 0) {
  auto index = TestPage(
      "<html><head><title>Start</title></head><body><a href=\"a.html\">A</a> <a href=\"docs/b.html\">B</a>"
      "<img src=\"pic.gif\"></body></html>");
  index.delayMs = delayMs;
  site.Put("/index.html", index);
  auto slowed = [eachDelayMs](testing::TestResource r) {
    r.delayMs = eachDelayMs;
    return r;
  };
  site.Put("/a.html", slowed(TestPage("<html><body><a href=\"docs/c.html\">C</a></body></html>")));
  site.Put("/docs/b.html", slowed(TestPage("<html><body><a href=\"../index.html\">home</a></body></html>")));
  site.Put("/docs/c.html", slowed(TestPage("<html><body>last</body></html>")));
  std::string picture(150000, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 + i / 256);
  // Half of the picture, then a pause: the statistics show it part way, also
  // on a machine so busy that a whole answer comes between two looks.
  testing::TestResource pic = slowed(TestPage(picture, "image/gif"));
  pic.pauseAfter = 75000;
  pic.pauseMs = eachDelayMs == 0 ? 0 : 500;
  site.Put("/pic.gif", pic);
}

std::string Folder(const TempFolder& scratch, const char* name) {
  const std::string folder = scratch.Sub(name) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Every file under `folder` with its bytes, by relative name.
void ReadTree(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>* out) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ReadTree(folder + name + "\\", prefix + name + "/", out);
    } else {
      std::ifstream in(folder + name, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      (*out)[prefix + name] = bytes.str();
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
}

// Runs the console tool beside this test program; its exit code.
int RunTool(const std::string& arguments, const std::string& folder) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string exe = self;
  exe = exe.substr(0, exe.rfind('\\') + 1) + "ottervane-cli.exe";
  std::string command = "\"" + exe + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder.c_str(), &si,
                      &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

class MainWindowTest : public testing::GuiTest {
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
  }
  void TearDown() override {
    if (frame && frame->IsWindowAlive()) DestroyWindow(frame->hwnd());
    testing::PumpMessages();
    frame.reset();
    GuiTest::TearDown();
  }

  // A stored task of the site, written to a new settings file.
  TaskSettings StoredTask(int32_t scheduleFlags, const std::string& mirror, int threads = 0) {
    TaskSettings s = FreshDefaultSettings();
    if (threads) s.threadCount = threads;
    CopyField(s.startUrl, (site->Origin(TestPort::Http) + "/index.html").c_str());
    CopyField(s.topUrl, (site->Origin(TestPort::Http) + "/").c_str());
    CopyField(s.storeFolder, mirror.c_str());
    s.scheduleFlags = scheduleFlags;
    return s;
  }
  void WriteSettings(const std::vector<TaskSettings>& tasks) {
    SettingsFile file(settingsPath().c_str());
    ASSERT_TRUE(file.IsOpen());
    for (TaskSettings t : tasks) ASSERT_TRUE(file.SaveTaskSettings(&t, nullptr));
    file.Close();
  }
  std::string settingsPath() const { return scratch.Sub("storage.cfg"); }

  void OpenFrame() {
    MainFrameOptions options;
    options.settingsPath = settingsPath();
    options.session = session.get();
    options.sheet = &sheet;
    frame = std::make_unique<MainFrame>(options);
    ASSERT_TRUE(frame->Open());
    MoveWindow(frame->hwnd(), 0, 0, 1000, 700, TRUE);
    testing::PumpMessages();
  }

  int RowImage(int row) {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!frame->taskList().list().Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return -1;
    return item.iImage;
  }
  std::string StatisticsText(int id) {
    return testing::WindowText(GetDlgItem(frame->progress().statistics().hwnd(), id));
  }
  UINT MenuState(int id) { return GetMenuState(GetMenu(frame->hwnd()), static_cast<UINT>(id), MF_BYCOMMAND); }
  bool Enabled(int id) { return !(MenuState(id) & (MF_GRAYED | MF_DISABLED)); }
  bool Checked(int id) { return (MenuState(id) & MF_CHECKED) != 0; }
  Task* OnlyTask() { return frame->control().tasks().empty() ? nullptr : frame->control().tasks()[0]; }
  int32_t State(Task* t) { return t->state.load(); }

  std::unique_ptr<TestSite> site;
  std::unique_ptr<HttpSession> session;
  TempFolder scratch;
  FakeSheet sheet;
  std::unique_ptr<MainFrame> frame;
};

TEST_F(MainWindowTest, AStartupTaskRunsToItsEndAndClosingSavesIt) {
  // Each file waits a moment: the whole run would otherwise be over
  // before the first look at the window.
  PutSite(*site, 0, 150);
  const std::string mirror = Folder(scratch, "window");
  WriteSettings({StoredTask(kScheduleAtStartup, mirror)});
  OpenFrame();

  // Loaded, listed, selected, and started by the scheduler.
  ASSERT_EQ(frame->taskList().list().GetItemCount(), 1);
  Task* task = OnlyTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(frame->SelectedTask(), task);
  char host[64];
  frame->taskList().list().GetItemText(host, 0, 0, 63);
  EXPECT_STREQ(host, "127.0.0.1");

  std::set<int> images;
  std::set<std::string> threadTexts;
  bool sawProgress = false;
  const bool ended = testing::PumpUntil(
      [&] {
        images.insert(RowImage(0));
        threadTexts.insert(StatisticsText(IDC_STAT_THREAD0));
        if (StatisticsText(IDC_STAT_PERCENT0) != "0 %") sawProgress = true;
        return RowImage(0) == kImageFinished && !task->thread;
      },
      60000);
  ASSERT_TRUE(ended) << "last image " << RowImage(0) << ", state " << State(task);
  EXPECT_TRUE(images.count(kImageRunning)) << "the running image never showed";
  EXPECT_TRUE(sawProgress) << "the statistics rows never moved";
  EXPECT_GT(threadTexts.size(), 1u) << "the thread column never showed a path";
  EXPECT_EQ(State(task), kStateFinished);

  // The downloaded list: every resource once, fetched in this run ("new").
  VListView& downloaded = frame->progress().downloadedPane().list();
  std::set<std::string> paths;
  for (int row = 0; row < downloaded.GetItemCount(); ++row) {
    char text[300];
    downloaded.GetItemText(text, row, 0, 299);
    paths.insert(text);
  }
  EXPECT_EQ(paths, (std::set<std::string>{"/index.html", "/a.html", "/docs/b.html", "/docs/c.html", "/pic.gif"}));
  EXPECT_EQ(downloaded.GetItemCount(), 5);
  char size[32];
  downloaded.GetItemText(size, downloaded.FindByData(downloaded.GetItemData(0)), 2, 31);
  EXPECT_GT(std::atoi(size), 0);
  // After the run the statistics rows are idle again.
  EXPECT_EQ(StatisticsText(IDC_STAT_THREAD0), "idle");
  EXPECT_TRUE(Enabled(ID_RUN));
  EXPECT_FALSE(Enabled(ID_STOP));

  // Closing saves the task, with the success of its run.
  const std::string storage = task->settings().storageName;
  SendMessageA(frame->hwnd(), WM_CLOSE, 0, 0);
  testing::PumpMessages();
  EXPECT_FALSE(frame->IsWindowAlive());
  EXPECT_TRUE(frame->lastSaveOk());
  frame.reset();
  {
    SettingsFile file(settingsPath().c_str());
    std::vector<TaskSettings> mission;
    ASSERT_EQ(file.LoadMission(&mission), 1);
    EXPECT_EQ(std::string(mission[0].storageName), storage);
    EXPECT_NE(mission[0].lastSuccessTime.dwLowDateTime, 0u);
    file.Close();
  }

  // The console tool makes the same mirror, byte for byte.
  std::string other = Folder(scratch, "tool");
  other.pop_back();  // "...\" before a closing quote would escape it
  const std::string url = site->Origin(TestPort::Http) + "/index.html";
  ASSERT_EQ(
      RunTool("--settings \"" + scratch.Sub("tool.cfg") + "\" mirror " + url + " \"" + other + "\" --quiet",
              scratch.path()),
      0);
  std::map<std::string, std::string> fromWindow, fromTool;
  ReadTree(mirror, "", &fromWindow);
  ReadTree(other + "\\", "", &fromTool);
  EXPECT_EQ(fromWindow.size(), 5u);
  EXPECT_EQ(fromWindow, fromTool);
}

// The menu items (and the buttons of the same ids) with no task, a waiting,
// a running and a suspended task.
TEST_F(MainWindowTest, CommandStatesFollowTheSelectedTask) {
  PutSite(*site, 4000);  // the start page keeps the run going a while
  WriteSettings({});
  OpenFrame();
  const int needTask[] = {ID_SCHEDULING, ID_RUN_ALL, ID_STOP_ALL, ID_TASK_SETTINGS, ID_SUSPEND_ALL,
                          ID_EXPLORE_STRUCTURE, ID_LOG_FILE, ID_CLEAR_LOG, ID_DELETE_TASK, ID_BROWSE_OFFLINE,
                          ID_RUN};
  const int always[] = {ID_NEW_TASK, ID_DEFAULT_SETTINGS, ID_EXIT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                        ID_STATISTICS_WINDOW, ID_ABOUT, ID_HELP_CONTENTS, ID_MAKER_HOME_PAGE};
  struct Expected {
    const char* name;
    bool taskCommands, stop, suspend, runChecked, suspendChecked;
  };
  auto check = [&](const Expected& e) {
    SCOPED_TRACE(e.name);
    for (int id : needTask) EXPECT_EQ(Enabled(id), e.taskCommands) << id;
    for (int id : always) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Enabled(ID_STOP), e.stop);
    EXPECT_EQ(Enabled(ID_SUSPEND), e.suspend);
    EXPECT_EQ(Checked(ID_RUN), e.runChecked);
    EXPECT_EQ(Checked(ID_SUSPEND), e.suspendChecked);
    EXPECT_FALSE(Enabled(ID_STRUCTURE_WINDOW));
    EXPECT_TRUE(Checked(ID_STATISTICS_WINDOW));
    EXPECT_TRUE(Checked(ID_VIEW_TOOLBAR));
    // The task list's buttons follow the items.
    VToolBar* pane = frame->taskList().toolBar();
    EXPECT_EQ(pane->Send(TB_ISBUTTONENABLED, ID_STOP) != 0, e.stop);
    EXPECT_EQ(pane->Send(TB_ISBUTTONCHECKED, ID_SUSPEND) != 0, e.suspendChecked);
  };
  check({"no task", false, false, false, false, false});

  auto made = frame->control().NewTask();
  made->EditSettings([&](TaskSettings& s, RunTexts&) { s = StoredTask(0, Folder(scratch, "states"), 1); });
  Task* task = frame->control().ValidateAndAddTask(std::move(made), TaskOrigin::New);
  ASSERT_NE(task, nullptr);
  testing::PumpMessages();
  ASSERT_EQ(State(task), kStateWaiting);
  EXPECT_EQ(RowImage(0), kImageWaiting);
  check({"waiting", true, false, false, false, false});

  SendMessageA(frame->hwnd(), WM_COMMAND, ID_RUN, 0);
  ASSERT_TRUE(testing::PumpUntil([&] { return State(task) == kStateRunning; }));
  EXPECT_EQ(RowImage(0), kImageRunning);
  check({"running", true, true, true, true, false});

  // Two links wait in the queue while the start page is still coming
  // (once the thread has taken it).
  ASSERT_TRUE(testing::PumpUntil([&] { return task->fileQueue->InFlight() == 1; }));
  task->fileQueue->Add("/a.html", "", "127.0.0.1", 0, 0);
  task->fileQueue->Add("/docs/b.html", "", "127.0.0.1", 0, 0);
  SendMessageA(frame->hwnd(), WM_COMMAND, ID_SUSPEND, 0);
  ASSERT_TRUE(testing::PumpUntil([&] { return State(task) == kStateSuspended; }));
  frame->UpdateMenuState();
  check({"suspended", true, true, true, false, true});
  // Suspending keeps what is queued.
  const int queued = task->fileQueue->Count();
  EXPECT_EQ(queued, 2);
  // (The row of the start page may still be there: the thread took it and
  // was suspended before its removal reached the view.)
  EXPECT_GE(frame->progress().queueHost().queuePane().list().GetItemCount(), 2);

  // Stop ends the run; the queue is empty at the end.
  SendMessageA(frame->hwnd(), WM_COMMAND, ID_STOP, 0);
  ASSERT_TRUE(testing::PumpUntil([&] { return !task->thread && State(task) != kStateSuspended; }, 30000));
  testing::PumpMessages();
  EXPECT_EQ(task->fileQueue->Count(), 0) << "queued before the stop: " << queued;
  EXPECT_EQ(frame->progress().queueHost().queuePane().list().GetItemCount(), 0);
  EXPECT_EQ(RowImage(0), kImageStopped);
  check({"stopped", true, false, false, false, false});
}

// The queue commands on the selected task's lists, through the panes'
// toolbars.
TEST_F(MainWindowTest, QueueCommandsReorderAndMoveBetweenTheLists) {
  WriteSettings({});
  OpenFrame();
  auto made = frame->control().NewTask();
  made->EditSettings([&](TaskSettings& s, RunTexts&) { s = StoredTask(0, Folder(scratch, "queue")); });
  Task* task = frame->control().ValidateAndAddTask(std::move(made), TaskOrigin::New);
  ASSERT_NE(task, nullptr);
  testing::PumpMessages();
  for (const char* p : {"/a.htm", "/b.htm", "/c.htm", "/d.htm"})
    task->fileQueue->Add(p, (std::string("C:\\m") + p).c_str(), "127.0.0.1", 0, 0);
  VListView& queue = frame->progress().queueHost().queuePane().list();
  VListView& filtered = frame->progress().queueHost().filteredPane().list();
  ASSERT_EQ(queue.GetItemCount(), 4);
  auto paths = [&] {
    std::vector<std::string> out;
    for (const QueueItem& q : task->fileQueue->Snapshot()) out.push_back(q.path);
    return out;
  };
  auto rows = [&](VListView& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      char text[300];
      list.GetItemText(text, i, 0, 299);
      out.push_back(text);
    }
    return out;
  };
  HWND host = frame->progress().queueHost().hwnd();
  auto command = [&](int id) { SendMessageA(host, WM_COMMAND, static_cast<WPARAM>(id), 0); };
  auto select = [&](VListView& list, int row) {
    list.SelectRange(row, row, true);
    testing::PumpMessages();
  };

  // Nothing selected: the move buttons are greyed and nothing moves.
  frame->UpdateMenuState();
  EXPECT_FALSE(frame->progress().queueHost().queuePane().toolBar()->Send(TB_ISBUTTONENABLED, ID_QUEUE_MOVE_UP));
  command(ID_QUEUE_MOVE_UP);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/a.htm", "/b.htm", "/c.htm", "/d.htm"}));

  const struct {
    int row, command;
    std::vector<std::string> after;
  } moves[] = {
      {2, ID_QUEUE_MOVE_UP, {"/a.htm", "/c.htm", "/b.htm", "/d.htm"}},
      {0, ID_QUEUE_MOVE_UP, {"/a.htm", "/c.htm", "/b.htm", "/d.htm"}},  // first stays first
      {3, ID_QUEUE_MOVE_DOWN, {"/a.htm", "/c.htm", "/b.htm", "/d.htm"}},  // last stays last
      {0, ID_QUEUE_MOVE_DOWN, {"/c.htm", "/a.htm", "/b.htm", "/d.htm"}},
      {3, ID_QUEUE_MOVE_TOP, {"/d.htm", "/c.htm", "/a.htm", "/b.htm"}},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(::testing::Message() << "row " << m.row << " command " << m.command);
    select(queue, m.row);
    frame->UpdateMenuState();
    EXPECT_TRUE(frame->progress().queueHost().queuePane().toolBar()->Send(TB_ISBUTTONENABLED, m.command));
    command(m.command);
    EXPECT_EQ(paths(), m.after);
    EXPECT_EQ(rows(queue), m.after);  // the rows follow the list
  }

  // Forced filtering, then forced downloading, gives the path back at the
  // end of the queue with flags 0x30.
  select(queue, 1);  // "/c.htm"
  command(ID_QUEUE_FORCE_FILTERING);
  EXPECT_EQ(paths(), (std::vector<std::string>{"/d.htm", "/a.htm", "/b.htm"}));
  ASSERT_EQ(rows(filtered), (std::vector<std::string>{"127.0.0.1/c.htm"}));
  EXPECT_EQ(task->filteredList->Snapshot()[0].flags, 0u);
  select(filtered, 0);
  frame->UpdateMenuState();
  EXPECT_TRUE(frame->progress().queueHost().filteredPane().toolBar()->Send(TB_ISBUTTONENABLED,
                                                                           ID_FILTER_FORCE_DOWNLOADING));
  command(ID_FILTER_FORCE_DOWNLOADING);
  EXPECT_EQ(task->filteredList->Count(), 0);
  const std::vector<QueueItem> items = task->fileQueue->Snapshot();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(items[3].path, "/c.htm");
  EXPECT_STREQ(items[3].localPath, "C:\\m/c.htm");
  EXPECT_EQ(items[3].flags, static_cast<uint32_t>(kItemNoScan | kItemForced));
  EXPECT_EQ(rows(queue).back(), "/c.htm");

  // Another command of the panes reaches the main window: the queue page
  // of the sheet.
  command(ID_QUEUE_PROPERTIES);
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_EQ(sheet.calls[0].caption, "Edit task's settings");
  EXPECT_EQ(sheet.calls[0].page, SheetPage::kQueue);
}

// A text dropped on the window proposes a new task: the sheet "Enter new
// task's settings" with the text as start URL and the default folder
// followed by the host.  Cancelled, it leaves nothing behind; confirmed,
// the task is listed.
TEST_F(MainWindowTest, ADroppedTextOpensTheNewTaskSheet) {
  WriteSettings({});
  OpenFrame();
  CopyField(frame->control().defaults().storeFolder, "c:\\download\\");
  frame->control().defaults().scheduleFlags = 0;  // a confirmed task waits
  auto drop = [&](const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    ASSERT_TRUE(PostMessageA(frame->hwnd(), WM_URL_DROPPED, 0, reinterpret_cast<LPARAM>(copy)));
    testing::PumpMessages();
  };
  drop("http://www.example.org/docs/page.html");
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_EQ(sheet.calls[0].caption, "Enter new task's settings");
  EXPECT_EQ(sheet.calls[0].page, SheetPage::kMain);
  EXPECT_EQ(sheet.calls[0].startUrl, "http://www.example.org/docs/page.html");
  EXPECT_EQ(sheet.calls[0].storeFolder, "c:\\download\\www.example.org\\");
  EXPECT_EQ(frame->taskList().list().GetItemCount(), 0);

  // Not a URL: still offered, with an empty host part.
  drop("just some words");
  ASSERT_EQ(sheet.calls.size(), 2u);
  EXPECT_EQ(sheet.calls[1].storeFolder, "c:\\download\\\\");
  // A text longer than the field is cut to it.
  drop(std::string(600, 'x').c_str());
  ASSERT_EQ(sheet.calls.size(), 3u);
  EXPECT_EQ(sheet.calls[2].startUrl.size(), 255u);
  // No copy: nothing happens.
  PostMessageA(frame->hwnd(), WM_URL_DROPPED, 0, 0);
  testing::PumpMessages();
  EXPECT_EQ(sheet.calls.size(), 3u);

  sheet.confirm = true;
  sheet.fix = [this](TaskSettings& s) { CopyField(s.topUrl, (site->Origin(TestPort::Http) + "/").c_str()); };
  drop((site->Origin(TestPort::Http) + "/index.html").c_str());
  ASSERT_EQ(frame->taskList().list().GetItemCount(), 1);
  EXPECT_NE(OnlyTask()->settings().storageName[0], '\0');  // named and saved
}


// A start or top URL whose host no connection could reach ("hello world",
// which the Main page makes "http://hello world") is not added: the sheet
// comes back as "Correct task's settings" until the hosts are fixed, and a
// cancelled correction adds nothing.  A task loaded from the settings file
// goes through the same loop.
TEST_F(MainWindowTest, AStartUrlWithAHostNoConnectionReachesIsCorrectedFirst) {
  WriteSettings({});
  OpenFrame();
  frame->control().defaults().scheduleFlags = 0;  // a confirmed task waits
  const std::string good = site->Origin(TestPort::Http) + "/index.html";
  const struct {
    const char* start;
    const char* top;
  } refused[] = {
      {"http://hello world", "http://hello world"},
      {"http://hello world/", "http://hello world/"},
      {"http://two<hosts.example/", "http://two<hosts.example/"},
      {"http://ok.example/a b/", "http://ok.example/a b/"},  // a space in the path is no host's fault
      {"http://%zz.example/", "http://%zz.example/"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.start);
    const bool pathOnly = std::string(c.start).find("a b/") != std::string::npos;
    sheet.calls.clear();
    sheet.confirm = true;
    sheet.fix = [&](TaskSettings& s) {
      const bool first = sheet.calls.size() == 1;
      CopyField(s.startUrl, first ? c.start : good.c_str());
      CopyField(s.topUrl, first ? c.top : good.c_str());
    };
    SendMessageA(frame->hwnd(), WM_COMMAND, ID_NEW_TASK, 0);
    ASSERT_EQ(sheet.calls.size(), pathOnly ? 1u : 2u);
    EXPECT_EQ(sheet.calls[0].caption, "Enter new task's settings");
    if (!pathOnly) {
      EXPECT_EQ(sheet.calls[1].caption, "Correct task's settings");
      EXPECT_EQ(sheet.calls[1].startUrl, c.start);
      ASSERT_FALSE(frame->control().tasks().empty());
      EXPECT_EQ(frame->control().tasks().back()->settings().startUrl, good);
    }
  }
  const size_t listed = frame->control().tasks().size();

  // Cancelled: nothing is added.
  sheet.calls.clear();
  sheet.fix = [&](TaskSettings& s) {
    if (sheet.calls.size() > 1) {
      sheet.confirm = false;  // the correction is cancelled
      return;
    }
    CopyField(s.startUrl, "http://hello world/");
    CopyField(s.topUrl, "http://hello world/");
  };
  SendMessageA(frame->hwnd(), WM_COMMAND, ID_NEW_TASK, 0);
  ASSERT_EQ(sheet.calls.size(), 2u);
  EXPECT_EQ(sheet.calls[1].caption, "Correct task's settings");
  EXPECT_EQ(frame->control().tasks().size(), listed);
}

// An international host name passes as a link's does and is kept in its
// ASCII form, the one the run asks for (the console tool's check does the
// same).
TEST_F(MainWindowTest, AnInternationalHostIsAcceptedInItsAsciiForm) {
  WriteSettings({});
  OpenFrame();
  frame->control().defaults().scheduleFlags = 0;  // a confirmed task waits
  const struct {
    const char* start;
    const char* top;
    const char* startStored;
    const char* topStored;
  } cases[] = {
      {"http://b\xC3\xBC" "cher.example/", "http://b\xC3\xBC" "cher.example/", "http://xn--bcher-kva.example/",
       "http://xn--bcher-kva.example/"},
      {"http://B\xC3\x9C" "CHER.example:80/a/b.htm", "http://b\xC3\xBC" "cher.example/a/",
       "http://xn--bcher-kva.example/a/b.htm", "http://xn--bcher-kva.example/a/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startStored);
    sheet.calls.clear();
    sheet.confirm = true;
    sheet.fix = [&](TaskSettings& s) {
      CopyField(s.startUrl, c.start);
      CopyField(s.topUrl, c.top);
    };
    SendMessageA(frame->hwnd(), WM_COMMAND, ID_NEW_TASK, 0);
    ASSERT_EQ(sheet.calls.size(), 1u);
    ASSERT_FALSE(frame->control().tasks().empty());
    EXPECT_STREQ(frame->control().tasks().back()->settings().startUrl, c.startStored);
    EXPECT_STREQ(frame->control().tasks().back()->settings().topUrl, c.topStored);
  }
}

TEST_F(MainWindowTest, AStoredTaskWithAHostNoConnectionReachesAsksForACorrection) {
  TaskSettings stored = StoredTask(0, Folder(scratch, "mirror"));
  CopyField(stored.startUrl, "http://hello world/");
  CopyField(stored.topUrl, "http://hello world/");
  WriteSettings({stored});
  OpenFrame();
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_EQ(sheet.calls[0].caption, "Correct task's settings");
  EXPECT_EQ(sheet.calls[0].startUrl, "http://hello world/");
  EXPECT_EQ(frame->taskList().list().GetItemCount(), 0);
}


// The history list: an entry restarted from the viewer goes through the
// sheet as "Restart the task" and becomes a new task with a name of its own
// and no last success; the entry stays in the history.
HWND g_historyList = nullptr;
void CALLBACK RestartFirstEntry(HWND, UINT, UINT_PTR id, DWORD) {
  HWND viewer = FindWindowA(nullptr, "History List");
  if (!viewer) return;
  KillTimer(nullptr, id);
  g_historyList = viewer;
  HWND list = GetDlgItem(viewer, 1068);
  LVITEMA item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageA(GetDlgItem(viewer, 1069), BM_CLICK, 0, 0);  // "Restart"
}

TEST_F(MainWindowTest, AnEntryOfTheHistoryRestartsAsANewTask) {
  TaskSettings ran = StoredTask(0, Folder(scratch, "mirror"));
  ran.lastSuccessTime.dwLowDateTime = 4242;
  {
    SettingsFile file(settingsPath().c_str());
    ASSERT_TRUE(file.AddToHistory(ran));
    file.Close();
  }
  OpenFrame();
  sheet.confirm = true;
  g_historyList = nullptr;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &RestartFirstEntry);
  SendMessageA(frame->hwnd(), WM_COMMAND, ID_HISTORY_LIST, 0);
  KillTimer(nullptr, timer);
  EXPECT_NE(g_historyList, nullptr);
  ASSERT_EQ(sheet.calls.size(), 1u);
  EXPECT_EQ(sheet.calls[0].caption, "Restart the task");
  EXPECT_EQ(sheet.calls[0].startUrl, ran.startUrl);
  ASSERT_EQ(frame->taskList().list().GetItemCount(), 1);
  Task* task = OnlyTask();
  EXPECT_NE(task->settings().storageName[0], '\0');
  EXPECT_EQ(task->settings().lastSuccessTime.dwLowDateTime, 0u);
  std::vector<TaskSettings> history;
  SettingsFile* file = &frame->settings();
  EXPECT_EQ(file->LoadHistory(&history), 1);
}

}  // namespace
}  // namespace ov
