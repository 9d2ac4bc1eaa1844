// The download threads against the loopback server, with a receiver that
// answers like the window: it keeps the downloaded and filtered lists, and
// records every report of every thread.
#include "engine/worker.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/text_helpers.h"
#include "engine/http_exchange.h"
#include "engine/local_name.h"
#include "engine/page_scanner.h"
#include "engine/report.h"
#include "engine/stored_page_scan.h"
#include "engine/task_run.h"
#include "engine/worker_rules.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/message_pump.h"
#include "platform/path.h"
#include "tests/support/recording_receiver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::RecordingReceiver;
using testing::TempFolder;
using testing::TestPage;
using testing::TestPort;
using testing::TestResource;
using testing::TestSite;

// One task against one site, run to its end.
class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    site_ = TestSite::Open(TestSite::kPlain, &why);
    if (!site_ && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
    session_ = HttpSession::Open(site_->SessionOptions(5000));
    ASSERT_TRUE(session_);
    WorkerEnvironment env;
    env.idleTimeoutMs = 10000;
    env.reportTimeoutMs = 5000;
    SetWorkerEnvironment(env);
    window_.onReport = [this](uint32_t message, const FetchRecord& record) {
      return ActAsTheWindow(message, record);
    };
    pump_ = std::make_unique<MessagePump>(&window_);
    receiver_ = std::thread([this] { pump_->Run(); });
  }
  void TearDown() override {
    if (pump_) {
      pump_->Quit();
      receiver_.join();
    }
    // Extra records are the receiver's to free once their thread ended.
    for (TaskWorker* w : window_.Ended())
      if (w != task_.get()) {
        task_->UnlinkFromChain(w);
        delete w;
      }
    SetWorkerEnvironment(WorkerEnvironment{});
  }

  std::string Url(const std::string& path) { return site_->Origin(TestPort::Http) + path; }

  // A task whose start page is `startPath` under top `topPath`.
  void MakeTask(const std::string& startPath, const std::string& topPath = "/", int threads = 1) {
    task_ = std::make_unique<Task>();
    task_->EditSettings([&](TaskSettings& s, RunTexts& t) {
      CopyField(s.startUrl, Url(startPath));
      CopyField(s.topUrl, Url(topPath));
      CopyField(s.storeFolder, folder_.path());
      CopyField(t.hostName, "127.0.0.1");
      s.threadCount = threads;
    });
    task_->notifyWindow = pump_.get();
    task_->session = session_.get();
  }
  std::string Local(const std::string& name) { return folder_.Sub(name); }
  void Queue(const std::string& path, const std::string& local, uint32_t flags = 0) {
    task_->fileQueue->Add(path.c_str(), Local(local).c_str(), "127.0.0.1", 0, flags, UrlScheme::Http,
                          site_->Port(TestPort::Http));
  }

  // Starts the task's threads and waits until all of them reported their end.
  void Run(int threads = 1, uint32_t timeoutMs = 60000) {
    ASSERT_TRUE(StartHeadThread(task_.get()));
    for (int i = 1; i < threads; ++i) ASSERT_NE(AddWorker(task_.get()), nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (static_cast<int>(window_.Ended().size()) == threads) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(static_cast<int>(window_.Ended().size()), threads) << "the run did not end";
    for (TaskWorker* w = task_.get(); w; w = w->next)
      if (w->thread) w->thread->Join();
  }

  // Lines come in the order the server logged them. With one thread that is the order of the
  // queue, so tests compare the whole list exactly.
  std::vector<std::string> RequestLines() {
    std::vector<std::string> out;
    for (const auto& r : site_->Requests()) out.push_back(r.requestLine);
    return out;
  }

  // What the window does with a report once the receiver kept it: keeps
  // the downloaded and filtered lists, scans a stored page when scan_ is
  // set, and ends the item's flight after a final report.
  intptr_t ActAsTheWindow(uint32_t message, const FetchRecord& rec) {
    if (message == WM_TASK_STORED && storedDelayMs_)
      std::this_thread::sleep_for(std::chrono::milliseconds(storedDelayMs_));
    if (onReport_) onReport_(message, rec);
    Task* task = rec.task;
    if (message == WM_TASK_STORED || message == WM_TASK_UNCHANGED) {
      if (task->downloadedList->FindPath(rec.path) < 0)
        task->downloadedList->Add(rec.path, rec.localPath, rec.host, rec.contentLength, 0);
      if (scan_ && message == WM_TASK_STORED && rec.contentClass == kContentPage)
        ScanPage(task->settings().topUrl, task->settings().storeFolder, rec.path, rec.localPath, task, false);
    } else if (message == WM_TASK_FILTERED) {
      task->filteredList->Add((std::string(rec.host) + rec.path).c_str(), rec.localPath, rec.host, 0, 0);
    } else if (message == WM_TASK_PROGRESS) {
      if (++progress_ == zeroOnProgress_) return 0;
    }
    if (IsFinalReport(message)) {
      {
        std::lock_guard<std::mutex> g(actsLock_);
        lastFinalHandledAt_ = std::chrono::steady_clock::now();
      }
      EndItemFlight(rec.task, rec.path);
    }
    return 1;
  }
  std::chrono::steady_clock::time_point LastFinalHandledAt() {
    std::lock_guard<std::mutex> g(actsLock_);
    return lastFinalHandledAt_;
  }

  TempFolder folder_;
  std::unique_ptr<TestSite> site_;
  std::unique_ptr<HttpSession> session_;
  RecordingReceiver window_;
  // How the window acts (ActAsTheWindow), set by the tests.
  uint32_t storedDelayMs_ = 0;  // each stored report takes the window this long
  std::function<void(uint32_t message, const FetchRecord& record)> onReport_;
  int zeroOnProgress_ = -1;  // answer 0 to this progress report
  bool scan_ = false;
  int progress_ = 0;
  std::mutex actsLock_;
  std::chrono::steady_clock::time_point lastFinalHandledAt_;
  std::unique_ptr<MessagePump> pump_;
  std::thread receiver_;
  std::unique_ptr<Task> task_;
};

TEST_F(WorkerTest, AddWorkerStopsAtFourRecordsSharingTheLists) {
  MakeTask("/a.htm");
  task_->fileQueue->SignalStop();  // the threads end at once
  ASSERT_TRUE(StartHeadThread(task_.get()));
  // Signalled on both sides of the start, so that the stop is in force for the added workers even
  // if starting the head thread clears it.
  task_->fileQueue->SignalStop();
  TaskWorker* second = AddWorker(task_.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->fileQueue, task_->fileQueue);
  EXPECT_EQ(second->downloadedList, task_->downloadedList);
  EXPECT_STREQ(second->settings().storageName, "");
  ASSERT_NE(AddWorker(task_.get()), nullptr);
  ASSERT_NE(AddWorker(task_.get()), nullptr);
  // The limit counts the Task's own record: one head and three added workers make four, so the
  // next request gets a null pointer and the chain stays as it is.
  EXPECT_EQ(AddWorker(task_.get()), nullptr);
  EXPECT_EQ(task_->ChainLength(), 4);
  // Run is not used here, so the threads are joined by hand before TearDown frees their records.
  for (TaskWorker* w = task_.get(); w; w = w->next) w->thread->Join();
}

