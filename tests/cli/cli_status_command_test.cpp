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
  ASSERT_EQ(Tool({"mirror", Url("/site/index.htm"), mirror_}).status, kExitOk);
  // Another ottervane (a daemon) has the settings file open.
  SettingsFile holder(settings_.c_str());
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
    EXPECT_NE((ran.out + ran.err).find(c.said), std::string::npos) << c.args[0] << "\n" << ran.out << ran.err;
  }
  std::vector<TaskSettings> mission;
  holder.LoadMission(&mission);
  EXPECT_EQ(mission.size(), 1u);  // the writers changed nothing
}

TEST_F(CliCommand, DaemonInterruptedDuringARunExitsWith130) {
  std::string links;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(i) + ".htm";
    testing::TestResource r = TestPage("file");
    r.delayMs = 100;
    site_->Put("/slow/" + name, r);
    links += "<a href=\"" + name + "\">x</a>\n";
  }
  site_->Put("/slow/index.htm", TestPage(links));
  ASSERT_EQ(Tool({"add", Url("/slow/index.htm"), mirror_, "--schedule", "startup"}).status, kExitOk);
  Ran daemon;
  std::thread runner([&] { daemon = Tool({"daemon"}); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Count(site_->Requests(), "GET") < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  RequestInterrupt();
  runner.join();
  EXPECT_EQ(daemon.status, kExitInterrupted) << daemon.err;
  EXPECT_NE(daemon.err.find("Stopping the runs"), std::string::npos) << daemon.err;
}

TEST_F(CliCommand, AResumedFileSaysFromWhichByteAndAPortOutOfRangeIsNamed) {
  const std::string body(5000, 'x');
  testing::TestResource data = TestPage(body, "application/octet-stream");
  data.lastModified = kLongAgo;
  site_->Put("/r/data.bin", data);
  testing::TestResource index = TestPage("<a href=\"data.bin\">data</a>");
  index.lastModified = kLongAgo;
  site_->Put("/r/index.htm", index);
  // An earlier run was cut off after 1234 bytes.
  std::filesystem::create_directories(mirror_);
  ASSERT_TRUE(testing::WriteTextFile(temp_.Sub("mirror/data.bin"), body.substr(0, 1234)));
  Ran ran = Tool({"mirror", Url("/r/index.htm"), mirror_});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  EXPECT_NE(ran.err.find("/r/data.bin was resumed from byte 1234\n"), std::string::npos) << ran.err;
  EXPECT_EQ(ReadTextFile(temp_.Sub("mirror/data.bin")), body);
  EXPECT_NE(Tool({"log", "1"}).out.find("/r/data.bin was resumed from byte 1234\n"), std::string::npos);

  Ran port = Tool({"mirror", "http://127.0.0.1:99999/", mirror_});
  EXPECT_EQ(port.status, kExitUsage);
  EXPECT_NE(port.err.find("'http://127.0.0.1:99999/': the port 99999 is out of range (1 to 65535)"),
            std::string::npos)
      << port.err;
}

}  // namespace
}  // namespace ov::cli
