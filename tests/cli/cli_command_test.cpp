// The tool's commands end to end, in process, against the loopback test
// server: the files on disk, the requests the server saw, what the tool
// printed and its exit status.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "engine/local_name.h"
#include "engine/worker.h"
#include "tests/cli/cli_tool.h"
#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov::cli {
namespace {

using testing::ReadTextFile;
using testing::TempFolder;
using testing::TestPage;
using testing::TestSite;

TEST_F(CliCommand, MirrorStoresTheSiteAndASecondMirrorIsAnUpdateRun) {
  PutSite();
  Ran first = Tool({"mirror", Url("/site/index.htm"), mirror_, "--threads", "2"});
  ASSERT_EQ(first.status, kExitOk) << first.out << first.err;
  EXPECT_NE(first.out.find("Finished: 4 stored, 0 unchanged, 1 filtered"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Start page: " + temp_.Sub("mirror/index.htm")), std::string::npos) << first.out;
  // Without a terminal: one line per event.
  EXPECT_NE(first.err.find("/site/b.htm was stored in "), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("was successfully finished at the "), std::string::npos) << first.err;
  EXPECT_EQ(Local("b.htm"), "the end");
  EXPECT_EQ(Local("pics/p.gif"), "GIF89a-picture");
  for (const auto& r : site_->Requests())
    EXPECT_NE(r.target, "/out.htm") << r.method;  // listed, never fetched
  EXPECT_NE(Local("index.htm").find("href=\"a.htm\""), std::string::npos);
  EXPECT_NE(Local("index.htm").find("href=\"" + Url("/out.htm") + "\""), std::string::npos);  // out of range: the web

  Ran tasks = Tool({"tasks"});
  ASSERT_EQ(tasks.status, kExitOk) << tasks.err;
  EXPECT_NE(tasks.out.find("  1  127.0.0.1"), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("finished"), std::string::npos) << tasks.out;
  EXPECT_EQ(tasks.out.find("never "), std::string::npos) << tasks.out;  // a last success is shown
  EXPECT_NE(tasks.out.find(" none "), std::string::npos) << tasks.out;  // a mirror has no schedule

  // Again: the same task, nothing fetched that did not change.
  site_->ClearLog();
  Ran second = Tool({"mirror", Url("/site/index.htm"), mirror_});
  ASSERT_EQ(second.status, kExitOk) << second.out << second.err;
  EXPECT_NE(second.out.find("Finished: 0 stored, 4 unchanged, 1 filtered"), std::string::npos) << second.out;
  const auto requests = site_->Requests();
  EXPECT_EQ(Count(requests, "GET"), 0u);
  EXPECT_EQ(Count(requests, "HEAD"), 4u);
  EXPECT_EQ(Tool({"tasks"}).out.find("  2  "), std::string::npos);  // still one task

  Ran log = Tool({"log", "1"});
  ASSERT_EQ(log.status, kExitOk) << log.err;
  EXPECT_NE(log.out.find("/site/index.htm was stored in "), std::string::npos) << log.out;
  EXPECT_NE(log.out.find("/site/index.htm was not changed\n"), std::string::npos) << log.out;
  EXPECT_EQ(log.out.find('\r'), std::string::npos);

  Ran history = Tool({"history"});
  EXPECT_NE(history.out.find("  2  "), std::string::npos) << history.out;  // one entry per run
  EXPECT_EQ(Tool({"history", "--clear"}).status, kExitOk);
  EXPECT_NE(Tool({"history"}).out.find("No history"), std::string::npos);
}

// A picture outside the top URL on the start host and the range's picture
// of the same name below it are two files, each with its own bytes.
TEST_F(CliCommand, SameNamedPicturesInAndOutOfRangeAreBothKept) {
  site_->Put("/site/index.htm", TestPage("<img src=\"pics/x.gif\"><img src=\"/pics/x.gif\">"));
  site_->Put("/site/pics/x.gif", TestPage("GIF89a-in-range", "image/gif"));
  site_->Put("/pics/x.gif", TestPage("GIF89a-from-the-root", "image/gif"));
  Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("Finished: 3 stored"), std::string::npos) << ran.out;
  std::string hostFolder = Url("").substr(std::string("http://").size());
  hostFolder[hostFolder.find(':')] = '_';
  EXPECT_EQ(Local("pics/x.gif"), "GIF89a-in-range");
  EXPECT_EQ(Local(hostFolder + "/pics/x.gif"), "GIF89a-from-the-root");
  // (links are written with the platform's separator)
  EXPECT_NE(Local("index.htm").find("src=\"" + Sep(hostFolder + "/pics/x.gif") + "\""), std::string::npos)
      << Local("index.htm");
}

TEST_F(CliCommand, BadInputGetsAClearErrorAndANonZeroStatus) {
  PutSite();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  std::string file = temp_.Sub("plain-file");
  ASSERT_TRUE(testing::WriteTextFile(file, "x"));
  const Case cases[] = {
      {{"mirror", "http://", mirror_}, kExitUsage, "has no host"},
      {{"mirror", Url("/site/index.htm"), mirror_, "--threads", "9"}, kExitUsage, "--threads: expected"},
      {{"mirror", Url("/site/index.htm"), mirror_, "--top", Url("/other/")},
       kExitUsage,
       "does not lie inside the top URL"},
      {{"mirror", Url("/site/index.htm"), temp_.Sub("plain-file/sub")},
       kExitFailed,
       "cannot create the folder"},
      {{"mirror", Url("/site/index.htm"), mirror_, "--login", "ann"},
       kExitUsage,
       "--login needs a password: set OTTERVANE_PASSWORD"},
      {{"run", "nosuch"}, kExitUsage, "no task 'nosuch'"},
      {{"run", "1"}, kExitUsage, "no task '1'"},
      {{"remove", "7"}, kExitUsage, "no task '7'"},
      {{"frobnicate"}, kExitUsage, "unknown command"},
  };
  for (const Case& c : cases) {
    Ran ran = Tool(c.args);
    EXPECT_EQ(ran.status, c.status) << c.args[0] << " " << ran.err;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
  }
  // Nothing was fetched and nothing listed by those.
  EXPECT_EQ(Count(site_->Requests(), "GET"), 0u);
  EXPECT_NE(Tool({"tasks"}).out.find("No tasks"), std::string::npos);

  // A settings file in a folder that is not there.
  std::vector<std::string> args = {"ottervane", "tasks", "--settings", temp_.Sub("none/storage.cfg")};
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* err = std::tmpfile();
  CliStreams io;
  io.err = err;
  io.out = err;
  EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), io), kExitFailed);
  EXPECT_NE(Slurp(err).find("does not exist"), std::string::npos);
  std::fclose(err);
}

