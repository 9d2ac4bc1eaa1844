// The start and top URLs as a task takes them: read by the host rules of
// links, and bounding the top URL's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

TEST_F(CliCommand, ATopUrlThatNamesAPageBoundsItsFolder) {
  PutSite();
  const struct {
    const char* name;
    std::vector<std::string> top;  // the --top option, if any
  } cases[] = {
      {"the tool's default", {}},
      {"the start page itself", {"--top", Url("/site/index.htm")}},
      {"the start page with a query", {"--top", Url("/site/index.htm?from=a/b")}},
      {"the folder", {"--top", Url("/site/")}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = temp_.Sub("m" + std::to_string(++n));
    std::vector<std::string> args = {"mirror", Url("/site/index.htm"), folder};
    args.insert(args.end(), c.top.begin(), c.top.end());
    const Ran ran = Tool(args);
    EXPECT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    for (const char* stored : {"index.htm", "a.htm", "b.htm", "pics/p.gif"})
      EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + stored)) << stored << "\n" << ran.out;
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.htm")) << ran.out;
    EXPECT_NE(ran.out.find("Start page: " + folder + kPathSeparatorText + "index.htm\n"), std::string::npos)
        << ran.out;
  }
}

// An international host name is made ASCII as a link's is: the fullwidth
// digits and dots of the loopback address lead to the test server.
TEST_F(CliCommand, AStartUrlWithAnInternationalHostIsMirroredFromItsAsciiForm) {
  PutSite();
  const std::string origin = Url("");
  const std::string port = origin.substr(origin.rfind(':'));
  const std::string wide =
      "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x8E"
      "\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x91";  // "127.0.0.1" in fullwidth forms
  const struct {
    const char* name;
    std::string start;
    std::vector<std::string> top;
  } cases[] = {
      {"start", "http://" + wide + port + "/site/index.htm", {}},
      {"start and top",
       "http://" + wide + port + "/site/index.htm",
       {"--top", "http://" + wide + port + "/site/"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = temp_.Sub("w" + std::to_string(++n));
    std::vector<std::string> args = {"mirror", c.start, folder};
    args.insert(args.end(), c.top.begin(), c.top.end());
    const Ran ran = Tool(args);
    EXPECT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/b.htm")) << ran.out << ran.err;
  }
}

}  // namespace
}  // namespace ov::cli
