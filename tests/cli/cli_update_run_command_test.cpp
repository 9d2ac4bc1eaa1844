// An update run of a mirror with browser-ready names finds again what the
// first run stored: a link to "page.php.htm" asks for /site/page.php, a
// file that its answer renamed is asked for under its own URL, and nothing
// unchanged is fetched again.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_tool.h"
#include "tests/support/mirror_audit.h"

namespace ov::cli {
namespace {

TEST_F(CliCommand, AnUpdateRunWithBrowserNamesAsksOnlyForTheSitesUrls) {
  const std::string at = Url("/site/");
  const auto page = [&](const std::string& path, const std::string& links, const char* type = "text/html") {
    testing::TestResource r = testing::TestPage("<html><head><meta name=\"url\" content=\"" + at + path +
                                                    "\"></head><body>" + links + "</body></html>",
                                                type);
    r.lastModified = kLongAgo;
    return r;
  };
  const auto link = [&](const std::string& href, const std::string& to) {
    return "<a href=\"" + href + "\" data-to=\"" + at + to + "\">" + href + "</a> ";
  };
  // A program's page, an extension-less page, a query page, and a .txt the
  // server sends as a page (stored as notes.txt.htm once its answer says so).
  const std::map<std::string, testing::TestResource> site = {
      {"/site/index.htm", page("index.htm", link("page.php", "page.php") + link("about", "about") +
                                                link("list.php?page=2", "list.php?page=2") +
                                                link("notes.txt", "notes.txt"))},
      {"/site/page.php", page("page.php", link("index.htm", "index.htm") + link("about", "about"))},
      {"/site/about", page("about", link("page.php", "page.php"))},
      {"/site/list.php?page=2", page("list.php?page=2", link("notes.txt", "notes.txt"))},
      {"/site/notes.txt", page("notes.txt", link("list.php?page=2", "list.php?page=2"))},
  };
  for (const auto& [target, answer] : site) site_->Put(target, answer);
  const std::string start = Url("/site/index.htm");

  Ran first = Tool({"mirror", start, mirror_});
  ASSERT_EQ(first.status, kExitOk) << first.out << first.err;
  EXPECT_FALSE(Local("page.php.htm").empty());
  EXPECT_FALSE(Local("notes.txt.htm").empty());
  int pages = 0;
  std::vector<std::string> faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_EQ(pages, 5);

  site_->ClearLog();
  Ran update = Tool({"mirror", start, mirror_});
  ASSERT_EQ(update.status, kExitOk) << update.out << update.err;
  EXPECT_EQ(update.out.find("Finished: 0 stored"), 0u) << update.out;
  EXPECT_NE(update.out.find(" 0 failed"), std::string::npos) << update.out;

  // Every file is checked with HEAD alone, under a URL of the site.  A name
  // that cannot say what the site called it is asked for first as it
  // stands: the folder page of /site/about (about/default0.htm, asked as
  // the folder /site/about/) and the renamed notes.txt.htm; each is then
  // asked for as the URL it came from.
  const std::map<std::string, std::string> unknownThenAsked = {
      {"/site/about/", "/site/about"},
      {"/site/notes.txt.htm", "/site/notes.txt"},
  };
  std::set<std::string> checked, unknown;
  const std::vector<testing::LoggedRequest> requests = site_->Requests();
  for (size_t i = 0; i < requests.size(); ++i) {
    const testing::LoggedRequest& r = requests[i];
    EXPECT_EQ(r.method, "HEAD") << r.target;
    if (site.count(r.target)) {
      checked.insert(r.target);
      continue;
    }
    unknown.insert(r.target);
    const auto then = unknownThenAsked.find(r.target);
    ASSERT_NE(then, unknownThenAsked.end()) << "asked for " << r.target << ", which the site does not have";
    // Asked for afterwards (threads, and WinINet's shared connections,
    // interleave the log).
    bool asked = false;
    for (size_t next = i + 1; next < requests.size() && !asked; ++next)
      asked = requests[next].target == then->second;
    EXPECT_TRUE(asked) << r.target << " was not followed by " << then->second;
  }
  EXPECT_EQ(unknown.size(), unknownThenAsked.size());
  EXPECT_EQ(checked.size(), site.size());

  faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_EQ(pages, 5);
}

}  // namespace
}  // namespace ov::cli