TEST_F(CliCommand, LoginPasswordComesFromTheEnvironmentAndIsNeverPrinted) {
  testing::TestResource secret = TestPage("members only");
  secret.login = "ann";
  secret.password = "s3cret-word";
  site_->Put("/club/index.htm", secret);
  SetPassword("s3cret-word");
  Ran ran = Tool({"mirror", Url("/club/index.htm"), mirror_, "--login", "ann"});
  SetPassword(nullptr);
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  EXPECT_EQ(Local("index.htm"), "members only");
  EXPECT_EQ(ran.out.find("s3cret"), std::string::npos);
  EXPECT_EQ(ran.err.find("s3cret"), std::string::npos);
  EXPECT_EQ(Tool({"log", "1"}).out.find("s3cret"), std::string::npos);
  // The settings file keeps the password protected, not as plain text.
  EXPECT_EQ(ReadTextFile(settings_).find("s3cret-word"), std::string::npos);
}

TEST_F(CliCommand, AddRunAndRemove) {
  PutSite();
  Ran add = Tool({"add", Url("/site/index.htm"), mirror_, "--schedule", "daily=08:30", "--depth", "1"});
  ASSERT_EQ(add.status, kExitOk) << add.err;
  EXPECT_NE(add.out.find("Added task 127.0.0.1"), std::string::npos) << add.out;
  EXPECT_NE(add.out.find("schedule daily=08:30"), std::string::npos) << add.out;
  EXPECT_EQ(Count(site_->Requests(), "GET"), 0u);  // added, not run

  Ran tasks = Tool({"tasks"});
  EXPECT_NE(tasks.out.find("never run"), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("daily=08:30"), std::string::npos) << tasks.out;

  Ran run = Tool({"run", "1"});
  ASSERT_EQ(run.status, kExitOk) << run.out << run.err;
  EXPECT_EQ(Local("b.htm"), "the end");  // depth 1: every page of /site/ is level 1

  Ran removed = Tool({"remove", "1"});
  ASSERT_EQ(removed.status, kExitOk) << removed.err;
  EXPECT_NE(removed.out.find("the mirror in " + mirror_), std::string::npos) << removed.out;
  EXPECT_NE(Tool({"tasks"}).out.find("No tasks"), std::string::npos);
  EXPECT_EQ(Local("b.htm"), "the end");
}

