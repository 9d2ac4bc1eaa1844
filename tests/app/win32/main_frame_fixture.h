// The main window in the test's own process, on the X display under Wine,
// with the program's resources, reaching the loopback test server: the
// fixtures of the command tests.  ViewerFrameTest also gives the process
// file classes of its own whose viewer is the stand-in browser
// (tests/support/dde_browser_stub.cpp), which records how it was started.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/win32/main_frame.h"
#include "common/text_helpers.h"
#include "framework/status_bar.h"
#include "platform/http.h"
#include "tests/framework/gui_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_file_classes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {

inline constexpr int kLongWaitMs = 60000;  // generous: the machine may be loaded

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

class MainFrameTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    site = testing::TestSite::Open(testing::TestSite::kPlain, &why);
    if (!site && testing::TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site) << why;
    session = HttpSession::Open(site->SessionOptions());
    ASSERT_TRUE(session);
    // A start page that keeps a run going a while, and what it links.
    auto index = testing::TestPage("<html><body><a href=\"a.html\">A</a><img src=\"pic.gif\"></body></html>");
    index.delayMs = 4000;
    site->Put("/index.html", index);
    site->Put("/a.html", testing::TestPage("<html><body>a</body></html>"));
    site->Put("/pic.gif", testing::TestPage(std::string(3000, 'g'), "image/gif"));
  }
  void TearDown() override {
    if (frame && frame->IsWindowAlive()) {
      // No thread of a test that failed half-way outlives its task.
      for (Task* t : frame->control().tasks()) frame->control().StopTask(t);
      testing::PumpUntil(
          [this] {
            for (Task* t : frame->control().tasks())
              if (t->thread) return false;
            return true;
          },
          kLongWaitMs);
      DestroyWindow(frame->hwnd());
    }
    testing::PumpMessages();
    frame.reset();
    GuiTest::TearDown();
  }

  TaskSettings SiteTask(int32_t scheduleFlags, const char* folder) {
    TaskSettings s = FreshDefaultSettings();
    s.threadCount = 1;
    CopyField(s.startUrl, (site->Origin(testing::TestPort::Http) + "/index.html").c_str());
    CopyField(s.topUrl, (site->Origin(testing::TestPort::Http) + "/").c_str());
    const std::string mirror = scratch.Sub(folder) + "\\";
    CreateDirectoryA(mirror.c_str(), nullptr);
    CopyField(s.storeFolder, mirror.c_str());
    s.scheduleFlags = scheduleFlags;
    return s;
  }
  std::string settingsPath() const { return scratch.Sub("storage.cfg"); }

  void OpenFrame() {
    MainFrameOptions options;
    options.settingsPath = settingsPath();
    options.session = session.get();
    options.sheet = realSheet ? nullptr : &sheet;
    options.clock = clock;
    options.homeFolder = scratch.path() + "\\";
    frame = std::make_unique<MainFrame>(options);
    ASSERT_TRUE(frame->Open());
    MoveWindow(frame->hwnd(), 0, 0, 1000, 700, TRUE);
    testing::PumpMessages();
  }
  Task* AddTask(const TaskSettings& settings) {
    auto made = frame->control().NewTask();
    made->EditSettings([&](TaskSettings& s, RunTexts&) { s = settings; });
    Task* task = frame->control().ValidateAndAddTask(std::move(made), TaskOrigin::New);
    testing::PumpMessages();
    return task;
  }
  void Command(int id) { SendMessageA(frame->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static int32_t State(const Task* t) { return t->state.load(); }
  // Waits until no thread of the task runs any more.
  static bool Ended(Task* t) {
    return testing::PumpUntil(
        [t] { return !t->thread && State(t) != kStateRunning && State(t) != kStateSuspended; }, kLongWaitMs);
  }
  std::string StatusText() { return frame->statusBar()->GetText(0); }

  std::unique_ptr<testing::TestSite> site;
  std::unique_ptr<HttpSession> session;
  testing::TempFolder scratch;
  RecordingSheet sheet;
  bool realSheet = false;   // set before OpenFrame: the program's own sheet
  Clock* clock = nullptr;   // set before OpenFrame: the program's clock
  std::unique_ptr<MainFrame> frame;
};

// The file classes of this process (pages, the help file, text files,
// folders) name a stand-in viewer that records the command line it was
// started with; no browser answers DDE, so the launcher starts that viewer
// with the target, and the shell does for the other kinds.
class ViewerFrameTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    classes_ = std::make_unique<testing::ScratchFileClasses>("viewer classes");
    ASSERT_TRUE(classes_->ok());
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string stub = self;
    stub = stub.substr(0, stub.rfind('\\') + 1) + "dde_browser_stub.exe";
    ASSERT_NE(GetFileAttributesA(stub.c_str()), INVALID_FILE_ATTRIBUTES) << stub;
    // Pages, the help file and the exported log open in it, and folders
    // are explored with it.
    for (const char* extension : {".htm", ".chm", ".txt"})
      ASSERT_TRUE(classes_->SetDefault(extension, "ov.viewer"));
    const std::string command = "\"" + stub + "\" \"%1\"";
    ASSERT_TRUE(classes_->SetDefault("ov.viewer\\shell\\open\\command", command));
    // The folder is quoted, as the system's explorer command has it.
    for (const char* folder : {"Folder", "Directory"})
      ASSERT_TRUE(
          classes_->SetDefault(std::string(folder) + "\\shell\\explore\\command", "\"" + stub + "\" \"%1\""));
    record_ = std::make_unique<testing::ScopedEnv>("OV_STUB_RECORD", RecordPath().c_str());
    // A run that ends soon.
    site->Put("/index.html",
              testing::TestPage("<html><body><a href=\"a.html\">A</a><img src=\"pic.gif\"></body></html>"));
  }
  void TearDown() override {
    record_.reset();
    classes_.reset();
    MainFrameTest::TearDown();
  }
  std::string RecordPath() const { return scratch.Sub("viewer.start"); }
  // The one argument the viewer was started with after `command`; empty
  // when it was not started within the time-out.
  std::string ViewerTarget(const std::function<void()>& command) {
    DeleteFileA(RecordPath().c_str());
    command();
    std::string text;
    if (!testing::PumpUntil([&] { return testing::ReadWholeFile(RecordPath(), &text); }, kLongWaitMs))
      return "";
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
    testing::PumpUntil([&] { return State(task) == kStateRunning; });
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
  std::unique_ptr<testing::ScratchFileClasses> classes_;
  std::unique_ptr<testing::ScopedEnv> record_;
};

}  // namespace ov
