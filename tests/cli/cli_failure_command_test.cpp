// A run that cannot have its start page fails, and the tool says why in one
// line: the URL and the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console.h"
#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

TEST_F(CliCommand, AStartPageThatIsNotStoredFailsTheRunWithItsReason) {
  site_->Put("/site/gone.htm", testing::TestStatus(404));
  site_->Put("/site/secret.htm", testing::TestStatus(403));
  const struct {
    std::string url;
    std::string reason;
  } cases[] = {
      {Url("/site/gone.htm"), Url("/site/gone.htm") + ": HTTP 404"},
      {Url("/site/secret.htm"), Url("/site/secret.htm") + ": HTTP 403"},
      // Port 1 is never a test server's.
      {"http://127.0.0.1:1/site/", "http://127.0.0.1:1/site/: cannot connect (12029)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Ran ran = Tool({"mirror", c.url, temp_.Sub("m" + std::to_string(++n))});
    EXPECT_EQ(ran.status, kExitFailed);
    // The tool's own error line names the URL and the reason.
    size_t lines = 0;
    for (size_t begin = 0; begin < ran.err.size();) {
      size_t end = ran.err.find('\n', begin);
      if (end == std::string::npos) end = ran.err.size();
      const std::string line = ran.err.substr(begin, end - begin);
      if (line.rfind("ottervane: ", 0) == 0 && line.find(" failed") != std::string::npos &&
          line.find(c.reason) != std::string::npos)
        ++lines;
      begin = end + 1;
    }
    EXPECT_EQ(lines, 1u) << ran.err;
    EXPECT_EQ(ran.out.find("Start page:"), std::string::npos) << ran.out;
  }
}

// One URL's failure below HTTP drops that URL alone: the rest of the site
// is mirrored and the run ends with its failures listed (exit 3).
TEST_F(CliCommand, TransportFailuresOfSomeUrlsLeaveTheRestMirrored) {
  PutSite();
  testing::TestResource reset = testing::TestPage(std::string(4000, 'r'), "application/octet-stream");
  reset.fault = testing::TestFault::ResetInBody;
  reset.faultAfter = 1000;
  testing::TestResource closed = testing::TestPage("x");
  closed.fault = testing::TestFault::CloseWithoutAnswer;
  testing::TestResource cut = testing::TestPage(std::string(3000, 'c'), "image/gif");
  cut.fault = testing::TestFault::CloseInBody;
  cut.faultAfter = 1000;
  site_->Put("/site/reset.bin", reset);
  site_->Put("/site/closed.htm", closed);
  site_->Put("/site/cut.gif", cut);
  site_->Put("/site/loop.htm", testing::TestRedirect(302, "/site/loop.htm"));
  site_->Put(
      "/site/index.htm",
      testing::TestPage("<a href=\"a.htm\">a</a> <img src=\"pics/p.gif\"> <a href=\"reset.bin\">r</a>"
                        " <a href=\"closed.htm\">c</a> <img src=\"cut.gif\"> <a href=\"loop.htm\">l</a>"));
  const Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  EXPECT_EQ(ran.status, kExitSomeFailed) << ran.out << ran.err;
  EXPECT_NE(Local("a.htm").find("b.htm"), std::string::npos);
  EXPECT_EQ(Local("b.htm"), "the end");
  EXPECT_EQ(Local("pics/p.gif"), "GIF89a-picture");
  EXPECT_NE(ran.out.find("Finished: "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("Failed:     4 URLs were not stored"), std::string::npos) << ran.out;
  for (const char* path : {"/site/reset.bin", "/site/closed.htm", "/site/cut.gif", "/site/loop.htm"})
    EXPECT_NE(ran.out.find(Url(path)), std::string::npos) << path << "\n" << ran.out;
}

// A start host that stops answering after its start page ends the run as
// failed.
TEST_F(CliCommand, AStartHostThatStopsAnsweringFailsTheRun) {
  testing::TestResource closed = testing::TestPage("x");
  closed.fault = testing::TestFault::CloseWithoutAnswer;
  std::string links;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    site_->Put("/site/" + name, closed);
    links += "<a href=\"" + name + "\">" + name + "</a> ";
  }
  site_->Put("/site/index.htm", testing::TestPage(links));
  const Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  EXPECT_EQ(ran.status, kExitFailed) << ran.out << ran.err;
  EXPECT_NE(ran.err.find("(12152)"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace ov::cli
