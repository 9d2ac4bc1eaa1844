// A site shaped like real ones, mirrored by the tool and read back as a
// browser reads the mirror offline: every link of every page opens the file
// for its URL, after the first run and after an update run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console.h"
#include "tests/cli/cli_tool.h"
#include "tests/support/mirror_audit.h"

namespace ov::cli {
namespace {

using testing::TestPage;
using testing::TestResource;

// The site under /site/ of `origin`.  Every page names its URL; every link
// that the mirror keeps names the URL it ends at in data-to.
void PutRealSite(testing::TestSite& site, const std::string& origin) {
  const std::string at = origin + "/site/";
  const auto page = [&](const std::string& path, const std::string& links) {
    TestResource r = TestPage("<html><head><meta name=\"url\" content=\"" + at + path + "\"><title>" + path +
                              "</title></head><body>" + links + "</body></html>");
    r.lastModified = kLongAgo;
    return r;
  };
  const auto link = [&](const std::string& href, const std::string& to) {
    return "<a href=\"" + href + "\" data-to=\"" + at + to + "\">" + href + "</a> ";
  };
  // The start URL names the folder; the server sends it on to its page.
  site.Put("/site/", testing::TestRedirect(302, at + "index.htm"));
  site.Put("/site/index.htm",
           page("index.htm", link("docs", "docs/") + link("api", "api") + link("sub/", "sub/") +
                                 link("list.php?page=2", "list.php?page=2") + link(at + "deep/page.htm", "deep/page.htm") +
                                 "<img src=\"pic.gif\" data-to=\"" + at + "pic.gif\"> " +
                                 "<img src=\"http://127.0.0.2:1/away.gif\"> <img src=\"broken.gif\">"));
  site.Put("/site/docs", testing::TestRedirect(301, at + "docs/"));
  site.Put("/site/docs/", page("docs/", link("intro.htm", "docs/intro.htm") + link("../index.htm", "index.htm")));
  site.Put("/site/docs/intro.htm", page("docs/intro.htm", link("./", "docs/") + link("../api", "api")));
  site.Put("/site/api", page("api", link("api/v1.htm", "api/v1.htm")));
  site.Put("/site/api/v1.htm", page("api/v1.htm", link("../api", "api") + link("../sub/", "sub/")));
  site.Put("/site/sub/", page("sub/", link("../", "index.htm") + link("../docs", "docs/")));
  site.Put("/site/list.php?page=2", page("list.php?page=2", link("list.php?page=3", "list.php?page=3")));
  site.Put("/site/list.php?page=3", page("list.php?page=3", link("index.htm", "index.htm")));
  site.Put("/site/deep/page.htm", page("deep/page.htm", link("../sub/", "sub/")));
  TestResource pic = TestPage("GIF89a " + at + "pic.gif", "image/gif");
  pic.lastModified = kLongAgo;
  site.Put("/site/pic.gif", pic);
  // HEAD says yes, GET fails.
  TestResource broken = testing::TestStatus(500);
  broken.headStatus = 200;
  broken.contentType = "image/gif";
  site.Put("/site/broken.gif", broken);
}

TEST_F(CliCommand, AMirrorOfARealShapedSiteOpensOfflineAsTheSiteDoesAfterEveryRun) {
  // The start URL names the server as localhost; it redirects to 127.0.0.1.
  const std::string origin = Url("");
  const std::string start = "http://localhost:" + std::to_string(site_->Port(testing::TestPort::Http)) + "/site/";
  PutRealSite(*site_, origin);
  Ran first = Tool({"mirror", start, mirror_, "--all-pictures"});
  ASSERT_EQ(first.status, kExitOk) << first.out << first.err;
  // Each failed URL is named with its reason (a failed URL is tried again
  // when another page links it, so it may be named more than once).
  EXPECT_EQ(first.out.find(" 0 failed ("), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  " + origin + "/site/broken.gif was not stored: HTTP 500\n"), std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("  http://127.0.0.2:1/away.gif was not stored: cannot connect (12029)\n"),
            std::string::npos)
      << first.out;
  int pages = 0;
  std::vector<std::string> faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_GE(pages, 9);

  // The update run finds everything unchanged with HEAD alone (the broken
  // picture is tried again), and the mirror still holds.
  site_->ClearLog();
  Ran update = Tool({"mirror", start, mirror_, "--all-pictures"});
  ASSERT_EQ(update.status, kExitOk) << update.out << update.err;

  std::vector<std::string> gets;
  for (const auto& r : site_->Requests())
    if (r.method == "GET") gets.push_back(r.target);
  ASSERT_FALSE(gets.empty());
  for (const std::string& target : gets) EXPECT_EQ(target, "/site/broken.gif");
  EXPECT_EQ(update.out.find("Finished: 0 stored"), 0u) << update.out;
  faults = testing::AuditMirror(mirror_, &pages);
  EXPECT_TRUE(faults.empty()) << testing::Joined(faults);
  EXPECT_GE(pages, 9);
}

}  // namespace
}  // namespace ov::cli