TEST_F(CliCommand, InterruptStopsTheRunKeepsTheTaskAndAnotherMirrorGoesOn) {
  std::string links;
  for (int i = 0; i < 30; ++i) {
    const std::string number = std::to_string(i);
    const std::string name = "f" + number + ".htm";
    testing::TestResource r = TestPage("file " + number);
    r.lastModified = kLongAgo;
    r.delayMs = 20;
    site_->Put("/slow/" + name, r);
    links += "<a href=\"" + name + "\">" + name + "</a>\n";
  }
  testing::TestResource index = TestPage(links);
  index.lastModified = kLongAgo;
  site_->Put("/slow/index.htm", index);

  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    // Once a few files have come, press Ctrl-C once.
    while (!done && Count(site_->Requests(), "GET") < 4)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) RequestInterrupt();
  });
  Ran stopped = Tool({"mirror", Url("/slow/index.htm"), mirror_, "--threads", "1"});
  done = true;
  interrupter.join();
  ASSERT_EQ(stopped.status, kExitInterrupted) << stopped.out << stopped.err;
  EXPECT_NE(stopped.err.find("was stopped"), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find("was aborted"), std::string::npos) << stopped.err;  // the log line
  const size_t fetched = Count(site_->Requests(), "GET");
  EXPECT_LT(fetched, 31u);

  Ran tasks = Tool({"tasks"});
  EXPECT_NE(tasks.out.find("aborted"), std::string::npos) << tasks.out;

  ResetInterrupts();
  site_->ClearLog();
  Ran again = Tool({"mirror", Url("/slow/index.htm"), mirror_, "--threads", "4"});
  ASSERT_EQ(again.status, kExitOk) << again.out << again.err;
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(Local("f" + std::to_string(i) + ".htm"), "file " + std::to_string(i));
  // What the first run stored was not fetched again.
  EXPECT_LE(Count(site_->Requests(), "GET"), 31u - fetched + 1);
}

TEST_F(CliCommand, InterruptEndsATricklingTransferAfterItsWaitAndTheNextRunResumesIt) {
  // The stop's wait made short; no floor would end the trickle by itself
  // within the test (one byte every 200 ms passes 10 bytes/s over 30 s
  // only after half a minute).
  WorkerEnvironment env;
  env.stopGraceMs = 500;
  SetWorkerEnvironment(env);
  const std::string body(20000, 'z');
  testing::TestResource trickle = TestPage(body, "application/octet-stream");
  trickle.lastModified = kLongAgo;
  trickle.fault = testing::TestFault::Trickle;
  trickle.faultAfter = 5000;
  site_->Put("/t/data.bin", trickle);
  testing::TestResource index = TestPage("<a href=\"data.bin\">data</a>");
  index.lastModified = kLongAgo;
  site_->Put("/t/index.htm", index);

  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    auto asked = [&] {
      for (const auto& r : site_->Requests())
        if (r.target == "/t/data.bin") return true;
      return false;
    };
    while (!done && !asked()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) RequestInterrupt();
  });
  Ran stopped = Tool({"mirror", Url("/t/index.htm"), mirror_, "--threads", "1"});
  done = true;
  interrupter.join();
  SetWorkerEnvironment(WorkerEnvironment{});
  ASSERT_EQ(stopped.status, kExitInterrupted) << stopped.out << stopped.err;
  // Beside its name, where a body waits until it is whole.
  const std::string partial = testing::ReadTextFile(PartialName(temp_.Sub("mirror/data.bin")));
  EXPECT_GE(partial.size(), 5000u);
  EXPECT_LT(partial.size(), body.size());

  // The server is well again: the next run asks for the rest.
  ResetInterrupts();
  site_->ClearLog();
  testing::TestResource whole = TestPage(body, "application/octet-stream");
  whole.lastModified = kLongAgo;
  site_->Put("/t/data.bin", whole);
  Ran again = Tool({"mirror", Url("/t/index.htm"), mirror_});
  ASSERT_EQ(again.status, kExitOk) << again.out << again.err;
  EXPECT_EQ(Local("data.bin"), body);
  std::vector<std::string> ranges;
  for (const auto& r : site_->Requests())
    if (r.target == "/t/data.bin")
      for (const std::string& line : r.Lines("Range")) ranges.push_back(line);
  EXPECT_EQ(ranges, (std::vector<std::string>{"Range: bytes=" + std::to_string(partial.size()) + "-"}));
}

TEST_F(CliCommand, DaemonStartsTasksByTheirScheduleAndSavesOnInterrupt) {
  PutSite();
  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), mirror_, "--schedule", "startup"}).status, kExitOk);
  const std::string errPath = temp_.Sub("daemon.err");
  FILE* err = std::fopen(errPath.c_str(), "w+");
  ASSERT_NE(err, nullptr);
  Ran daemon;
  std::thread runner([&] { daemon = Tool({"daemon"}, err); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadTextFile(errPath).find(": the run finished") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  RequestInterrupt();
  runner.join();
  std::fclose(err);
  const std::string said = ReadTextFile(errPath);
  EXPECT_EQ(daemon.status, kExitOk) << said;
  EXPECT_NE(said.find("1 of 1 tasks listed"), std::string::npos) << said;
  EXPECT_NE(said.find(": /site/b.htm was stored in "), std::string::npos) << said;  // lines name their task
  EXPECT_EQ(Local("b.htm"), "the end");
  Ran tasks = Tool({"tasks"});
  EXPECT_NE(tasks.out.find("finished"), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("startup"), std::string::npos) << tasks.out;
}

}  // namespace
}  // namespace ov::cli
