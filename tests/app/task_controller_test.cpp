// Task control end to end: whole runs of a small site on the loopback
// server, handled by the controller on a message pump, with a recording
// user interface and a real settings file.
#include "app/task_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/text_helpers.h"
#include "engine/worker.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/message_pump.h"
#include "platform/path.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::TestPage;
using testing::TestPort;
using testing::TestResource;
using testing::TestSite;

class RecordingUi : public TaskUi {
 public:
  void TaskRowAdded(Task* t) override { Note([&] { rows.push_back(t); }); }
  void TaskRowRemoved(Task* t) override {
    Note([&] { rows.erase(std::remove(rows.begin(), rows.end(), t), rows.end()); });
  }
  void TaskImageChanged(Task* t, int32_t image) override { Note([&] { images[t].push_back(image); }); }
  void UpdateThreadRow(const FetchRecord&, int32_t, int) override { Note([&] { ++threadRows; }); }
  void UpdateAllRows(Task*) override {}
  void ShowPriority(int, int32_t) override {}
  void ShowThreadActive(int, bool) override {}
  void RefreshCommandStates() override {}
  bool AskYesNo(const char*, const char*) override { return yes; }
  bool EditTaskSettings(Task* task, const char* caption) override {
    Note([&] { sheets.push_back(caption); });
    if (!fix) return false;
    task->EditSettings([this](TaskSettings& s, RunTexts&) { fix(s); });
    return true;
  }
  void LogLineAdded(Task*, const char* line) override { Note([&] { lines.push_back(line); }); }
  void RunEnded(Task*) override { Note([&] { ++runsEnded; }); }
  void TaskStopping(Task* t, bool on) override { Note([&] { stopping[t].push_back(on); }); }
  void SettingsNotSaved(const char* reason) override { Note([&] { notSaved.push_back(reason); }); }

  template <typename F>
  void Note(F f) {
    std::lock_guard<std::mutex> g(lock);
    f();
  }
  int RunsEnded() {
    std::lock_guard<std::mutex> g(lock);
    return runsEnded;
  }
  int LastImage(Task* t) {
    std::lock_guard<std::mutex> g(lock);
    return images[t].empty() ? 0 : images[t].back();
  }

  std::mutex lock;
  std::vector<Task*> rows;
  std::map<Task*, std::vector<int>> images;
  std::map<Task*, std::vector<bool>> stopping;
  std::vector<std::string> lines, sheets, notSaved;
  int runsEnded = 0, threadRows = 0;
  bool yes = true;
  std::function<void(TaskSettings&)> fix;
};

// Hands the pump's messages to the controller made after it.
struct Forward : MessageHandler {
  TaskController* to = nullptr;
  intptr_t HandleMessage(uint32_t m, uintptr_t w, intptr_t l) override { return to->HandleMessage(m, w, l); }
};

class ControllerTest : public ::testing::Test {
 protected:
  template <typename F>
  auto Locked(F f) {
    auto hold = pump_->Lock();
    return f();
  }

