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

}  // namespace
}  // namespace ov::cli