TEST_F(WorkerTest, ReportsInOrderAndEndsSoonAfterTheLastReport) {
  site_->Put("/a.htm", TestPage("<html>a</html>"));
  site_->Put("/b.gif", TestPage("GIF89a", "image/gif"));
  MakeTask("/a.htm");
  Queue("/a.htm", "a.htm");
  Queue("/b.gif", "b.gif");
  const auto start = std::chrono::steady_clock::now();
  Run();
  const auto reports = window_.Reports();
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front().message, WM_TASK_CONNECTED);
  EXPECT_EQ(reports.back().message, WM_TASK_WORKER_ENDED);
  // For each URL: request, progress..., stored.
  std::vector<uint32_t> kinds;
  for (const auto& r : reports)
    if (r.message != WM_TASK_PROGRESS) kinds.push_back(r.message);
  EXPECT_EQ(kinds, (std::vector<uint32_t>{WM_TASK_CONNECTED, WM_TASK_REQUEST, WM_TASK_STORED, WM_TASK_REQUEST,
                                          WM_TASK_STORED, WM_TASK_WORKER_ENDED}));
  EXPECT_EQ(testing::ReadTextFile(Local("a.htm")), "<html>a</html>");
  // Not the idle time-out (10 s here, 25 s in the program): the run ended
  // as soon as nothing was queued or in flight.
  EXPECT_LT(window_.EndedAt() - LastFinalHandledAt(), std::chrono::milliseconds(1000));
  EXPECT_LT(window_.EndedAt() - start, std::chrono::milliseconds(5000));
  EXPECT_EQ(task_->state.load(), kStateRunning);  // the window sets Finished
}

TEST_F(WorkerTest, ALateWindowStillSeesEveryReportBeforeTheRunEnds) {
  for (int i = 0; i < 3; ++i) site_->Put("/p" + std::to_string(i) + ".gif", TestPage("x", "image/gif"));
  MakeTask("/p0.gif");
  for (int i = 0; i < 3; ++i) Queue("/p" + std::to_string(i) + ".gif", "p" + std::to_string(i) + ".gif");
  storedDelayMs_ = 3000;  // each stored report takes the window 3 s
  Run(2);
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/p0.gif", "/p1.gif", "/p2.gif"}));
  EXPECT_GE(window_.EndedAt(), LastFinalHandledAt());
}

TEST_F(WorkerTest, LimitsAndExtensionListsFilterBeforeAnyRequest) {
  for (int i = 0; i < 13; ++i) site_->Put("/f" + std::to_string(i) + ".gif", TestPage("x", "image/gif"));
  site_->Put("/keep.zip", TestPage("z", "application/zip"));
  site_->Put("/skip.zip", TestPage("z", "application/zip"));
  MakeTask("/f0.gif");
  task_->EditSettings([](TaskSettings& s, RunTexts&) {
    s.maxFileCount = 10;
    CopyField(s.alwaysDownloadExts, "zip");
    CopyField(s.alwaysSkipExts, "zip");  // in both lists: always wins
  });
  for (int i = 0; i < 11; ++i) Queue("/f" + std::to_string(i) + ".gif", "f" + std::to_string(i) + ".gif");
  Queue("/f11.gif", "f11.gif", kItemForced);
  Queue("/keep.zip", "keep.zip");
  Run();
  // With one thread the count is exact: f0 to f9 fill the limit of 10 and f10 is the first to be
  // refused. The forced f11 and the always-download keep.zip pass in spite of the full count,
  // which gives the 12 stored files checked below. The other files on the server are not queued.
  EXPECT_EQ(window_.PathsOf(WM_TASK_FILTERED), (std::vector<std::string>{"/f10.gif"}));
  const auto stored = window_.PathsOf(WM_TASK_STORED);
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_NE(std::find(stored.begin(), stored.end(), "/f11.gif"), stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), "/keep.zip"), stored.end());
  // The refusal comes before the probe, so not even a HEAD for f10 may appear.
  for (const std::string& line : RequestLines()) EXPECT_EQ(line.find("/f10.gif"), std::string::npos) << line;
}

TEST_F(WorkerTest, KindAndSizeFilterRefusesABigPictureButNotABigPage) {
  const std::string big(3u << 20, 'x');
  site_->Put("/big.gif", TestPage(big, "image/gif"));
  site_->Put("/big.htm", TestPage(big));
  MakeTask("/big.htm", "/sub/");  // the picture lies outside the range
  // The size limit is what makes a probe necessary: each URL gets a HEAD first, and the picture's
  // announced 3 MB is refused without a GET. The page is just as large but is fetched, since pages
  // are exempt from this filter.
  task_->EditSettings([](TaskSettings& s, RunTexts&) { s.maxFileSizeMb = 1; });
  Queue("/big.gif", "big.gif");
  Queue("/big.htm", "big.htm");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_FILTERED), (std::vector<std::string>{"/big.gif"}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/big.htm"}));
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{"HEAD /big.gif HTTP/1.1", "HEAD /big.htm HTTP/1.1",
                                                       "GET /big.htm HTTP/1.1"}));
}

TEST_F(WorkerTest, LengthsAnnouncedPastFourGibibytesMeetTheFileSizeLimit) {
  // Only HEAD announces the large lengths; a GET gets the small body.
  TestResource huge = TestPage("h", "application/zip");
  // 5 GiB is 5,368,709,120 bytes; cut to 32 bits it would be 1 GiB and slip under the limit of
  // 4096 MB.
  huge.headLength = 5ull << 30;
  TestResource fits = TestPage("f", "application/zip");
  fits.headLength = 4096ull << 20;  // exactly the limit
  site_->Put("/huge.zip", huge);
  site_->Put("/fits.zip", fits);
  MakeTask("/huge.zip");
  task_->EditSettings([](TaskSettings& s, RunTexts&) { s.maxFileSizeMb = 4096; });
  Queue("/huge.zip", "huge.zip");
  Queue("/fits.zip", "fits.zip");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_FILTERED), (std::vector<std::string>{"/huge.zip"}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/fits.zip"}));
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{"HEAD /huge.zip HTTP/1.1", "HEAD /fits.zip HTTP/1.1",
                                                       "GET /fits.zip HTTP/1.1"}));
}