  void SetUp() override {
    std::string why;
    site_ = TestSite::Open(siteFlags_, &why);
    if (!site_ && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
    session_ = HttpSession::Open(site_->SessionOptions(5000));
    WorkerEnvironment env;
    env.idleTimeoutMs = 5000;
    SetWorkerEnvironment(env);
    SettingsFileOptions options;
    options.exportFolder = scratch_.path();
    settings_ = std::make_unique<SettingsFile>(scratch_.Sub("storage.cfg").c_str(), options);
    ASSERT_TRUE(settings_->IsOpen());
    pump_ = std::make_unique<MessagePump>(&forward_);
    scheduler_ = std::make_unique<Scheduler>(clock_);
    scheduler_->SetTarget(pump_.get());
    ControllerServices services;
    services.ui = &ui_;
    services.window = pump_.get();
    services.settings = settings_.get();
    services.scheduler = scheduler_.get();
    services.session = session_.get();
    services.clock = &clock_;
    control_ = std::make_unique<TaskController>(services);
    forward_.to = control_.get();
    receiver_ = std::thread([this] { pump_->Run(); });
    clock_.SetUtc(SystemClock().NowUtc());
    PutSite();
  }
  void TearDown() override {
    if (!pump_) return;
    for (int i = 0; i < 500 && Locked([&] { return control_->AnyRunning(); }); ++i) SleepMs(10);
    pump_->Quit();
    receiver_.join();
    control_.reset();
    scheduler_.reset();
    SetWorkerEnvironment(WorkerEnvironment{});
  }

  std::string Url(const std::string& path) { return site_->Origin(TestPort::Http) + path; }
  std::string Local(const std::string& rel) {
    std::string p = store_.path() + rel;
    for (char& c : p)
      if (c == '/') c = kPathSeparator;
    return p;
  }

  // A small site under /site/ with links in and out of range.
  void PutSite() {
    TestResource index = TestPage(
        "<html><title>Home</title>"
        "<a href=\"a.htm\">a</a> <a href=\"" + Url("/site/sub/b.htm") + "\">b</a>"
        "<img src=\"pic.gif\"> <a href=\"/outside.htm\">out</a> <a href=\"mailto:x@example.org\">m</a>"
        "<a href=\"missing.htm\">gone</a> <a href=\"data.bin\">data</a></html>");
    TestResource a = TestPage("<html><a href=\"index.htm\">home</a> <a href=\"sub/b.htm?x=1\">q</a></html>");
    TestResource b = TestPage("<html><img src=\"../pic.gif\"></html>");
    TestResource pic = TestPage("GIF89a-picture", "image/gif");
    TestResource data = TestPage(std::string(3000, 'd'), "application/octet-stream");
    for (TestResource* r : {&index, &a, &b, &pic, &data}) r->lastModified = 1600000000;
    indexSize_ = index.body.size();
    site_->Put("/site/index.htm", index);
    site_->Put("/site/a.htm", a);
    site_->Put("/site/sub/b.htm", b);
    site_->Put("/site/pic.gif", pic);
    site_->Put("/site/data.bin", data);
    site_->Put("/outside.htm", TestPage("<html>out</html>"));
  }

  // A start page with `n` pictures s0.gif.. that each take `delayMs`.
  void PutSlowPictures(int n, uint32_t delayMs) {
    std::string page = "<html>";
    for (int i = 0; i < n; ++i) {
      TestResource slow = TestPage("x", "image/gif");
      slow.delayMs = delayMs;
      site_->Put("/site/s" + std::to_string(i) + ".gif", slow);
      page += "<img src=\"s" + std::to_string(i) + ".gif\">";
    }
    site_->Put("/site/index.htm", TestPage(page + "</html>"));
  }

  Task* AddTask(int32_t schedule = 0, int threads = 2) {
    auto task = control_->NewTask();
    task->EditSettings([&](TaskSettings& s, RunTexts&) {
      CopyField(s.startUrl, Url("/site/index.htm"));
      CopyField(s.topUrl, Url("/site/"));
      CopyField(s.storeFolder, store_.path());
      s.scheduleFlags = schedule;
      s.threadCount = threads;
    });
    return Locked([&] { return control_->ValidateAndAddTask(std::move(task), TaskOrigin::New); });
  }

  // Waits until `runs` runs have ended in all.
  void WaitForRuns(int runs, int seconds = 60) {
    for (int i = 0; i < seconds * 100 && ui_.RunsEnded() < runs; ++i) SleepMs(10);
    ASSERT_EQ(ui_.RunsEnded(), runs) << "the run did not end";
    for (int i = 0; i < 500 && Locked([&] { return control_->AnyRunning(); }); ++i) SleepMs(10);
  }

  std::vector<std::string> Methods(const std::string& target) {
    std::vector<std::string> out;
    for (const auto& r : site_->Requests())
      if (r.target == target) out.push_back(r.method);
    return out;
  }

  int siteFlags_ = TestSite::kPlain;  // set before SetUp for an HTTPS port too
  size_t indexSize_ = 0;
  testing::TempFolder scratch_;
  testing::TempFolder store_;
  testing::FakeClock clock_{60};
  std::unique_ptr<TestSite> site_;
  std::unique_ptr<HttpSession> session_;
  std::unique_ptr<SettingsFile> settings_;
  RecordingUi ui_;
  Forward forward_;
  std::unique_ptr<MessagePump> pump_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<TaskController> control_;
  std::thread receiver_;
};

TEST_F(ControllerTest, MirrorsASiteCompletelyAndFinishesTheRun) {
  Task* task = AddTask(kScheduleOnceThisRun);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->state.load(), kStateWaiting);
  EXPECT_EQ(ui_.LastImage(task), kImageWaiting);
  // The task was saved as it entered the list.
  std::vector<TaskSettings> mission;
  EXPECT_EQ(settings_->LoadMission(&mission), 1);

  // Once on this run: due "soon", posted by the scheduler's walk.
  clock_.Advance(3000);
  Locked([&] { return scheduler_->RunOnce(); });
  WaitForRuns(1);

  // New tasks name files for the browser: the query page ends in ".htm".
  for (const char* f : {"index.htm", "a.htm", "sub/b.htm", "sub/b.htm_&q&_x=1.htm", "pic.gif", "data.bin"})
    EXPECT_TRUE(LocalPathExists(Local(f).c_str())) << f;
  EXPECT_FALSE(LocalPathExists(Local("missing.htm").c_str()));
  // Links now point at the local files; the out-of-range link and the one
  // to the missing page at their web URLs, the mail link is as it was.
  const std::string index = testing::ReadTextFile(Local("index.htm"));
  EXPECT_NE(index.find(std::string("href=\"sub") + kPathSeparatorText + "b.htm\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"" + Url("/outside.htm") + "\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"" + Url("/site/missing.htm") + "\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"mailto:x@example.org\""), std::string::npos) << index;
  Locked([&] {
    EXPECT_GE(task->filteredList->FindPath("127.0.0.1/outside.htm"), 0);
    EXPECT_EQ(task->downloadedList->Count(), 6);
    return 0;
  });

  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(ui_.LastImage(task), kImageFinished);
  EXPECT_TRUE(task->settings().HasSucceeded());
  std::vector<TaskSettings> history;
  EXPECT_EQ(settings_->LoadHistory(&history), 1);

  const auto& lines = ui_.lines;
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines.front().rfind("The request " + Url("/site/index.htm") + " was started at the ", 0), 0u);
  EXPECT_EQ(lines.front().back(), ' ');
  EXPECT_EQ(lines.front().find("GMT"), std::string::npos);
  EXPECT_EQ(lines[1], "/site/index.htm was stored in " + Local("index.htm") + ", size=" + std::to_string(indexSize_));
  EXPECT_EQ(lines[lines.size() - 2].rfind("The request " + Url("/site/index.htm") + " was successfully finished at the ", 0), 0u);
  EXPECT_EQ(lines.back(), std::string(63, '-'));
}

