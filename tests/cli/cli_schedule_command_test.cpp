// The tool's tasks and their schedules end to end: what `add` makes, what a
// run of a once-only task leaves, and what `tasks` and `history` show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tasks/settings_file.h"
#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

TEST_F(CliCommand, AddWithoutAScheduleKeepsTheTaskAndAOnceTaskSaysItIsRemoved) {
  PutSite();
  Ran plain = Tool({"add", Url("/site/index.htm"), mirror_});
  ASSERT_EQ(plain.status, kExitOk) << plain.err;
  EXPECT_NE(plain.out.find("schedule none"), std::string::npos) << plain.out;
  Ran run = Tool({"run", "1"});
  ASSERT_EQ(run.status, kExitOk) << run.out << run.err;
  EXPECT_EQ(run.err.find("was removed"), std::string::npos) << run.err;
  Ran tasks = Tool({"tasks"});
  EXPECT_NE(tasks.out.find(mirror_), std::string::npos) << tasks.out;

  const std::string once = temp_.Sub("once");
  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), once, "--schedule", "once"}).status, kExitOk);
  Ran ranOnce = Tool({"run", "2"});
  ASSERT_EQ(ranOnce.status, kExitOk) << ranOnce.out << ranOnce.err;
  EXPECT_NE(ranOnce.err.find("was removed from the settings file: its schedule (once) runs it once"),
            std::string::npos)
      << ranOnce.err;
  tasks = Tool({"tasks"});
  EXPECT_EQ(tasks.out.find(once), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find(mirror_), std::string::npos) << tasks.out;
}

TEST_F(CliCommand, TasksShowTheNextRunAndAPastDateIsRefused) {
  PutSite();
  Ran past = Tool({"add", Url("/site/index.htm"), mirror_, "--schedule", "at=2020-01-01"});
  EXPECT_EQ(past.status, kExitUsage);
  EXPECT_NE(past.err.find("--schedule: at=2020-01-01 has passed"), std::string::npos) << past.err;
  EXPECT_NE(Tool({"tasks"}).out.find("No tasks"), std::string::npos);

  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), mirror_, "--schedule", "at=2099-01-01T08:00"}).status, kExitOk);
  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), temp_.Sub("m2"), "--schedule", "startup"}).status, kExitOk);
  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), temp_.Sub("m3")}).status, kExitOk);
  Ran tasks = Tool({"tasks"});
  ASSERT_EQ(tasks.status, kExitOk) << tasks.err;
  const size_t header = tasks.out.find("SCHEDULE          NEXT RUN");
  ASSERT_NE(header, std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("at=2099-01-01T08:00  2099-01-01 08:00"), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("startup           daemon start"), std::string::npos) << tasks.out;
  EXPECT_NE(tasks.out.find("none              -  "), std::string::npos) << tasks.out;
}

// A once-only date that passed while no daemon ran is made up for at the
// daemon's next start, once, and the log says it was late.
TEST_F(CliCommand, AMissedOnceOnlyDateRunsLateAtTheDaemonsStart) {
  PutSite();
  ASSERT_EQ(Tool({"add", Url("/site/index.htm"), mirror_, "--schedule", "at=2099-01-01T08:00"}).status,
            kExitOk);
  {
    // The date passes while nothing runs.
    SettingsFile file(settings_.c_str());
    std::vector<TaskSettings> mission;
    file.LoadMission(&mission);
    ASSERT_EQ(mission.size(), 1u);
    mission[0].scheduleDate.wYear = 2020;
    ASSERT_TRUE(file.SaveTaskSettings(&mission[0]));
    ASSERT_TRUE(file.Flush());
  }
  Ran tasks = Tool({"tasks"});
  EXPECT_NE(tasks.out.find("at=2020-01-01T08:00  daemon start (late)"), std::string::npos) << tasks.out;

  const std::string errPath = temp_.Sub("daemon.err");
  FILE* err = std::fopen(errPath.c_str(), "w+");
  ASSERT_NE(err, nullptr);
  Ran daemon;
  std::thread runner([&] { daemon = Tool({"daemon"}, err); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (testing::ReadTextFile(errPath).find(": the run finished") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  RequestInterrupt();
  runner.join();
  std::fclose(err);
  const std::string said = testing::ReadTextFile(errPath);
  EXPECT_EQ(daemon.status, kExitOk) << said;
  EXPECT_NE(said.find("The start planned for Wed, 01 Jan 2020 08:00:00 was missed"), std::string::npos)
      << said;
  EXPECT_EQ(Local("b.htm"), "the end");
  // Once: a once-only task is removed after the run that finished.
  EXPECT_NE(said.find("was removed from the settings file"), std::string::npos) << said;
}

TEST_F(CliCommand, HistoryShowsHowEachRunEndedWithItsCounts) {
  PutSite();
  ASSERT_EQ(Tool({"mirror", Url("/site/index.htm"), mirror_}).status, kExitOk);
  ASSERT_EQ(Tool({"mirror", Url("/site/index.htm"), mirror_}).status, kExitOk);
  const std::string closed = std::to_string(testing::UnusedLoopbackPort());
  ASSERT_EQ(Tool({"mirror", "http://127.0.0.1:" + closed + "/", temp_.Sub("closed")}).status, kExitFailed);
  Ran history = Tool({"history"});
  ASSERT_EQ(history.status, kExitOk) << history.err;
  EXPECT_NE(history.out.find("RESULT"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("finished: 4 stored, 0 unchanged, 1 filtered, 0 failed"), std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find("finished: 0 stored, 4 unchanged, 1 filtered, 0 failed"), std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find("could not connect: 0 stored, 0 unchanged, 0 filtered, 0 failed"), std::string::npos)
      << history.out;
}

}  // namespace
}  // namespace ov::cli