TEST_F(WorkerTest, AnUnannouncedBodyIsHeldToTheFileSizeLimit) {
  // No Content-Length: only the arriving bytes can show it is too large.
  TestResource endless = TestPage(std::string(3u << 20, 'e'), "application/octet-stream");
  endless.chunked = true;
  site_->Put("/endless.bin", endless);
  TestResource page = TestPage(std::string(3u << 20, 'p'));
  page.chunked = true;
  site_->Put("/long.htm", page);
  MakeTask("/endless.bin");
  task_->EditSettings([](TaskSettings& s, RunTexts&) { s.maxFileSizeMb = 1; });
  Queue("/endless.bin", "endless.bin");
  Queue("/long.htm", "long.htm");  // a page is never refused by its size
  uint64_t received = 0;
  onReport_ = [&](uint32_t message, const FetchRecord& rec) {
    if (message == WM_TASK_FILTERED) received = rec.bytesReceived;
  };
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_FILTERED), (std::vector<std::string>{"/endless.bin"}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/long.htm"}));
  EXPECT_GT(received, 1u << 20);
  EXPECT_LE(received, (1u << 20) + kFetchPiece);  // stopped within one read past it
  // Nothing of it is kept, at its name or beside it.
  EXPECT_FALSE(LocalPathExists(Local("endless.bin").c_str()));
  EXPECT_FALSE(LocalPathExists(PartialName(Local("endless.bin")).c_str()));
  EXPECT_EQ(task_->state.load(), kStateRunning);  // not a failure of the run
}

TEST_F(WorkerTest, UpToDateCheckSkipsResumesOrFetchesWhole) {
  TestResource dated = TestPage("0123456789", "image/gif");
  dated.lastModified = 1600000000;  // 2020: older than any file written today
  site_->Put("/same.gif", dated);
  site_->Put("/short.gif", dated);
  TestResource undated = TestPage("abcdef", "application/octet-stream");
  undated.chunked = true;  // no Content-Length, no Last-Modified
  site_->Put("/undated.bin", undated);
  MakeTask("/same.gif");
  // The local copies choose the outcome. same.gif has the server's 10 bytes and a newer date, so
  // it is unchanged; short.gif has 4 of them and is resumed; undated.bin has no announced length
  // to compare with, so it is fetched whole, and none of its longer old content may remain behind
  // the new.
  ASSERT_TRUE(testing::WriteTextFile(Local("same.gif"), "0123456789"));
  ASSERT_TRUE(testing::WriteTextFile(Local("short.gif"), "0123"));
  ASSERT_TRUE(testing::WriteTextFile(Local("undated.bin"), "abcdefgh-longer-than-the-server-copy"));
  Queue("/same.gif", "same.gif");
  Queue("/short.gif", "short.gif");
  Queue("/undated.bin", "undated.bin");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_UNCHANGED), (std::vector<std::string>{"/same.gif"}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/short.gif", "/undated.bin"}));
  EXPECT_EQ(testing::ReadTextFile(Local("short.gif")), "0123456789");
  EXPECT_EQ(testing::ReadTextFile(Local("undated.bin")), "abcdef");
  std::vector<std::string> ranges;
  for (const auto& r : site_->Requests())
    for (const std::string& line : r.Lines("Range")) ranges.push_back(r.target + " " + line);
  // One request in the whole run may carry a range: it starts at byte 4, right after the "0123"
  // already on disk, and the six bytes it brings complete the file.
  EXPECT_EQ(ranges, (std::vector<std::string>{"/short.gif Range: bytes=4-"}));
  // The unchanged file: HEAD only.
  for (const auto& r : site_->Requests())
    if (r.target == "/same.gif") {
      EXPECT_EQ(r.method, "HEAD");
    }
}

// The next URL's first request goes out while a URL is reported (its GET
// in a first run, its HEAD in an update run): each URL is still asked once,
// over the one kept connection, and reported in queue order.  A URL taken
// up that way when the run is asked to stop goes back to the head of the
// queue.
TEST_F(WorkerTest, TheNextUrlsRequestGoesAheadAndAStopGivesItsUrlBack) {
  TestResource dated = TestPage("0123456789", "image/gif");
  dated.lastModified = 1600000000;  // older than the local copies
  const std::vector<std::string> names = {"k0.gif", "k1.gif", "k2.gif", "k3.gif", "k4.gif"};
  for (const std::string& n : names) site_->Put("/" + n, dated);
  MakeTask("/k0.gif");
  std::vector<std::string> reported;
  for (const bool update : {false, true}) {
    if (update) task_->EditSettings([](TaskSettings& s, RunTexts&) { s.lastSuccessTime = FILETIME{1, 1}; });
    window_.Clear();
    site_->ClearLog();
    for (const std::string& n : names) Queue("/" + n, n);
    Run();
    const uint32_t kept = update ? WM_TASK_UNCHANGED : WM_TASK_STORED;
    reported.clear();
    for (const auto& r : window_.Reports())
      if (r.message == kept) reported.push_back(r.path);
    EXPECT_EQ(reported, (std::vector<std::string>{"/k0.gif", "/k1.gif", "/k2.gif", "/k3.gif", "/k4.gif"}));
    const auto requests = site_->Requests();
    ASSERT_EQ(requests.size(), names.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].requestLine, (update ? "HEAD /" : "GET /") + names[i] + " HTTP/1.1");
      EXPECT_EQ(requests[i].connection, requests[0].connection) << names[i];
    }
  }

  // Asked to stop while it reports k1: nothing after k1 is reported, and
  // everything after it is still queued, in order.
  window_.Clear();
  for (const std::string& n : names) Queue("/" + n, n);
  onReport_ = [this](uint32_t message, const FetchRecord& r) {
    if (message == WM_TASK_UNCHANGED && std::string(r.path) == "/k1.gif") task_->fileQueue->SignalStop();
  };
  Run();
  reported.clear();
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_UNCHANGED) reported.push_back(r.path);
  EXPECT_EQ(reported, (std::vector<std::string>{"/k0.gif", "/k1.gif"}));
  std::vector<std::string> left;
  while (QueueItem* item = task_->fileQueue->TakeFirst()) {
    left.push_back(item->path);
    delete item;
  }
  EXPECT_EQ(left, (std::vector<std::string>{"/k2.gif", "/k3.gif", "/k4.gif"}));
  EXPECT_EQ(task_->fileQueue->InFlight(), 0);
}

TEST_F(WorkerTest, ARewrittenPageMirroredTwiceStaysAsTheFirstRunLeftIt) {
  // Absolute links get shorter when rewritten, so the page on disk is
  // shorter than the server's; a second run must not "resume" it.
  const std::string page = "<html><a href=\"" + Url("/dir/p2.htm") + "\">next</a> tail text</html>";
  TestResource p = TestPage(page);
  p.lastModified = 1600000000;
  site_->Put("/dir/p.htm", p);
  site_->Put("/dir/p2.htm", TestPage("<html>2</html>"));
  scan_ = true;
  MakeTask("/dir/p.htm", "/dir/");
  Queue("/dir/p.htm", "p.htm");
  Run();
  const std::string first = testing::ReadTextFile(Local("p.htm"));
  ASSERT_NE(first, page);  // the link was rewritten
  ASSERT_LT(first.size(), page.size());

  window_.Clear();
  site_->ClearLog();
  task_->downloadedList->Clear();
  Queue("/dir/p.htm", "p.htm");
  Run();
  EXPECT_EQ(testing::ReadTextFile(Local("p.htm")), first);
  for (const auto& r : site_->Requests()) EXPECT_TRUE(r.Lines("Range").empty()) << r.requestLine;
}