// A page of today: a cache-busted stylesheet that imports another and
// names a font and a picture, a script and a picture from another host, a
// program page, and a picture whose name says nothing; the mirror names
// every file for the browser, and the picture's name, predicted as a page,
// is mended with the links to it once its answer is known.
TEST_F(ControllerTest, MirrorsWhatAPageNeedsUnderNamesABrowserOpens) {
  const std::string port = Url("").substr(Url("").rfind(':') + 1);
  const std::string cdn = "http://localhost:" + port;
  const std::string cdnFolder = "localhost_" + port;  // the other host's folder, with its port
  site_->Put("/site/index.htm",
             TestPage("<html><link rel=stylesheet href='theme.css?v=2'>"
                      "<script defer src=" + cdn + "/lib/app.js></script>"
                      "<img srcset=\"" + cdn + "/img/logo.png 2x\"><a href=\"list.php?page=2&amp;x=1\">list</a>"
                      "<a href=\"avatar\">who</a></html>"));
  site_->Put("/site/theme.css", TestPage("@import url(\"base.css\");\nbody{background:url('bg.gif')}", "text/css"));
  site_->Put("/site/base.css",
             TestPage("@font-face{font-family:F;src:url(fonts/f.woff2)}", "text/css"));
  site_->Put("/site/fonts/f.woff2", TestPage("wOF2", "font/woff2"));
  site_->Put("/site/bg.gif", TestPage("GIF89a", "image/gif"));
  site_->Put("/lib/app.js", TestPage("document.title='x';", "text/javascript"));
  site_->Put("/img/logo.png", TestPage("PNG", "image/png"));
  site_->Put("/site/list.php", TestPage("<html><a href=\"/elsewhere.htm\">not followed</a></html>"));
  site_->Put("/site/avatar", TestPage("PNG", "image/png"));
  site_->Put("/elsewhere.htm", TestPage("<html>out of range</html>"));
  Task* task = AddTask(kScheduleOnceThisRun);
  ASSERT_NE(task, nullptr);
  clock_.Advance(3000);
  Locked([&] { return scheduler_->RunOnce(); });
  WaitForRuns(1);

  for (const std::string& f : {std::string("index.htm"), std::string("theme.css_&q&_v=2.css"), std::string("base.css"),
                               std::string("fonts/f.woff2"), std::string("bg.gif"), cdnFolder + "/lib/app.js",
                               cdnFolder + "/img/logo.png", std::string("list.php_&q&_page=2&x=1.htm"),
                               std::string("avatar/default0.htm.png")})
    EXPECT_TRUE(LocalPathExists(Local(f).c_str())) << f;
  EXPECT_FALSE(LocalPathExists(Local("avatar/default0.htm").c_str()));
  EXPECT_FALSE(LocalPathExists(Local("elsewhere.htm").c_str()));
  const std::string index = testing::ReadTextFile(Local("index.htm"));
  const std::string sep = kPathSeparatorText;
  for (const std::string& link :
       {std::string("href='theme.css_&amp;q&amp;_v=2.css'"), "src=" + cdnFolder + sep + "lib" + sep + "app.js",
        "srcset=\"" + cdnFolder + sep + "img" + sep + "logo.png 2x\"", std::string("href=\"list.php_&amp;q&amp;_page=2&amp;x=1.htm\""),
        "href=\"avatar" + sep + "default0.htm.png\""})
    EXPECT_NE(index.find(link), std::string::npos) << link << "\n" << index;
  EXPECT_EQ(testing::ReadTextFile(Local("theme.css_&q&_v=2.css")),
            "@import url(\"base.css\");\nbody{background:url('bg.gif')}");
}

// The first run of a task in a new file ends with one write that holds
// everything: the save at the program's end has nothing left to write.
TEST_F(ControllerTest, TheEndOfAFirstRunLeavesNothingForTheSaveAtTheEnd) {
  Task* task = AddTask();
  ASSERT_NE(task, nullptr);
  const uint64_t before = settings_->replaceCount();
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  const uint64_t afterRun = settings_->replaceCount();
  EXPECT_GT(afterRun, before);
  EXPECT_TRUE(settings_->HasElement(kDefaultConfigName));
  EXPECT_TRUE(Locked([&] { return control_->SaveAll(); }));
  EXPECT_EQ(settings_->replaceCount(), afterRun);
}

