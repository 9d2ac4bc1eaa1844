// The tool killed while files arrive, then run again.  A kill leaves no
// chance to clean up, as a crash, a power loss or the system ending the
// program: the next run must end normally with a mirror as complete as a
// run without the kill leaves it, and the run after that finds everything
// unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::TestPage;
using testing::TestResource;

constexpr int64_t kLongAgo = 1600000000;

// Every file below `folder` by its path under it, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files[std::filesystem::relative(it->path(), folder).generic_string()] =
        testing::ReadTextFile(it->path().string());
  }
  return files;
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    site_ = testing::TestSite::Open(testing::TestSite::kPlain, &why);
    if (!site_ && testing::TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
  }

  std::string Url(const std::string& path) const { return site_->Origin(testing::TestPort::Http) + path; }

  std::vector<std::string> Mirror(const std::string& mirror, const std::string& settings) const {
    return {OV_TOOL_PATH, "mirror", Url("/site/index.htm"), mirror, "--threads", "4", "--settings", settings};
  }

  // Runs the tool to its end; its exit status.
  int RunTool(const std::string& mirror, const std::string& settings) {
    testing::ChildProcess tool;
    if (!tool.Start(Mirror(mirror, settings), temp_.Sub("tool.log"))) return -1;
    const int status = tool.Wait(120000);
    if (status != 0) ADD_FAILURE() << testing::ReadTextFile(temp_.Sub("tool.log"));
    return status;
  }

  // Starts the tool and kills it once `ready` holds (polled).
  template <typename Ready>
  void RunAndKill(const std::string& mirror, const std::string& settings, Ready ready) {
    testing::ChildProcess tool;
    ASSERT_TRUE(tool.Start(Mirror(mirror, settings), temp_.Sub("killed.log")));
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = ready()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tool.Kill();
    EXPECT_NE(tool.Wait(30000), -1);
    ASSERT_TRUE(seen) << "the run never reached the moment of the kill: "
                      << testing::ReadTextFile(temp_.Sub("killed.log"));
  }

  size_t Gets(const std::string& prefix) {
    size_t n = 0;
    for (const auto& r : site_->Requests()) n += r.method == "GET" && r.target.rfind(prefix, 0) == 0;
    return n;
  }

  std::unique_ptr<testing::TestSite> site_;
  testing::TempFolder temp_;
};

// Large pages: `stallAfter` bytes of each arrive, then nothing (0: whole).
void PutPages(testing::TestSite& site, int pages, uint32_t stallAfter) {
  std::string index = "<html><title>Index</title>";
  for (int i = 0; i < pages; ++i) index += "<a href=\"p" + std::to_string(i) + ".htm\">page</a> ";
  TestResource home = TestPage(index + "</html>");
  home.lastModified = kLongAgo;
  site.Put("/site/index.htm", home);
  for (int i = 0; i < pages; ++i) {
    std::string body = "<html><title>Page " + std::to_string(i) + "</title><a href=\"index.htm\">home</a>";
    while (body.size() < 40000) body += "<p>Text of a long page that arrives slowly.</p>\n";
    TestResource page = TestPage(body + "<a href=\"p0.htm\">first</a></html>");
    page.lastModified = kLongAgo;
    if (stallAfter) {
      page.fault = testing::TestFault::StallInBody;
      page.faultAfter = stallAfter;
    }
    site.Put("/site/p" + std::to_string(i) + ".htm", page);
  }
}

TEST_F(CrashTest, PagesCutOffByAKillAreFetchedWholeByTheNextRun) {
  const std::string mirror = temp_.Sub("mirror"), settings = temp_.Sub("storage.cfg");
  // Several pages arrive at once and stop half-way; the tool is killed.
  PutPages(*site_, 6, 15000);
  RunAndKill(mirror, settings, [&] { return Gets("/site/p") >= 4; });
  // (a moment for the received halves to reach the files)
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The server is well again; the next run ends normally.
  PutPages(*site_, 6, 0);
  ASSERT_EQ(RunTool(mirror, settings), 0);
  // A run that was never killed leaves the same files, byte for byte.
  const std::string clean = temp_.Sub("clean");
  ASSERT_EQ(RunTool(clean, temp_.Sub("clean.cfg")), 0);
  const auto files = FilesBelow(mirror);
  EXPECT_EQ(files, FilesBelow(clean));
  EXPECT_EQ(files.size(), 7u);
  for (const auto& [name, bytes] : files) EXPECT_NE(bytes.find("</html>"), std::string::npos) << name;

  // And the run after that asks with HEAD only.
  site_->ClearLog();
  ASSERT_EQ(RunTool(mirror, settings), 0);
  EXPECT_EQ(Gets("/"), 0u);
  EXPECT_EQ(FilesBelow(mirror), files);
}

TEST_F(CrashTest, APictureCutOffByAKillIsResumedByTheNextRun) {
  const std::string mirror = temp_.Sub("mirror"), settings = temp_.Sub("storage.cfg");
  TestResource home = TestPage("<html><img src=\"big.gif\"></html>");
  home.lastModified = kLongAgo;
  site_->Put("/site/index.htm", home);
  std::string picture = "GIF89a";
  for (int i = 0; picture.size() < 300000; ++i) picture += static_cast<char>('a' + i % 26);
  TestResource big = TestPage(picture, "image/gif");
  big.lastModified = kLongAgo;
  big.fault = testing::TestFault::StallInBody;
  big.faultAfter = 100000;
  site_->Put("/site/big.gif", big);
  const std::string local = mirror + "/big.gif";
  // What arrives waits beside the name ("{p}" behind it) until it is whole.
  const std::string beside = local + "{p}";
  // Killed once most of what the server sends has reached the file (reads
  // wait for whole pieces, so the last few bytes may not have).
  RunAndKill(mirror, settings, [&] {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(beside, ec);
    return !ec && size >= 90000;
  });
  std::error_code ec;
  const uintmax_t left = std::filesystem::file_size(beside, ec);
  ASSERT_FALSE(ec);
  EXPECT_FALSE(std::filesystem::exists(local));  // never taken for the whole picture

  big.fault = testing::TestFault::None;
  site_->Put("/site/big.gif", big);
  site_->ClearLog();
  ASSERT_EQ(RunTool(mirror, settings), 0);
  std::vector<std::string> ranges;
  for (const auto& r : site_->Requests())
    if (r.method == "GET" && r.target == "/site/big.gif")
      for (const std::string& line : r.Lines("Range")) ranges.push_back(line);
  EXPECT_EQ(ranges, (std::vector<std::string>{"Range: bytes=" + std::to_string(left) + "-"}));
  EXPECT_EQ(testing::ReadTextFile(local), picture);
  EXPECT_FALSE(std::filesystem::exists(beside));
}

}  // namespace
}  // namespace ov