// A fetched page waits beside its name until its links are written into
// it, on every way a page is fetched, and takes its name then, rewritten,
// with nothing left beside it; a page refused by its words as well (the
// window removes it).
TEST_F(WorkerTest, AFetchedPageTakesItsNameWithItsLinksWritten) {
  const std::string page = "<html><a href=\"" + Url("/dir/p2.htm") + "\">next</a> otter</html>";
  const struct {
    const char* name;
    bool oldCopy;     // an earlier run's copy is at the name (the page is asked with HEAD first)
    bool sizeLimit;   // a file-size limit: HEAD first in a first run too
    bool wordFilter;  // the page has none of the words the task asks for
    uint32_t message;
  } cases[] = {
      {"first fetch, GET at once", false, false, false, WM_TASK_STORED},
      {"first fetch after HEAD", false, true, false, WM_TASK_STORED},
      {"a changed page over its old copy", true, false, false, WM_TASK_STORED},
      {"refused by its words", false, false, true, WM_TASK_FILTERED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    TestResource p = TestPage(page);
    p.lastModified = static_cast<int64_t>(std::time(nullptr)) + 86400;  // newer than any copy
    site_->Put("/dir/p.htm", p);
    MakeTask("/dir/p.htm", "/dir/");
    task_->EditSettings([&](TaskSettings& s, RunTexts&) {
      CopyField(s.storeFolder, folder.path());
      if (c.sizeLimit) s.maxFileSizeMb = 10;
      if (c.wordFilter) {
        s.filterFlags |= kFilterTextWords;
        CopyField(s.textWords, "lantern");
      }
    });
    const std::string local = folder.Sub("p.htm");
    if (c.oldCopy) {
      ASSERT_TRUE(testing::WriteTextFile(local, "<html>the old copy</html>"));
    }
    window_.Clear();
    task_->fileQueue->Add("/dir/p.htm", local.c_str(), "127.0.0.1", 0, 0, UrlScheme::Http,
                          site_->Port(TestPort::Http));
    Run();
    EXPECT_EQ(window_.PathsOf(c.message), (std::vector<std::string>{"/dir/p.htm"}));
    // Its link leads to the local copy (a refused page is scanned too).
    const std::string stored = testing::ReadTextFile(local);
    EXPECT_EQ(stored.find(Url("/dir/p2.htm")), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"p2.htm\""), std::string::npos) << stored;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"p.htm"}));
  }
}

TEST_F(WorkerTest, ServersThatRefuseHeadAreProbedWithGet) {
  TestResource r = TestPage("<html>ok</html>");
  r.headStatus = 405;
  site_->Put("/nohead.htm", r);
  MakeTask("/nohead.htm");
  Queue("/nohead.htm", "nohead.htm");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/nohead.htm"}));
  EXPECT_EQ(testing::ReadTextFile(Local("nohead.htm")), "<html>ok</html>");
}

// Without a local copy and without a file-size limit no filter needs the
// probe: the GET comes first, its answer tells the page's kind (so it is
// scanned), and an error answer drops the URL as the probe's would, leaving
// no file behind.
TEST_F(WorkerTest, AFirstFetchWithNothingToJudgeAsksForTheBodyAtOnce) {
  site_->Put("/index.htm", TestPage("<html><img src=\"p.gif\"></html>"));
  site_->Put("/p.gif", TestPage("GIF89a", "image/gif"));
  site_->Put("/gone.htm", testing::TestStatus(404));
  MakeTask("/index.htm");
  scan_ = true;
  Queue("/index.htm", "index.htm");
  Queue("/gone.htm", "gone.htm");
  Run();
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{"GET /index.htm HTTP/1.1", "GET /gone.htm HTTP/1.1",
                                                       "GET /p.gif HTTP/1.1"}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/index.htm", "/p.gif"}));
  std::map<std::string, uint32_t> dropped;
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_DROPPED) dropped[r.path] = r.failure;
  EXPECT_EQ(dropped, (std::map<std::string, uint32_t>{{"/gone.htm", 404}}));
  EXPECT_FALSE(IsLocalFile(Local("gone.htm").c_str()));
  EXPECT_EQ(testing::ReadTextFile(Local("p.gif")), "GIF89a");
}

TEST_F(WorkerTest, OneUrlsFailureIsThatUrlsAloneAndSaysWhy) {
  // Each of these is dropped with a report of why; the good page after
  // them is still stored and the run goes on.
  TestResource getFails = testing::TestStatus(500);
  getFails.headStatus = 200;
  TestResource getGone = testing::TestStatus(404);
  getGone.headStatus = 200;
  const struct {
    const char* path;
    TestResource answer;
    const char* local;
    uint32_t failure;
  } cases[] = {
      {"/gone.htm", testing::TestStatus(404), "gone.htm", 404},
      {"/busy.htm", testing::TestStatus(503), "busy.htm", 503},
      {"/odd.htm", getGone, "odd.htm", 404},
      {"/broken.gif", getFails, "broken.gif", 500},
      // A folder stands where the file would be written (Windows calls
      // that access denied).
#ifdef _WIN32
      {"/taken.htm", TestPage("x"), "taken.htm", kFetchDenied},
#else
      {"/taken.htm", TestPage("x"), "taken.htm", kFetchFileFailed},
#endif
  };
  MakeTask("/index.htm");
  for (const auto& c : cases) {
    site_->Put(c.path, c.answer);
    Queue(c.path, c.local);
  }
  ASSERT_EQ(CreateFolder(Local("taken.htm").c_str()), FolderResult::Created);
  site_->Put("/good.htm", TestPage("<html>good</html>"));
  Queue("/good.htm", "good.htm");
  Run();
  std::map<std::string, uint32_t> dropped;
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_DROPPED) dropped[r.path] = r.failure;
  for (const auto& c : cases) EXPECT_EQ(dropped[c.path], c.failure) << c.path;
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/good.htm"}));
  EXPECT_EQ(task_->state.load(), kStateRunning);
  EXPECT_EQ(task_->RunFailure(), "");
}

TEST_F(WorkerTest, TheStartPagesFailureEndsTheRunWithItsReason) {
  site_->Put("/index.htm", testing::TestStatus(403));
  MakeTask("/index.htm");
  // Naming the path as the start page is what turns its failure into the failure of the run; the
  // same kind of answer for another URL only drops that URL.
  task_->EditSettings([](TaskSettings&, RunTexts& t) { CopyField(t.startPath, "/index.htm"); });
  Queue("/index.htm", "index.htm");
  Run();
  EXPECT_EQ(task_->state.load(), kStateFailed);
  EXPECT_EQ(task_->RunFailure(), Url("/index.htm") + ": HTTP 403");
}