TEST_F(ControllerTest, UpdateRunSkipsUnchangedFetchesChangedAndResumesPartialFiles) {
  // Four threads: a URL still in flight when another page links it is not
  // queued (and fetched) a second time.
  Task* task = AddTask(0, 4);
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  const std::string firstIndex = testing::ReadTextFile(Local("index.htm"));

  // The picture changes on the server; the data file is cut short by hand.
  TestResource pic = TestPage("GIF89a-a-new-picture", "image/gif");
  pic.lastModified = 1900000000;  // newer than the local copy (2030)
  site_->Put("/site/pic.gif", pic);
  ASSERT_TRUE(testing::WriteTextFile(Local("data.bin"), std::string(1000, 'd')));
  site_->ClearLog();
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(2);

  EXPECT_EQ(Methods("/site/index.htm"), (std::vector<std::string>{"HEAD"}));
  EXPECT_EQ(Methods("/site/a.htm"), (std::vector<std::string>{"HEAD"}));
  EXPECT_EQ(Methods("/site/pic.gif"), (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_EQ(testing::ReadTextFile(Local("pic.gif")), "GIF89a-a-new-picture");
  std::vector<std::string> ranges;
  for (const auto& r : site_->Requests())
    for (const std::string& l : r.Lines("Range")) ranges.push_back(r.target + " " + l);
  EXPECT_EQ(ranges, (std::vector<std::string>{"/site/data.bin Range: bytes=1000-"}));
  EXPECT_EQ(testing::ReadTextFile(Local("data.bin")), std::string(3000, 'd'));
  // The rewritten page is as the first run left it.
  EXPECT_EQ(testing::ReadTextFile(Local("index.htm")), firstIndex);
  EXPECT_EQ(task->state.load(), kStateFinished);
}

TEST_F(ControllerTest, AUrlRefusedBeforeItsFetchKeepsAnEarlierRunsCopy) {
  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  ASSERT_TRUE(LocalPathExists(Local("pic.gif").c_str()));
  // A lower file-count limit refuses most URLs of the update run.
  Locked([&] {
    task->EditSettings([](TaskSettings& s, RunTexts&) { s.maxFileCount = 1; });
    control_->RunTask(task);
    return 0;
  });
  WaitForRuns(2);
  EXPECT_GT(task->filteredList->Count(), 0);
  for (const char* f : {"pic.gif", "a.htm", "data.bin"}) EXPECT_TRUE(LocalPathExists(Local(f).c_str())) << f;
}

TEST_F(ControllerTest, StopEmptiesTheQueueAndSuspendKeepsIt) {
  PutSlowPictures(12, 150);

  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  Locked([&] { control_->SuspendTask(task); return 0; });
  WaitForRuns(1);
  EXPECT_EQ(ui_.LastImage(task), kImageSuspended);
  const int left = Locked([&] { return task->fileQueue->Count(); });
  EXPECT_GT(left, 0);

  // Run again: the queued URLs are fetched.
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(2);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(Locked([&] { return task->fileQueue->Count(); }), 0);
  EXPECT_TRUE(LocalPathExists(Local("s11.gif").c_str()));

  // Stop: nothing stays queued.
  for (int i = 0; i < 12; ++i) DeleteLocalFile(Local("s" + std::to_string(i) + ".gif").c_str());
  Locked([&] { control_->RunTask(task); return 0; });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  Locked([&] { control_->StopTask(task); return 0; });
  WaitForRuns(3);
  EXPECT_EQ(ui_.LastImage(task), kImageStopped);
  EXPECT_EQ(Locked([&] { return task->fileQueue->Count(); }), 0);
  EXPECT_EQ(ui_.lines.back(), std::string(63, '-'));
  EXPECT_EQ(ui_.lines[ui_.lines.size() - 2], "The request " + Url("/site/index.htm") + " was aborted");
}

// A thread switched off from the statistics window ends once its file is
// complete; the run goes on with the others and still stores everything.
TEST_F(ControllerTest, AThreadSwitchedOffEndsAfterItsFileAndTheRunGoesOn) {
  PutSlowPictures(12, 150);
  Task* task = AddTask(0, 2);
  Locked([&] { control_->RunTask(task); return 0; });
  const auto workers = [&] {
    return Locked([&] {
      int n = 0;
      task->ForEachInChain([&](TaskWorker*) { ++n; });
      return n;
    });
  };
  for (int i = 0; i < 500 && workers() < 2; ++i) SleepMs(10);
  ASSERT_EQ(workers(), 2);
  Locked([&] { control_->ControlThread(task, 1, false); return 0; });
  for (int i = 0; i < 500 && workers() > 1 && ui_.RunsEnded() == 0; ++i) SleepMs(10);
  EXPECT_EQ(workers(), 1) << "the switched-off thread did not end";
  EXPECT_EQ(ui_.RunsEnded(), 0) << "the run ended with its thread";
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(ui_.LastImage(task), kImageFinished);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(LocalPathExists(Local("s" + std::to_string(i) + ".gif").c_str())) << i;
  for (const std::string& line : ui_.lines) EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
}

// A suspended run whose threads have ended is over: stopping it then ends
// it as a stopped run ends, with no second end logged.
TEST_F(ControllerTest, StoppingASuspendedRunWhoseThreadsHaveEndedEndsItAsStopped) {
  PutSlowPictures(12, 150);
  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  Locked([&] { control_->SuspendTask(task); return 0; });
  WaitForRuns(1);
  ASSERT_EQ(ui_.LastImage(task), kImageSuspended);
  ASSERT_GT(Locked([&] { return task->fileQueue->Count(); }), 0);
  const size_t lines = Locked([&] { return ui_.lines.size(); });

  Locked([&] { control_->StopTask(task); return 0; });
  EXPECT_EQ(ui_.LastImage(task), kImageStopped);
  EXPECT_EQ(Locked([&] { return task->fileQueue->Count(); }), 0);
  EXPECT_EQ(Locked([&] { return ui_.lines.size(); }), lines);
  // Run again: a new run from the start page.
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(2);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_TRUE(LocalPathExists(Local("s11.gif").c_str()));
}

TEST_F(ControllerTest, LostConnectionWaitsAndStartsAgainWhenDue) {
  // The start page's connection is reset: the run could not have it.
  TestResource reset = TestPage("<html>" + std::string(4000, 'r') + "</html>");
  reset.fault = testing::TestFault::ResetInBody;
  reset.faultAfter = 1000;
  site_->Put("/site/index.htm", reset);
  Task* task = AddTask(0, 1);
  Locked([&] {
    task->EditSettings([](TaskSettings& s, RunTexts&) {
      s.redialEnabled = 1;
      s.redialIntervalSec = 60;
    });
    control_->RunTask(task);
    return 0;
  });
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateWaiting);
  EXPECT_EQ(ui_.LastImage(task), kImageWaiting);
  EXPECT_NE(task->timerEntryId, 0u);
  // The end line names the URL and the reason that ended the run.
  EXPECT_EQ(ui_.lines[ui_.lines.size() - 2], "The request " + Url("/site/index.htm") + " was aborted: " +
                                                 Url("/site/index.htm") + ": connection reset (12031)");

  // The server is well again; 60 s later the retry is due.
  PutSite();
  clock_.Advance(61000);
  Locked([&] { return scheduler_->RunOnce(); });
  WaitForRuns(2);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(ui_.LastImage(task), kImageFinished);
}

TEST_F(ControllerTest, ConnectionTimeLimitEndsTheRunAsFinished) {
  PutSlowPictures(20, 200);
  Task* task = AddTask(0, 1);
  Locked([&] {
    task->EditSettings([](TaskSettings& s, RunTexts&) {
      s.connectTimeLimitEnabled = 1;
      s.connectTimeLimitMin = 30;
    });
    control_->RunTask(task);
    return 0;
  });
  for (int i = 0; i < 500 && Locked([&] { return task->timerEntryId; }) == 0; ++i) SleepMs(10);
  ASSERT_NE(Locked([&] { return task->timerEntryId; }), 0u);
  clock_.Advance(30 * 60 * 1000 + 1000);
  Locked([&] { return scheduler_->RunOnce(); });
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(ui_.lines[ui_.lines.size() - 2].rfind("The request " + Url("/site/index.htm") + " was successfully finished", 0), 0u);
  EXPECT_GT(Locked([&] { return 20 - task->downloadedList->Count(); }), 0);  // not everything was fetched
}

TEST_F(ControllerTest, DeletingARunningTaskRemovesItForGood) {
  PutSlowPictures(8, 150);
  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  Locked([&] { control_->DeleteTask(task); return 0; });
  EXPECT_EQ(control_->tasks().size(), 1u);  // the row stays until the threads end
  WaitForRuns(1);
  EXPECT_TRUE(Locked([&] { return control_->tasks().empty(); }));
  // Neither the run's last reports nor its end lines bring the element back.
  std::vector<TaskSettings> mission;
  EXPECT_EQ(settings_->LoadMission(&mission), 0);
}

TEST_F(ControllerTest, ARunThatNeverConnectsFailsEveryTimeAndSaysWhy) {
  // Port 1 is never given to a test server.
  const std::string start = "http://127.0.0.1:1/site/index.htm";
  auto made = control_->NewTask();
  made->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, start);
    CopyField(s.topUrl, "http://127.0.0.1:1/site/");
    CopyField(s.storeFolder, store_.path());
    s.scheduleFlags = 0;
    s.threadCount = 4;
  });
  Task* task = Locked([&] { return control_->ValidateAndAddTask(std::move(made), TaskOrigin::New); });
  ASSERT_NE(task, nullptr);
  for (int run = 1; run <= 5; ++run) {
    Locked([&] { control_->RunTask(task); return 0; });
    WaitForRuns(run);
    EXPECT_EQ(ui_.LastImage(task), kImageFailed) << "run " << run;
    EXPECT_FALSE(task->settings().HasSucceeded()) << "run " << run;
    EXPECT_EQ(ui_.lines[ui_.lines.size() - 2],
              "The request " + start + " was aborted: " + start + ": cannot connect (12029)");
  }
}

