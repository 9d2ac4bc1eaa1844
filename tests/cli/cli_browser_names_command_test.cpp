// With browser-ready names a file is stored as a page (".htm" behind its
// name) only when its answer says it is one; a start URL is a page by its
// answer, as a link is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path.h"
#include "tests/cli/cli_tool.h"

namespace ov::cli {
namespace {

struct Served {
  const char* path;  // under /t/
  const char* contentType;
  const char* stored;  // the name in the mirror folder
};

const Served kServed[] = {
    {"y.pdf", "application/pdf", "y.pdf"},
    {"big.bin", "application/octet-stream", "big.bin"},
    {"c.exe", "application/octet-stream", "c.exe"},
    {"l.iso", "application/x-iso9660-image", "l.iso"},
    // An extension-less name is its folder's page, whatever its answer.
    {"notes", "text/plain", "notes/default0.htm"},
    {"intro", "text/html", "intro/default0.htm"},
    {"show.php", "text/html", "show.php.htm"},
    {"list.cgi", "application/xhtml+xml", "list.cgi.htm"},
    {"get.php", "application/pdf", "get.php"},
    {"get.php?id=3", "application/pdf", "get.php_&q&_id=3.php"},  // its own extension behind the query
    {"get.php?id=4", "text/html", "get.php_&q&_id=4.htm"},
    {"doc", "application/pdf", "doc/default0.htm"},
};

// `name` with the system's separator, as links and the tool's lines
// write it.
std::string Native(std::string name) {
  for (char& c : name)
    if (c == '/') c = kPathSeparator;
  return name;
}

class BrowserNames : public CliCommand {
 protected:
  void PutServed() {
    std::string index;
    for (const Served& s : kServed) {
      index += std::string("<a href=\"") + s.path + "\">" + s.path + "</a> ";
      site_->Put(std::string("/t/") + s.path,
                 testing::TestPage("<p>body of " + std::string(s.path), s.contentType));
    }
    site_->Put("/t/index.htm", testing::TestPage(index));
  }
};

TEST_F(BrowserNames, ALinkedFileGetsHtmOnlyWhenItsAnswerIsAPage) {
  PutServed();
  const Ran ran = Tool({"mirror", Url("/t/index.htm"), mirror_, "--all-files"});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  const std::string index = Local("index.htm");
  for (const Served& s : kServed) {
    SCOPED_TRACE(std::string(s.path) + " as " + s.contentType);
    EXPECT_TRUE(std::filesystem::is_regular_file(temp_.Sub(std::string("mirror/") + s.stored))) << ran.out;
    EXPECT_FALSE(std::filesystem::exists(temp_.Sub(std::string("mirror/") + s.stored + ".htm")));
    std::string link;  // as the page holds it
    for (const char c : Native(s.stored)) link += c == '&' ? std::string("&amp;") : std::string(1, c);
    EXPECT_NE(index.find("href=\"" + link + "\""), std::string::npos) << index;
  }
}

TEST_F(BrowserNames, AStartUrlIsAPageOnlyWhenItsAnswerSaysSo) {
  PutServed();
  int n = 0;
  for (const Served& s : kServed) {
    SCOPED_TRACE(std::string(s.path) + " as " + s.contentType);
    const std::string folder = temp_.Sub("s" + std::to_string(++n));
    const Ran ran = Tool({"mirror", Url(std::string("/t/") + s.path), folder});
    EXPECT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    std::error_code ec;
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
      files += e.is_regular_file();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + s.stored)) << ran.out;
    EXPECT_EQ(files, 1u) << ran.out;
    EXPECT_NE(ran.out.find("Start page: " + folder + kPathSeparatorText + Native(s.stored) + "\n"),
              std::string::npos)
        << ran.out;
  }
}

}  // namespace
}  // namespace ov::cli