TEST_F(WorkerTest, AbandonedFetchLeavesAPartialFileBesideItsNameAndFailsTheRun) {
  // Every read reported, so the third report comes after the third piece.
  WorkerEnvironment env;
  env.idleTimeoutMs = 10000;
  env.progressIntervalMs = 0;
  SetWorkerEnvironment(env);
  site_->Put("/long.bin", TestPage(std::string(5 * kFetchPiece, 'q'), "application/octet-stream"));
  MakeTask("/long.bin");
  zeroOnProgress_ = 3;
  Queue("/long.bin", "long.bin");
  Run();
  EXPECT_EQ(task_->state.load(), kStateFailed);
  EXPECT_FALSE(LocalPathExists(Local("long.bin").c_str()));
  EXPECT_TRUE(testing::ReadTextFile(PartialName(Local("long.bin"))) == std::string(3 * kFetchPiece, 'q'));
}

// Every read reported, so a run can be stopped after its third piece.
void ReportEveryRead() {
  WorkerEnvironment env;
  env.idleTimeoutMs = 10000;
  env.progressIntervalMs = 0;
  SetWorkerEnvironment(env);
}

std::vector<std::string> RangeLines(const std::vector<testing::LoggedRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests)
    for (const std::string& line : r.Lines("Range")) out.push_back(r.target + " " + line);
  return out;
}

// A chunked picture cut before its last chunk is not whole: nothing takes
// its name, and the next run, against a server that sends it whole,
// resumes what arrived by range and stores the whole file.
TEST_F(WorkerTest, AChunkedFileCutShortIsNeverTakenForWholeAndTheNextRunCompletesIt) {
  const std::string body(200000, 'c');
  TestResource cut = TestPage(body, "image/png");
  cut.chunked = true;
#ifdef _WIN32
  // Wine's WinINet ends a chunked body cut before its last chunk as if it
  // were whole, and the seam cannot tell: under it, the cut comes before
  // the announced length instead.
  cut.chunked = false;
#endif
  cut.lastModified = 1600000000;
  cut.fault = testing::TestFault::CloseInBody;
  cut.faultAfter = 70000;
  site_->Put("/pic.png", cut);
  MakeTask("/pic.png");
  Queue("/pic.png", "pic.png");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), std::vector<std::string>{});
  EXPECT_EQ(window_.PathsOf(WM_TASK_DROPPED), std::vector<std::string>{"/pic.png"});  // the run goes on
  EXPECT_FALSE(LocalPathExists(Local("pic.png").c_str()));
  EXPECT_EQ(testing::ReadTextFile(PartialName(Local("pic.png"))).size(), 70000u);

  TestResource fixed = cut;
  fixed.fault = testing::TestFault::None;
  site_->Put("/pic.png", fixed);
  site_->ClearLog();
  window_.Clear();
  MakeTask("/pic.png");
  Queue("/pic.png", "pic.png");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/pic.png"}));
  EXPECT_TRUE(testing::ReadTextFile(Local("pic.png")) == body);
  EXPECT_FALSE(LocalPathExists(PartialName(Local("pic.png")).c_str()));
  EXPECT_EQ(RangeLines(site_->Requests()), (std::vector<std::string>{"/pic.png Range: bytes=70000-"}));
}

// An update of a complete copy goes beside its name: a run stopped in the
// middle of the new copy leaves the old one whole under its name, and the
// next run completes the new one by range.
TEST_F(WorkerTest, AnUpdateStoppedMidFileKeepsTheOldCopyAndTheNextRunCompletesItByRange) {
  ReportEveryRead();
  const std::string oldCopy(600000, 'o'), newCopy(600000, 'n');
  TestResource changed = TestPage(newCopy, "application/octet-stream");
  changed.lastModified = 1700000000;  // 2023: newer than the old copy, older than today
  site_->Put("/big.bin", changed);
  ASSERT_TRUE(testing::WriteTextFile(Local("big.bin"), oldCopy));
  {
    LocalFile f;
    ASSERT_TRUE(f.OpenForWriting(Local("big.bin").c_str()));
    ASSERT_TRUE(f.SetLastWriteTime(UnixSecondsToFileTime(1600000000)));
  }
  MakeTask("/big.bin");
  zeroOnProgress_ = 3;
  Queue("/big.bin", "big.bin");
  Run();
  EXPECT_EQ(task_->state.load(), kStateFailed);
  EXPECT_TRUE(testing::ReadTextFile(Local("big.bin")) == oldCopy);
  EXPECT_EQ(testing::ReadTextFile(PartialName(Local("big.bin"))).size(), 3 * kFetchPiece);

  zeroOnProgress_ = -1;
  site_->ClearLog();
  window_.Clear();
  MakeTask("/big.bin");
  Queue("/big.bin", "big.bin");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/big.bin"}));
  EXPECT_TRUE(testing::ReadTextFile(Local("big.bin")) == newCopy);
  EXPECT_FALSE(LocalPathExists(PartialName(Local("big.bin")).c_str()));
  EXPECT_EQ(RangeLines(site_->Requests()),
            (std::vector<std::string>{"/big.bin Range: bytes=" + std::to_string(3 * kFetchPiece) + "-"}));
}

// A file that cannot be written is a failed URL with the system's reason,
// nothing of it kept or claimed; a full disk ends the run, since every
// later file would fail the same way.  The faults come from the file layer,
// so this holds on every platform.
TEST_F(WorkerTest, AFileThatCannotBeWrittenFailsWithTheSystemsReason) {
  const struct {
    LocalFileError fault;
    uint32_t failure;
    int32_t state;
    std::vector<std::string> dropped;
  } cases[] = {
      {LocalFileError::Denied, kFetchDenied, kStateRunning, {"/a.png", "/b.htm"}},
      {LocalFileError::ReadOnly, kFetchReadOnly, kStateRunning, {"/a.png", "/b.htm"}},
      {LocalFileError::NoSpace, kFetchNoSpace, kStateFailed, {}},
  };
  site_->Put("/a.png", TestPage(std::string(50000, 'a'), "image/png"));
  site_->Put("/b.htm", TestPage("<html>" + std::string(50000, 'b') + "</html>"));
  for (const auto& c : cases) {
    SCOPED_TRACE(FailureText(c.failure));
    window_.Clear();
    MakeTask("/a.png");
    Queue("/a.png", "a.png");
    Queue("/b.htm", "b.htm");
    SetLocalWriteFault(c.fault, 1000);
    Run();
    SetLocalWriteFault(LocalFileError::None);
    EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), std::vector<std::string>{});
    EXPECT_EQ(window_.PathsOf(WM_TASK_DROPPED), c.dropped);
    for (const auto& r : window_.Reports())
      if (r.message == WM_TASK_DROPPED) {
        EXPECT_EQ(r.failure, c.failure) << r.path;
      }
    EXPECT_EQ(task_->state.load(), c.state);
    if (c.state == kStateFailed) {
      EXPECT_EQ(task_->RunFailure(), Url("/a.png") + ": no space left on the disk (12575)");
    }
    for (const char* name : {"a.png", "b.htm"}) {
      EXPECT_FALSE(LocalPathExists(Local(name).c_str())) << name;
      EXPECT_FALSE(LocalPathExists(PartialName(Local(name)).c_str())) << name;
    }
  }
}

