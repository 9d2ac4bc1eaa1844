// What the tool says about runs and tasks end to end: errors that name
// their cause, the readers beside a daemon, exit statuses and the lines of
// a run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "tasks/settings_file.h"
#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

using testing::ReadTextFile;
using testing::TestPage;

TEST_F(CliCommand, ReadersReadTheFileTheDaemonHoldsAndWritersRefuse) {
  PutSite();
  // This run gives the readers below something to show: task 1, its log and an entry in the
  // history.
  ASSERT_EQ(Tool({"mirror", Url("/site/index.htm"), mirror_}).status, kExitOk);
  // Another ottervane (a daemon) has the settings file open.
  SettingsFile holder(settings_.c_str());
  // If the file were not really held here, the writers below would succeed and the test would
  // prove nothing.
  ASSERT_EQ(holder.openResult(), SettingsOpenResult::kOpened);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // in what it printed
  };
  const Case cases[] = {
      {{"tasks"}, kExitOk, "/site/index.htm ->"},
      {{"log", "1"}, kExitOk, "/site/b.htm was stored in "},
      {{"history"}, kExitOk, "  1  "},
      {{"add", Url("/site/index.htm"), temp_.Sub("other")}, kExitFailed, "is in use by another ottervane"},
      {{"remove", "1"}, kExitFailed, "is in use by another ottervane"},
  };
  for (const Case& c : cases) {
    Ran ran = Tool(c.args);
    EXPECT_EQ(ran.status, c.status) << c.args[0] << ran.err;
    // The two streams are joined because the readers answer on one and an error may come on the
    // other.
    EXPECT_NE((ran.out + ran.err).find(c.said), std::string::npos) << c.args[0] << "\n" << ran.out << ran.err;
  }
  std::vector<TaskSettings> mission;
  // One task is left: two would mean that add got through, none that remove did.
  holder.LoadMission(&mission);
  EXPECT_EQ(mission.size(), 1u);  // the writers changed nothing
}

// A damaged settings file is never taken for an empty one: every command
// says so, names the copy kept aside and fails; the writers go on with a new
// file.
TEST_F(CliCommand, ADamagedSettingsFileFailsEveryCommandAndIsKeptAside) {
  PutSite();
  struct Case {
    std::vector<std::string> args;
    size_t tasksAfter;  // in the new file
  };
  const Case cases[] = {
      {{"tasks"}, 0},
      {{"history"}, 0},
      {{"log", "1"}, 0},
      {{"add", Url("/site/index.htm"), mirror_}, 1},
      {{"mirror", Url("/site/index.htm"), mirror_}, 1},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
      if (entry.path().filename().string().rfind("storage.cfg", 0) == 0)
        std::filesystem::remove(entry.path(), ec);
    const std::string junk(3000, 'j');
    {
      FILE* f = std::fopen(settings_.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(junk.data(), 1, junk.size(), f);
      std::fclose(f);
    }
    Ran ran = Tool(c.args);
    EXPECT_EQ(ran.status, kExitFailed) << c.args[0] << "\n" << ran.out << ran.err;
    EXPECT_NE(ran.err.find("was damaged; it was kept as " + settings_ + ".damaged-"), std::string::npos)
        << c.args[0] << "\n"
        << ran.err;
    EXPECT_EQ(ran.out.find("No tasks"), std::string::npos) << c.args[0];
    // The damaged bytes are kept whole beside the new file.
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path()))
      if (entry.path().filename().string().rfind("storage.cfg.damaged-", 0) == 0)
        kept = ReadTextFile(entry.path().string());
    EXPECT_EQ(kept, junk) << c.args[0];
    if (c.tasksAfter > 0) {
      SettingsFile now(settings_.c_str());
      std::vector<TaskSettings> mission;
      now.LoadMission(&mission);
      EXPECT_EQ(mission.size(), c.tasksAfter) << c.args[0];
    }
  }
}