TEST_F(ControllerTest, FailedUrlsAreLoggedWithTheirReasonAndTheRunGoesOn) {
  TestResource broken = testing::TestStatus(500);
  broken.headStatus = 200;
  site_->Put("/site/pic.gif", broken);
  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  const auto& lines = ui_.lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), Url("/site/missing.htm") + " was not stored: HTTP 404"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), Url("/site/pic.gif") + " was not stored: HTTP 500"),
            lines.end());
  EXPECT_TRUE(LocalPathExists(Local("sub/b.htm").c_str()));

  // A start page that is not there fails the run, with its reason.
  site_->Put("/site/index.htm", testing::TestStatus(404));
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(2);
  EXPECT_EQ(ui_.LastImage(task), kImageFailed);
  EXPECT_EQ(lines[lines.size() - 2], "The request " + Url("/site/index.htm") + " was aborted: " +
                                         Url("/site/index.htm") + ": HTTP 404");
}

// A site shaped like real ones: a folder URL without "/" that redirects,
// an extension-less page with pages below it, folder links, and a page
// whose name is no page name.
void PutRealShapes(TestSite& site) {
  const auto page = [](std::string body) {
    TestResource r = TestPage("<html>" + body + "</html>");
    r.lastModified = 1600000000;
    return r;
  };
  site.Put("/site/index.htm",
           page("<a href=\"docs\">d</a> <a href=\"api\">a</a> <a href=\"sub/\">s</a> <a href=\"list.txt\">l</a>"));
  site.Put("/site/docs", testing::TestRedirect(301, "/site/docs/"));
  site.Put("/site/docs/", page("<a href=\"intro.htm\">i</a> <a href=\"../index.htm\">home</a>"));
  site.Put("/site/docs/intro.htm", page("<a href=\"../docs/\">up</a> <a href=\"../api\">api</a>"));
  site.Put("/site/api", page("<a href=\"api/v1.htm\">v1</a>"));
  site.Put("/site/api/v1.htm", page("<a href=\"../api\">api</a> <a href=\"../sub/\">sub</a>"));
  site.Put("/site/sub/", page("<a href=\"../index.htm\">home</a> <a href=\"../docs\">docs</a>"));
  TestResource list = page("<a href=\"deep.htm\">deep</a>");
  site.Put("/site/list.txt", list);  // served as text/html
  site.Put("/site/deep.htm", page("deep"));
}