#ifdef __linux__
// The same on a real full disk: a small tmpfs the test mounts (as root;
// skipped where mounting is refused).
TEST_F(WorkerTest, AFullDiskEndsTheRunWithItsReasonAndKeepsNothing) {
  const std::string disk = Local("small-disk");
  ASSERT_EQ(CreateFolder(disk.c_str()), FolderResult::Created);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  struct Unmount {
    std::string at;
    ~Unmount() { (void)::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  site_->Put("/big.png", TestPage(std::string(200000, 'p'), "image/png"));
  site_->Put("/next.png", TestPage("png", "image/png"));
  MakeTask("/big.png");
  task_->EditSettings([&](TaskSettings& s, RunTexts&) { CopyField(s.storeFolder, disk); });
  const std::string big = disk + "/big.png";
  task_->fileQueue->Add("/big.png", big.c_str(), "127.0.0.1", 0, 0, UrlScheme::Http,
                        site_->Port(TestPort::Http));
  const std::string next = disk + "/next.png";
  task_->fileQueue->Add("/next.png", next.c_str(), "127.0.0.1", 0, 0, UrlScheme::Http,
                        site_->Port(TestPort::Http));
  Run();
  EXPECT_EQ(task_->state.load(), kStateFailed);
  EXPECT_EQ(task_->RunFailure(), Url("/big.png") + ": no space left on the disk (12575)");
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), std::vector<std::string>{});
  EXPECT_FALSE(LocalPathExists(big.c_str()));
  EXPECT_FALSE(LocalPathExists(PartialName(big).c_str()));
}
#endif

// Links that someone else put in the mirror folder are never written
// through: a link where a file of the mirror should be is replaced by the
// file, one where a folder should be by a folder, and what they lead to
// outside stays as it was.
TEST_F(WorkerTest, LinksInTheMirrorFolderAreReplacedNeverWrittenThrough) {
  TempFolder outside;
  const std::string secret = outside.Write("secret.png", "keep me");
  const std::string elsewhere = outside.Sub("elsewhere");
  ASSERT_EQ(CreateFolder(elsewhere.c_str()), FolderResult::Created);
  std::error_code ec;
  std::filesystem::create_symlink(secret, Local("a.png"), ec);
  if (ec) GTEST_SKIP() << "this system cannot make a symbolic link here: " << ec.message();
  std::filesystem::create_directory_symlink(elsewhere, Local("img"), ec);
  if (ec) GTEST_SKIP() << "this system cannot make a folder link here: " << ec.message();
  site_->Put("/a.png", TestPage("new a", "image/png"));
  site_->Put("/img/b.png", TestPage("new b", "image/png"));
  site_->Put("/img/c.htm", TestPage("<html>new c</html>"));
  MakeTask("/a.png");
  Queue("/a.png", "a.png");
  Queue("/img/b.png", "img" + std::string(kPathSeparatorText) + "b.png");
  Queue("/img/c.htm", "img" + std::string(kPathSeparatorText) + "c.htm");
  Run();
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/a.png", "/img/b.png", "/img/c.htm"}));
  EXPECT_EQ(testing::ReadTextFile(secret), "keep me");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::is_symlink(Local("a.png")));
  EXPECT_FALSE(std::filesystem::is_symlink(Local("img")));
  EXPECT_EQ(testing::ReadTextFile(Local("a.png")), "new a");
  EXPECT_EQ(testing::ReadTextFile(Local("img" + std::string(kPathSeparatorText) + "b.png")), "new b");
}

TEST_F(WorkerTest, AStartHostThatNeverAnswersFailsTheWholeRunWhicheverThreadTriesIt) {
  // Port 1: privileged and never given out to the test servers that run
  // beside this test (an "unused" ephemeral port could be taken meanwhile).
  const uint16_t closed = 1;
  const std::string start = "http://127.0.0.1:" + std::to_string(closed) + "/a.htm";
  // Any of the four threads may take the start page; every run fails.
  for (int round = 0; round < 4; ++round) {
    MakeTask("/a.htm");
    task_->EditSettings([&](TaskSettings& s, RunTexts&) { CopyField(s.startUrl, start); });
    task_->fileQueue->Add("/a.htm", Local("a.htm").c_str(), "127.0.0.1", 0, 0, UrlScheme::Http, closed);
    window_.ClearEnded();
    Run(4);
    // The Task's own state is how the run ends (a thread added after the
    // failure starts as Running and ends at once: the task is stopped).
    EXPECT_EQ(task_->state.load(), kStateConnectFailed) << "round " << round;
    EXPECT_TRUE(task_->fileQueue->stopEvent()->IsSet());
    EXPECT_EQ(task_->RunFailure(), start + ": cannot connect (12029)");
    for (TaskWorker* w : window_.Ended())
      if (w != task_.get()) {
        task_->UnlinkFromChain(w);
        delete w;
      }
    window_.ClearEnded();
  }
}