// The daemon runs in a second thread while this one watches the site's requests and interrupts it
// in the middle of a run.
TEST_F(CliCommand, DaemonInterruptedDuringARunExitsWith130) {
  // Twenty files at 100 ms each take about half a second even with four threads, so the run is
  // still busy when the interrupt comes.
  std::string links;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(i) + ".htm";
    testing::TestResource r = TestPage("file");
    r.delayMs = 100;
    site_->Put("/slow/" + name, r);
    links += "<a href=\"" + name + "\">x</a>\n";
  }
  site_->Put("/slow/index.htm", TestPage(links));
  // The startup schedule makes the daemon begin the run as soon as it starts, so the test does not
  // depend on the clock.
  ASSERT_EQ(Tool({"add", Url("/slow/index.htm"), mirror_, "--schedule", "startup"}).status, kExitOk);
  Ran daemon;
  // The thread writes daemon, so this side may read it only after the join.
  std::thread runner([&] { daemon = Tool({"daemon"}); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Three requests mean that the run is past its start page and fetching files. The deadline keeps
  // a daemon that fetches nothing from hanging the test: the interrupt is still sent, and the
  // checks below then decide.
  while (Count(site_->Requests(), "GET") < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  RequestInterrupt();
  runner.join();
  EXPECT_EQ(daemon.status, kExitInterrupted) << daemon.err;
  EXPECT_NE(daemon.err.find("Stopping the runs"), std::string::npos) << daemon.err;
}

TEST_F(CliCommand, AResumedFileSaysFromWhichByteAndPortsAreNamed) {
  const std::string body(5000, 'x');
  testing::TestResource data = TestPage(body, "application/octet-stream");
  data.lastModified = kLongAgo;
  site_->Put("/r/data.bin", data);
  testing::TestResource index = TestPage("<a href=\"data.bin\">data</a>");
  index.lastModified = kLongAgo;
  site_->Put("/r/index.htm", index);
  // An earlier run was cut off after 1234 bytes.
  std::filesystem::create_directories(mirror_);
  // The beginning of the very body the site serves, so that the missing 3766 bytes complete it to
  // 5000.
  ASSERT_TRUE(testing::WriteTextFile(temp_.Sub("mirror/data.bin"), body.substr(0, 1234)));
  Ran ran = Tool({"mirror", Url("/r/index.htm"), mirror_});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  // A download started afresh would leave the same file in the end, so this line is what shows
  // that it was resumed. The line break keeps a longer number that begins with 1234 from matching.
  EXPECT_NE(ran.err.find("/r/data.bin was resumed from byte 1234\n"), std::string::npos) << ran.err;
  EXPECT_EQ(ReadTextFile(temp_.Sub("mirror/data.bin")), body);
  EXPECT_NE(Tool({"log", "1"}).out.find("/r/data.bin was resumed from byte 1234\n"), std::string::npos);

  // A closed port is named with its number (a host name that does not
  // resolve would need a name server: that text is checked on its own).
  const std::string closed = std::to_string(testing::UnusedLoopbackPort());
  // A well-formed URL whose port is closed fails the run, whereas the port out of range below is a
  // fault of usage.
  Ran refused = Tool({"mirror", "http://127.0.0.1:" + closed + "/", temp_.Sub("closed")});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find("failed: could not connect to 127.0.0.1 port " + closed), std::string::npos)
      << refused.err;

  Ran port = Tool({"mirror", "http://127.0.0.1:99999/", mirror_});
  EXPECT_EQ(port.status, kExitUsage);
  EXPECT_NE(port.err.find("'http://127.0.0.1:99999/': the port 99999 is out of range (1 to 65535)"),
            std::string::npos)
      << port.err;
}

// Exit statuses that scripts can act on, and --quiet that still tells a
// failure: the one-line summary and the failed URLs on stderr.
TEST_F(CliCommand, ExitStatusSaysWhetherEverythingWasStoredAndQuietStillTellsFailures) {
  PutSite();
  site_->Put("/part/index.htm", TestPage("<a href=\"ok.htm\">ok</a> <a href=\"gone.htm\">gone</a>"));
  site_->Put("/part/ok.htm", TestPage("fine"));
  struct Case {
    std::string start, folder;
    int status;
    const char* err;  // in stderr with --quiet; null: stderr stays empty
  };
  const Case cases[] = {
      {Url("/site/index.htm"), "all", kExitOk, nullptr},
      {Url("/part/index.htm"), "part", kExitSomeFailed, "was not stored: HTTP 404"},
      {Url("/nothing/index.htm"), "none", kExitFailed, "Failed: 0 stored"},
  };
  for (const Case& c : cases) {
    Ran quiet = Tool({"mirror", c.start, temp_.Sub(c.folder), "--quiet"});
    EXPECT_EQ(quiet.status, c.status) << c.start << "\n" << quiet.err;
    EXPECT_EQ(quiet.out, "") << c.start;
    if (c.err) {
      EXPECT_NE(quiet.err.find(c.err), std::string::npos) << c.start << "\n" << quiet.err;
    } else {
      EXPECT_EQ(quiet.err, "") << c.start;
    }
  }
  // The partial run's summary names what failed, and only on stderr.
  Ran again = Tool({"mirror", Url("/part/index.htm"), temp_.Sub("part"), "--quiet"});
  EXPECT_EQ(again.err.rfind("Finished: ", 0), 0u) << again.err;
  EXPECT_NE(again.err.find(" 0 filtered, 1 failed ("), std::string::npos) << again.err;
  EXPECT_NE(again.err.find(Url("/part/gone.htm") + " was not stored: HTTP 404"), std::string::npos)
      << again.err;
}

TEST_F(CliCommand, TheSummarySaysWhatWasFilteredAndWhatFailed) {
  // Three of these links are refused, each for a reason of its own: ../out.htm lies above /s/,
  // f.zip is of a refused kind and other.example is another host. The site serves neither out.htm
  // nor f.zip, so fetching them would add to the failures.
  std::string links = "<a href=\"a.htm\">a</a> <a href=\"../out.htm\">out</a> <a href=\"f.zip\">zip</a> "
                      "<a href=\"http://other.example/x.htm\">other</a>";
  // Seven failures are two more than the summary lists.
  for (int i = 1; i <= 7; ++i) links += " <a href=\"missing" + std::to_string(i) + ".htm\">m</a>";
  testing::TestResource index = TestPage("<title>Home</title>" + links);
  index.lastModified = kLongAgo;
  site_->Put("/s/index.htm", index);
  testing::TestResource a = TestPage("<title>A</title>a");
  a.lastModified = kLongAgo;
  site_->Put("/s/a.htm", a);
  // With one thread the pages fail in the order of their links, so the first five are known to be
  // missing1 to missing5.
  Ran ran = Tool({"mirror", Url("/s/index.htm"), mirror_, "--threads", "1"});
  // All 12 URLs are accounted for, the start page and its 11 links: 2 stored, 3 filtered and 7
  // failed.
  EXPECT_NE(ran.out.find("Finished: 2 stored, 0 unchanged, 3 filtered, 7 failed ("), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("/sec) in "), std::string::npos) << ran.out;  // the overall rate
  EXPECT_NE(ran.out.find("Filtered:   1 another host, 1 out of range, 1 file kind\n"), std::string::npos) << ran.out;
  // The position is kept so that the failures are looked for only below this heading.
  const size_t failed = ran.out.find("Failed:     7 URLs were not stored, the first 5:\n");
  ASSERT_NE(failed, std::string::npos) << ran.out;
  for (int i = 1; i <= 5; ++i)
    EXPECT_NE(ran.out.find("  " + Url("/s/missing" + std::to_string(i) + ".htm") + " was not stored: HTTP 404\n",
                           failed),
              std::string::npos)
        << ran.out;
  EXPECT_EQ(ran.out.find("missing6.htm"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("Start page: " + temp_.Sub("mirror/index.htm")), std::string::npos) << ran.out;

  // A start page that the run did not keep is not named.
  Ran refused = Tool({"mirror", Url("/s/index.htm"), temp_.Sub("other"), "--title-words", "nothing"});
  // The start page's title is Home, so the word filter refuses the page itself.
  EXPECT_NE(refused.out.find("Filtered:   "), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("Start page:"), std::string::npos) << refused.out;
}

}  // namespace
}  // namespace ov::cli