TEST_F(ControllerTest, FilesAndFoldersOfOneNameAndRedirectsMirrorWholeAndUpdateWhole) {
  PutRealShapes(*site_);
  Task* task = AddTask(0, 4);
  // The names as the site gives them: a renamed page (list.txt answered as
  // HTML) is not found again by an update run yet.
  task->EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags &= ~kFilterBrowserNames; });
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  for (const char* f : {"index.htm", "docs/default0.htm", "docs/intro.htm", "api/default0.htm", "api/v1.htm",
                        "sub/default0.htm", "list.txt", "deep.htm"})
    EXPECT_TRUE(IsLocalFile(Local(f).c_str())) << f;
  // The page reached through the redirect was read against the folder URL.
  const std::string docs = testing::ReadTextFile(Local("docs/default0.htm"));
  EXPECT_NE(docs.find("href=\"" + Sep("../docs/intro.htm") + "\""), std::string::npos) << docs;
  for (const std::string& line : ui_.lines) EXPECT_EQ(line.find("was not stored"), std::string::npos) << line;

  // The update run asks every URL again, with HEAD only.
  site_->ClearLog();
  const size_t before = ui_.lines.size();
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(2);
  EXPECT_EQ(task->state.load(), kStateFinished);
  for (const char* target : {"/site/index.htm", "/site/docs/", "/site/docs/intro.htm", "/site/api",
                             "/site/api/v1.htm", "/site/sub/", "/site/list.txt", "/site/deep.htm"})
    EXPECT_EQ(Methods(target), (std::vector<std::string>{"HEAD"})) << target;
  for (size_t i = before; i < ui_.lines.size(); ++i)
    EXPECT_EQ(ui_.lines[i].find("was not stored"), std::string::npos) << ui_.lines[i];
}

TEST_F(ControllerTest, ATopUrlThatNamesAFolderEndsWithASlash) {
  auto made = control_->NewTask();
  made->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, Url("/site/index.htm"));
    CopyField(s.topUrl, Url("/site"));
    CopyField(s.storeFolder, store_.path());
    s.scheduleFlags = 0;
    s.threadCount = 1;
  });
  Task* task = Locked([&] { return control_->ValidateAndAddTask(std::move(made), TaskOrigin::New); });
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->settings().topUrl, Url("/site/"));
  site_->Put("/siteway/x.htm", TestPage("<html>out</html>"));
  site_->Put("/site/index.htm", TestPage("<html><a href=\"a.htm\">a</a> <a href=\"/siteway/x.htm\">w</a></html>"));
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  // The start page and the other pages share one folder; /siteway/ is out of range.
  EXPECT_TRUE(IsLocalFile(Local("index.htm").c_str()));
  EXPECT_TRUE(IsLocalFile(Local("a.htm").c_str()));
  EXPECT_FALSE(LocalPathExists(Local("siteway").c_str()));
}

TEST_F(ControllerTest, RunWhileTheLastRunsThreadsFinishStartsWhenTheyHaveEnded) {
  PutSlowPictures(6, 300);
  Task* task = AddTask(0, 1);
  Locked([&] { control_->RunTask(task); return 0; });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  // Stopped and run again at once: the thread still fetches its picture.
  Locked([&] {
    control_->StopTask(task);
    control_->RunTask(task);
    return 0;
  });
  WaitForRuns(2);
  EXPECT_EQ(task->state.load(), kStateFinished);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(IsLocalFile(Local("s" + std::to_string(i) + ".gif").c_str())) << i;
  std::vector<TaskSettings> history;
  EXPECT_EQ(settings_->LoadHistory(&history), 2);
  EXPECT_EQ(ui_.lines[ui_.lines.size() - 2].rfind("The request " + Url("/site/index.htm") + " was successfully finished", 0), 0u);
}

// Run on a suspended run whose thread still fetches its file resumes it at
// once: the state is Running again, the thread goes on with the queue, and
// it is one run, finished.
TEST_F(ControllerTest, RunOnASuspendedRunWhoseThreadsStillWorkResumesItAtOnce) {
  PutSlowPictures(6, 300);
  Task* task = AddTask(0, 1);
  Locked([&] {
    control_->RunTask(task);
    return 0;
  });
  for (int i = 0; i < 500 && Locked([&] { return task->fileQueue->Count(); }) == 0; ++i) SleepMs(10);
  Locked([&] {
    control_->SuspendTask(task);
    EXPECT_EQ(task->state.load(), kStateSuspended);
    control_->RunTask(task);
    EXPECT_EQ(task->state.load(), kStateRunning);
    return 0;
  });
  EXPECT_EQ(ui_.LastImage(task), kImageRunning);
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(IsLocalFile(Local("s" + std::to_string(i) + ".gif").c_str())) << i;
  std::vector<TaskSettings> history;
  EXPECT_EQ(settings_->LoadHistory(&history), 1);
}

// The first Stop lets the thread finish its file, and the row says the
// task is stopping meanwhile; Stop again ends the transfer at once.  The
// partial file stays, and the next run asks for the rest of it by range.
TEST_F(ControllerTest, StopAgainEndsTheTransferAtOnceAndTheNextRunResumesIt) {
  const std::string whole(300000, 'b');
  TestResource slow = TestPage(whole, "application/octet-stream");
  slow.pieceDelayMs = 20;  // about 35 KB/s: some nine seconds for the file
  slow.lastModified = 1600000000;
  site_->Put("/site/big.bin", slow);
  site_->Put("/site/index.htm", TestPage("<html><a href=\"big.bin\">big</a></html>"));
  Task* task = AddTask(0, 1);
  Locked([&] {
    control_->RunTask(task);
    return 0;
  });
  // What arrives waits beside the name ("{p}" behind it) until it is whole.
  const auto partSize = [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(Local("big.bin") + "{p}", ec);
    return ec ? uint64_t{0} : static_cast<uint64_t>(size);
  };
  for (int i = 0; i < 1000 && partSize() == 0; ++i) SleepMs(10);
  ASSERT_GT(partSize(), 0u) << "the file's transfer did not begin";

  Locked([&] {
    control_->StopTask(task);
    return 0;
  });
  EXPECT_EQ(Locked([&] { return ui_.stopping[task]; }), std::vector<bool>{true});
  SleepMs(300);
  EXPECT_EQ(ui_.RunsEnded(), 0) << "the first Stop ended the transfer";
  EXPECT_EQ(task->state.load(), kStateStopRequested);

  Locked([&] {
    control_->StopTask(task);
    return 0;
  });
  // The rest of the file would take seconds more; the run ends now.
  WaitForRuns(1, 3);
  const uint64_t part = partSize();
  EXPECT_GT(part, 0u);
  EXPECT_LT(part, whole.size());
  EXPECT_EQ(ui_.LastImage(task), kImageStopped);
  EXPECT_EQ(task->state.load(), kStateStopRequested);
  EXPECT_EQ(Locked([&] { return ui_.stopping[task]; }), (std::vector<bool>{true, true, false}));
  std::vector<TaskSettings> history;
  ASSERT_EQ(settings_->LoadHistory(&history), 1);

  // The next run goes on where the file ended.
  slow.pieceDelayMs = 0;
  site_->Put("/site/big.bin", slow);
  site_->ClearLog();
  Locked([&] {
    control_->RunTask(task);
    return 0;
  });
  WaitForRuns(2);
  std::vector<std::string> ranges;
  for (const auto& r : site_->Requests())
    for (const std::string& l : r.Lines("Range")) ranges.push_back(r.target + " " + l);
  EXPECT_EQ(ranges, (std::vector<std::string>{"/site/big.bin Range: bytes=" + std::to_string(part) + "-"}));
  EXPECT_EQ(testing::ReadTextFile(Local("big.bin")), whole);
  EXPECT_EQ(task->state.load(), kStateFinished);
}