TEST_F(WorkerTest, ReportsFromInsideTheFetchWaitNoLongerThanTheEnvironmentSays) {
  WorkerEnvironment env;
  env.idleTimeoutMs = 10000;
  env.reportTimeoutMs = 200;
  SetWorkerEnvironment(env);
  site_->Put("/a.bin", TestPage(std::string(2000, 'a'), "application/octet-stream"));
  MakeTask("/a.bin");
  Queue("/a.bin", "a.bin");
  // The window is busy until the GET has reached the server, which it
  // does only once the thread stopped waiting for its reports.
  bool sentMeanwhile = false;
  {
    // While this lock is held the window cannot answer. The thread gives up on a report after 200
    // ms and goes on to the GET, well within the 3 seconds polled here; the fixture's usual 5000
    // ms would outlast them. The lock must be released before the end report is awaited, because
    // the pump has to handle that one.
    auto busy = pump_->Lock();
    ASSERT_TRUE(StartHeadThread(task_.get()));
    for (int i = 0; i < 300 && !sentMeanwhile; ++i) {
      for (const auto& r : site_->Requests()) sentMeanwhile = sentMeanwhile || r.method == "GET";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  for (int i = 0; i < 3000 && window_.PathsOf(WM_TASK_WORKER_ENDED).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  task_->thread->Join();
  EXPECT_TRUE(sentMeanwhile);
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/a.bin"}));
}

TEST_F(WorkerTest, TheConnectionToAnotherServerIsKeptForItsNextUrl) {
  // localhost is another server than the start host 127.0.0.1, on the
  // same listener.
  for (const char* p : {"/x1.gif", "/x2.gif", "/x3.gif"}) site_->Put(p, TestPage("GIF89a", "image/gif"));
  MakeTask("/a.htm");
  for (const char* p : {"/x1.gif", "/x2.gif", "/x3.gif"})
    task_->fileQueue->Add(p, Local(std::string("localhost") + p).c_str(), "localhost", 0, 0, UrlScheme::Http,
                          site_->Port(TestPort::Http));
  Run();
  std::set<uint32_t> connections;
  size_t requests = 0;
  for (const auto& r : site_->Requests()) {
    connections.insert(r.connection);
    ++requests;
  }
  EXPECT_EQ(requests, 3u);  // a GET for each: a first run without limits asks for no probe
  EXPECT_EQ(connections.size(), 1u);
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/x1.gif", "/x2.gif", "/x3.gif"}));
}

TEST_F(WorkerTest, AnotherServerThatCannotBeReachedDropsOnlyItsUrl) {
  site_->Put("/a.htm", TestPage("<html>a</html>"));
  MakeTask("/a.htm");
  Queue("/a.htm", "a.htm");
  // Another port of this machine that nothing listens on (port 1 is never
  // a test server's), under both of its names.
  task_->fileQueue->Add("/x.gif", Local("localhost_1/x.gif").c_str(), "localhost", 0, 0, UrlScheme::Http, 1);
  // This URL has the start host's name but another port, so it shows that a server is told apart
  // by its port as well: failing to reach it must not count as losing the start host.
  task_->fileQueue->Add("/y.gif", Local("closed/y.gif").c_str(), "127.0.0.1", 0, 0, UrlScheme::Http, 1);
  site_->Put("/b.htm", TestPage("<html>b</html>"));
  // Queued behind both unreachable URLs, so storing it proves that the run went on after them.
  Queue("/b.htm", "b.htm");
  Run();
  std::map<std::string, uint32_t> dropped;
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_DROPPED) dropped[r.path] = r.failure;
  EXPECT_EQ(dropped["/x.gif"], kInternetCannotConnect);
  EXPECT_EQ(dropped["/y.gif"], kInternetCannotConnect);
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/a.htm", "/b.htm"}));
  EXPECT_EQ(task_->state.load(), kStateRunning);
}

TEST_F(WorkerTest, EveryThreadEndsWithItsEndReportAlsoWithoutConnecting) {
  MakeTask("/a.htm");
  // Both places a host could come from are emptied: the host name here and the start URL below.
  // Neither thread can connect, so the end report must be the only message of each, without a
  // connected report before it.
  task_->EditSettings([](TaskSettings&, RunTexts& t) { t.hostName[0] = '\0'; });  // nothing to connect to
  task_->EditSettings([](TaskSettings& s, RunTexts&) { CopyField(s.startUrl, "http:///a.htm"); });
  Run(2);
  std::map<uint32_t, std::vector<uint32_t>> byThread;
  for (const auto& r : window_.Reports()) byThread[r.threadId].push_back(r.message);
  ASSERT_EQ(byThread.size(), 2u);
  for (const auto& [id, messages] : byThread) EXPECT_EQ(messages, (std::vector<uint32_t>{WM_TASK_WORKER_ENDED}));
}

TEST_F(WorkerTest, TransportFailuresDropTheirUrlsAndTheRunGoesOn) {
  // Each of these fails below HTTP on the start host; each is dropped with
  // its reason and every other URL is still stored.
  TestResource reset = TestPage(std::string(4000, 'r'), "application/octet-stream");
  reset.fault = testing::TestFault::ResetInBody;
  reset.faultAfter = 1000;
  TestResource closed = TestPage("x");
  closed.fault = testing::TestFault::CloseWithoutAnswer;
  TestResource cut = TestPage(std::string(3000, 'c'), "image/gif");
  cut.fault = testing::TestFault::CloseInBody;
  cut.faultAfter = 1000;
  const struct {
    const char* path;
    TestResource answer;
    uint32_t failure;  // 0: any failure code
  } cases[] = {
      {"/reset.bin", reset, 0},
      {"/closed.htm", closed, 0},
      {"/cut.gif", cut, 0},
      {"/loop.htm", testing::TestRedirect(302, "/loop.htm"), kInternetRedirectFailed},
      {"/file.htm", testing::TestRedirect(302, "file:///etc/hostname"), kInternetUnrecognizedScheme},
      {"/ftp.htm", testing::TestRedirect(301, "ftp://127.0.0.1/x"), kInternetUnrecognizedScheme},
  };
  site_->Put("/index.htm", TestPage("<html>start</html>"));
  MakeTask("/index.htm");
  task_->EditSettings([](TaskSettings&, RunTexts& t) { CopyField(t.startPath, "/index.htm"); });
  Queue("/index.htm", "index.htm");
  std::vector<std::string> good = {"/index.htm"};
  for (const auto& c : cases) {
    site_->Put(c.path, c.answer);
    Queue(c.path, c.path + 1);
    const std::string after = std::string("/after") + (c.path + 1);
    site_->Put(after, TestPage("GIF89a", "image/gif"));
    Queue(after, after.substr(1));
    good.push_back(after);
  }
  Run();
  std::map<std::string, uint32_t> dropped;
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_DROPPED) dropped[r.path] = r.failure;
  EXPECT_EQ(dropped.size(), std::size(cases));
  for (const auto& c : cases) {
    ASSERT_TRUE(dropped.count(c.path)) << c.path;
    if (c.failure) {
      EXPECT_EQ(dropped[c.path], c.failure) << c.path;
    } else {
      EXPECT_GT(dropped[c.path], 600u) << c.path;
    }
  }
  std::sort(good.begin(), good.end());
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), good);
  EXPECT_EQ(task_->state.load(), kStateRunning);  // ran out of work: it ends as finished
  EXPECT_EQ(task_->RunFailure(), "");
}

TEST_F(WorkerTest, AStartHostThatStopsAnsweringEndsTheRunFromAnyThread) {
  // The Task's own thread waits for the slow picture while the extra
  // thread finds every other URL closed without an answer: once the start
  // host has failed that many times in a row the whole task is marked.
  TestResource slow = TestPage("ok", "image/gif");
  slow.delayMs = 1500;
  site_->Put("/slow.gif", slow);
  MakeTask("/slow.gif");
  Queue("/slow.gif", "slow.gif");
  TestResource closed = TestPage("x");
  closed.fault = testing::TestFault::CloseWithoutAnswer;
  const int kUrls = 3 * static_cast<int>(kStartHostSilenceLimit);
  for (int i = 0; i < kUrls; ++i) {
    const std::string path = "/gone" + std::to_string(i) + ".htm";
    site_->Put(path, closed);
    Queue(path, path.substr(1));
  }
  Run(2);
  // A close without an answer is an invalid answer (12152): the run failed.
  EXPECT_EQ(task_->state.load(), kStateFailed);
  EXPECT_TRUE(task_->fileQueue->stopEvent()->IsSet());
  EXPECT_NE(task_->RunFailure().find("(12152)"), std::string::npos) << task_->RunFailure();
  // The failures before the last one dropped their URLs alone, and the
  // run ended without trying every URL.
  EXPECT_GE(window_.PathsOf(WM_TASK_DROPPED).size(), kStartHostSilenceLimit - 1);
  EXPECT_LT(window_.PathsOf(WM_TASK_DROPPED).size(), static_cast<size_t>(kUrls));
}

