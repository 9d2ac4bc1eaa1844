// A URL that failed in a run is asked once, counted once and listed once in
// that run, however many pages link it, and the links to it lead to the web.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

// The lines of `text` that the summary lists under its "Failed:" line.
std::vector<std::string> FailureLines(const std::string& text) {
  std::vector<std::string> lines;
  const size_t at = text.find("Failed:");
  if (at == std::string::npos) return lines;
  size_t begin = text.find('\n', at);
  while (begin != std::string::npos && text.compare(begin + 1, 2, "  ") == 0) {
    const size_t end = text.find('\n', begin + 1);
    lines.push_back(text.substr(begin + 3, end - begin - 3));
    begin = end;
  }
  return lines;
}

TEST_F(CliCommand, AFailedUrlIsAskedCountedAndListedOnceInItsRun) {
  // Ten pages link gone.htm; the last also links lost.htm, the second
  // failure that five lines of the first one hid.
  std::string index;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    index += "<a href=\"" + name + "\">" + name + "</a> ";
    std::string body = "<a href=\"gone.htm\">gone</a>";
    if (i == 9) body += " <a href=\"lost.htm\">lost</a>";
    site_->Put("/site/" + name, testing::TestPage(body));
  }
  site_->Put("/site/index.htm", testing::TestPage(index));
  site_->Put("/site/gone.htm", testing::TestStatus(404));
  site_->Put("/site/lost.htm", testing::TestStatus(410));

  const struct { const char* threads; } cases[] = {{"1"}, {"4"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("threads ") + c.threads);
    site_->ClearLog();
    const std::string folder = temp_.Sub("m" + std::to_string(++n));
    const Ran ran = Tool({"mirror", Url("/site/index.htm"), folder, "--threads", c.threads});
    size_t gets = 0;
    for (const auto& r : site_->Requests()) gets += r.target == "/site/gone.htm";
    EXPECT_EQ(gets, 1u);
    EXPECT_NE(ran.out.find(" 2 failed "), std::string::npos) << ran.out;
    const std::vector<std::string> listed = FailureLines(ran.out);
    EXPECT_EQ(listed.size(), 2u) << ran.out;
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << ran.out;
    // Every page leads to the web for what was not stored, also the pages
    // scanned after the failure.
    for (int i = 0; i < 10; ++i) {
      const std::string page = testing::ReadTextFile(folder + "/p" + std::to_string(i) + ".htm");
      EXPECT_NE(page.find("href=\"" + Url("/site/gone.htm") + "\""), std::string::npos) << i << ": " << page;
    }
  }
}

}  // namespace
}  // namespace ov::cli