// A task whose folder a running task writes into waits for that run's
// end, says so in its log, and then starts by itself.
TEST_F(ControllerTest, ATaskWhoseFolderIsInUseStartsWhenThatRunHasEnded) {
  PutSlowPictures(4, 200);
  Task* first = AddTask(0, 1);
  Task* second = AddTask(0, 1);
  // The same folder, named another way.
  std::string other = store_.path();
  while (!other.empty() && other.back() == kPathSeparator) other.pop_back();
  Locked([&] {
    second->EditSettings([&](TaskSettings& s, RunTexts&) { CopyField(s.storeFolder, other); });
    control_->RunTask(first);
    control_->RunTask(second);
    return 0;
  });
  EXPECT_EQ(second->thread, nullptr);
  EXPECT_EQ(second->state.load(), kStateWaiting);
  EXPECT_EQ(ui_.LastImage(second), kImageWaiting);
  EXPECT_EQ(Locked([&] { return control_->WaitsFor(second); }), first);
  const std::string waits = "The request " + Url("/site/index.htm") +
                            " waits: its folder is in use by the running task " + Url("/site/index.htm") +
                            " (" + first->settings().storageName + "), and starts when its run has ended";
  // (The first run's started line may come before or after it.)
  const std::vector<std::string> early = Locked([&] { return ui_.lines; });
  EXPECT_EQ(std::count(early.begin(), early.end(), waits), 1) << waits;

  WaitForRuns(2);
  EXPECT_EQ(first->state.load(), kStateFinished);
  EXPECT_EQ(second->state.load(), kStateFinished);
  EXPECT_EQ(Locked([&] { return control_->WaitsFor(second); }), nullptr);
  // One after the other: the second run's start comes after the first's end.
  const std::vector<std::string> lines = Locked([&] { return ui_.lines; });
  size_t firstEnd = lines.size(), secondStart = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (firstEnd == lines.size() && lines[i].find("was successfully finished") != std::string::npos)
      firstEnd = i;
    if (i > firstEnd && secondStart == lines.size() &&
        lines[i].find("was started at the") != std::string::npos)
      secondStart = i;
  }
  EXPECT_LT(firstEnd, secondStart);
  EXPECT_LT(secondStart, lines.size());
}

// Confirming a changed schedule makes the task's entry again at once, as
// for a new task: a daily start set for a minute ahead starts then.  A
// run that goes on meanwhile is not touched, and the old entry is gone.
TEST_F(ControllerTest, AConfirmedScheduleIsMadeAgainAtOnce) {
  Task* task = AddTask(0, 1);
  ASSERT_EQ(task->scheduleEntryId, 0u);
  const auto dailyIn = [&](int minutes) {
    FILETIME at = U64ToFileTime(FileTimeToU64(clock_.NowLocal()) + minutes * 600'000'000ULL);
    SYSTEMTIME st;
    EXPECT_TRUE(FileTimeToSystemTime(at, &st));
    task->EditSettings([&](TaskSettings& s, RunTexts&) {
      s.scheduleFlags = kScheduleDaily | kScheduleTimeGiven;
      s.scheduleTime.wHour = st.wHour;
      s.scheduleTime.wMinute = st.wMinute;
    });
  };
  Locked([&] {
    dailyIn(2);
    control_->SettingsConfirmed(task, true);
    return 0;
  });
  const uint32_t entry = task->scheduleEntryId;
  ASSERT_NE(entry, 0u);
  clock_.Advance(3 * 60 * 1000);
  Locked([&] { return scheduler_->RunOnce(); });
  for (int i = 0; i < 500 && task->state.load() != kStateRunning && ui_.RunsEnded() == 0; ++i) SleepMs(10);
  EXPECT_TRUE(task->state.load() == kStateRunning || ui_.RunsEnded() == 1) << "the daily start did not come";

  // While it runs: the schedule is made again; the run goes on.
  Locked([&] {
    dailyIn(5);
    control_->SettingsConfirmed(task, true);
    return 0;
  });
  EXPECT_NE(task->scheduleEntryId, entry);
  for (const ScheduleEntry& e : scheduler_->Entries()) EXPECT_NE(e.id, entry) << "the old entry stays";
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  EXPECT_EQ(ui_.RunsEnded(), 1);
}

class SecureControllerTest : public ControllerTest {
 public:
  SecureControllerTest() { siteFlags_ = TestSite::kWithTls; }
};