TEST_F(WorkerTest, ATrickleBelowTheFloorEndsAsATimeOutAndTheRunGoesOn) {
  // A floor far above the trickle's byte every 200 ms, over one second.
  HttpSessionOptions options = site_->SessionOptions(5000);
  options.timeouts.slowFloorBytesPerSec = 1000;
  options.timeouts.slowWindowSec = 1;
  std::unique_ptr<HttpSession> session = HttpSession::Open(options);
  ASSERT_TRUE(session);
  TestResource trickle = TestPage(std::string(100000, 't'), "application/octet-stream");
  trickle.fault = testing::TestFault::Trickle;
  trickle.faultAfter = 100;
  site_->Put("/trickle.bin", trickle);
  site_->Put("/a.gif", TestPage("GIF89a", "image/gif"));
  site_->Put("/b.gif", TestPage("GIF89a", "image/gif"));
  MakeTask("/a.gif");
  task_->session = session.get();
  Queue("/a.gif", "a.gif");
  Queue("/trickle.bin", "trickle.bin");
  Queue("/b.gif", "b.gif");
  Run();
  std::map<std::string, uint32_t> dropped;
  for (const auto& r : window_.Reports())
    if (r.message == WM_TASK_DROPPED) dropped[r.path] = r.failure;
  EXPECT_EQ(dropped, (std::map<std::string, uint32_t>{{"/trickle.bin", kInternetTimeout}}));
  EXPECT_EQ(window_.PathsOf(WM_TASK_STORED), (std::vector<std::string>{"/a.gif", "/b.gif"}));
  EXPECT_EQ(task_->state.load(), kStateRunning);
}

TEST_F(WorkerTest, AStopEndsATransferThatOutlastsItsWaitAndKeepsThePartial) {
  // No floor: only the stop's wait (made short here) ends the trickle.
  WorkerEnvironment env;
  env.idleTimeoutMs = 10000;
  env.stopGraceMs = 1000;
  SetWorkerEnvironment(env);
  HttpSessionOptions options = site_->SessionOptions(5000);
  options.timeouts.slowFloorBytesPerSec = 0;
  std::unique_ptr<HttpSession> session = HttpSession::Open(options);
  ASSERT_TRUE(session);
  TestResource trickle = TestPage(std::string(100000, 't'), "application/octet-stream");
  trickle.fault = testing::TestFault::Trickle;
  trickle.faultAfter = 600;
  site_->Put("/trickle.bin", trickle);
  MakeTask("/trickle.bin");
  task_->session = session.get();
  Queue("/trickle.bin", "trickle.bin");
  ASSERT_TRUE(StartHeadThread(task_.get()));
  // Stopped once the GET has reached the server.  (A read waits for a
  // whole piece, so what came is written when the transfer ends.)
  auto asked = [this] {
    for (const auto& r : site_->Requests())
      if (r.method == "GET") return true;
    return false;
  };
  for (int i = 0; i < 3000 && !asked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(asked()) << "the transfer did not begin";
  (void)ApplyRunEvent(task_.get(), RunEvent::Stop);
  for (int i = 0; i < 6000 && window_.Ended().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(window_.Ended().size(), 1u) << "the stop did not end the transfer";
  task_->thread->Join();
  EXPECT_EQ(task_->state.load(), kStateStopRequested);
  // Nothing was reported of the URL: it is queued again, its partial kept.
  EXPECT_TRUE(window_.PathsOf(WM_TASK_DROPPED).empty());
  EXPECT_TRUE(window_.PathsOf(WM_TASK_STORED).empty());
  EXPECT_EQ(task_->fileQueue->Count(), 1);
  EXPECT_EQ(task_->fileQueue->InFlight(), 0);
  uint64_t size = 0;
  SYSTEMTIME ignored;
  // Beside its name, where a body waits until it is whole.
  const std::string partial = PartialName(Local("trickle.bin"));
  ASSERT_TRUE(GetLocalFileInfo(partial.c_str(), &size, &ignored));
  EXPECT_GE(size, 600u);
  EXPECT_EQ(testing::ReadTextFile(partial), std::string(size, 't'));
}

TEST_F(WorkerTest, FourThreadsFetchInParallel) {
  for (int i = 0; i < 40; ++i) {
    TestResource r = TestPage("x", "image/gif");
    r.delayMs = 200;
    site_->Put("/d" + std::to_string(i) + ".gif", r);
  }
  auto timeRun = [&](int threads) {
    MakeTask("/d0.gif");
    window_.ClearEnded();
    for (int i = 0; i < 40; ++i) Queue("/d" + std::to_string(i) + ".gif", "t" + std::to_string(threads) + "d" + std::to_string(i) + ".gif");
    const auto start = std::chrono::steady_clock::now();
    Run(threads, 120000);
    const auto took = std::chrono::steady_clock::now() - start;
    for (TaskWorker* w : window_.Ended())
      if (w != task_.get()) {
        task_->UnlinkFromChain(w);
        delete w;
      }
    window_.ClearEnded();
    return took;
  };
  const auto one = timeRun(1);
  const auto four = timeRun(4);
  EXPECT_LE(four * 2, one) << "1 thread: " << std::chrono::duration_cast<std::chrono::milliseconds>(one).count()
                            << " ms, 4 threads: " << std::chrono::duration_cast<std::chrono::milliseconds>(four).count() << " ms";
}

TEST_F(WorkerTest, GarbageFromTheServerGivesAnOutcomeNeverAHang) {
  struct Case {
    const char* path;
    TestResource r;
  };
  TestResource garbage = TestPage("x");
  garbage.fault = testing::TestFault::Garbage;
  TestResource shortBody = TestPage(std::string(2000, 's'), "image/gif");
  shortBody.fault = testing::TestFault::CloseInBody;
  shortBody.faultAfter = 500;
  TestResource hugeHeader = TestPage("h", "image/gif");
  hugeHeader.extraHeaders.push_back("X-Big: " + std::string(200000, 'b'));
  const Case cases[] = {{"/garbage.htm", garbage}, {"/short.gif", shortBody}, {"/huge.gif", hugeHeader}};
  for (const Case& c : cases) {
    site_->Put(c.path, c.r);
    MakeTask(c.path);
    window_.ClearEnded();
    Queue(c.path, std::string(c.path + 1));
    Run(1, 30000);
    // The run ended (Run checks it) with one of the outcomes: the URL
    // reported, dropped after its probe, or a failed run; nothing is left
    // in flight either way.
    EXPECT_EQ(task_->fileQueue->InFlight(), 0) << c.path;
    const int32_t state = task_->state.load();
    EXPECT_TRUE(state == kStateRunning || state == kStateFailed || state == kStateConnectionLost ||
                state == kStateConnectionTimedOut)
        << c.path << " state " << state;
  }
}

}  // namespace
}  // namespace ov