TEST_F(SecureControllerTest, AStartUrlThatRedirectsToHttpsOnAnotherNamePutsThatInRange) {
  // http://127.0.0.1:P/site/ sends the reader to https://localhost:Q/site/,
  // whose pages name that origin in their links.
  const std::string secure = site_->Origin(TestPort::Https);
  site_->Put("/site/", testing::TestRedirect(301, secure + "/site/index.htm"));
  site_->Put("/site/index.htm", TestPage("<html><a href=\"" + secure + "/site/a.htm\">a</a> <a href=\"b.htm\">b</a></html>"));
  site_->Put("/site/a.htm", TestPage("<html><a href=\"" + secure + "/site/b.htm\">b</a></html>"));
  site_->Put("/site/b.htm", TestPage("<html>b</html>"));
  auto made = control_->NewTask();
  made->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, Url("/site/"));
    CopyField(s.topUrl, Url("/site/"));
    CopyField(s.storeFolder, store_.path());
    s.scheduleFlags = 0;
    s.threadCount = 2;
  });
  Task* task = Locked([&] { return control_->ValidateAndAddTask(std::move(made), TaskOrigin::New); });
  ASSERT_NE(task, nullptr);
  Locked([&] { control_->RunTask(task); return 0; });
  WaitForRuns(1);
  EXPECT_EQ(task->state.load(), kStateFinished);
  for (const char* f : {"default0.htm", "a.htm", "b.htm"}) EXPECT_TRUE(IsLocalFile(Local(f).c_str())) << f;
  const std::string start = testing::ReadTextFile(Local("default0.htm"));
  EXPECT_NE(start.find("href=\"a.htm\""), std::string::npos) << start;
}

TEST_F(ControllerTest, ValidationAsksForCorrectionsAndNamesTheStartPage) {
  // A start URL outside the top URL's range opens the sheet.
  auto task = control_->NewTask();
  task->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, "http://Other.example/A/");
    CopyField(s.topUrl, "http://other.example/a");
    s.scheduleFlags = 0;
  });
  Task* ok = Locked([&] { return control_->ValidateAndAddTask(std::move(task), TaskOrigin::Loaded); });
  ASSERT_NE(ok, nullptr);  // the comparison ignores case
  EXPECT_TRUE(ui_.sheets.empty());
  EXPECT_STREQ(ok->texts().hostName, "Other.example");

  auto bad = control_->NewTask();
  bad->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, "http://one.example");
    CopyField(s.topUrl, "http://two.example/");
  });
  EXPECT_EQ(Locked([&] { return control_->ValidateAndAddTask(std::move(bad), TaskOrigin::New); }), nullptr);
  ASSERT_EQ(ui_.sheets.size(), 1u);
  EXPECT_EQ(ui_.sheets[0], "Correct task's settings");

  ui_.fix = [](TaskSettings& s) { CopyField(s.topUrl, "http://one.example"); };
  auto fixed = control_->NewTask();
  fixed->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, "http://one.example");
    CopyField(s.topUrl, "http://two.example/");
  });
  Task* added = Locked([&] { return control_->ValidateAndAddTask(std::move(fixed), TaskOrigin::New); });
  ASSERT_NE(added, nullptr);
  EXPECT_STREQ(added->settings().startUrl, "http://one.example/");  // "/" appended
  EXPECT_STREQ(added->settings().topUrl, "http://one.example/");
  EXPECT_EQ(control_->tasks().size(), 2u);
}

// Settings given again from outside are written only when they differ
// from what the file holds; a confirmed sheet always writes.
TEST_F(ControllerTest, SettingsGivenAgainAreWrittenOnlyWhenChanged) {
  Task* task = AddTask();
  ASSERT_NE(task, nullptr);
  const uint64_t before = settings_->replaceCount();
  Locked([&] { control_->SettingsGiven(task); return 0; });
  EXPECT_EQ(settings_->replaceCount(), before);
  task->EditSettings([](TaskSettings& s, RunTexts&) { s.maxDepth += 1; });
  Locked([&] { control_->SettingsGiven(task); return 0; });
  EXPECT_EQ(settings_->replaceCount(), before + 1);
  Locked([&] { control_->SettingsConfirmed(task); return 0; });
  EXPECT_EQ(settings_->replaceCount(), before + 2);
  TaskSettings read;
  ASSERT_TRUE(settings_->LoadTaskSettings(&read, task->settings().storageName));
  EXPECT_EQ(read.maxDepth, task->settings().maxDepth);
}

// A save that does not reach the disk is told to the front end with the
// reason, and the next save that can be written holds it.
TEST_F(ControllerTest, SaveThatFailsIsToldToTheFrontEnd) {
  Task* task = AddTask();
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(ui_.notSaved.empty());
  const std::string blocker = scratch_.Sub("storage.cfg.new");
  std::filesystem::create_directory(blocker);
  EXPECT_FALSE(Locked([&] { return control_->SaveAll(); }));
  ASSERT_EQ(ui_.notSaved.size(), 1u);
  EXPECT_NE(ui_.notSaved[0].find("storage.cfg.new"), std::string::npos) << ui_.notSaved[0];
  // A new task that cannot be saved is told as well.
  EXPECT_NE(AddTask(), nullptr);
  EXPECT_EQ(ui_.notSaved.size(), 2u);

  std::filesystem::remove(blocker);
  EXPECT_TRUE(Locked([&] { return control_->SaveAll(); }));
  EXPECT_EQ(ui_.notSaved.size(), 2u);
  std::vector<TaskSettings> mission;
  settings_.reset();
  EXPECT_EQ(SettingsFile(scratch_.Sub("storage.cfg").c_str()).LoadMission(&mission), 2);
}

}  // namespace
}  // namespace ov
