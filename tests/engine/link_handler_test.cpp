#include "engine/link_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "engine/stored_page_scan.h"
#include "tasks/task_settings.h"
#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

constexpr const char* kTop = "http://h/dir/";

// One task and the pages of a run, scanned from memory as a run scans them.
struct Crawl {
  Task task;
  std::string store = Sep("/m/");

  // Scans `page` as the page at pagePath stored as store + local; returns
  // the page as it would be written back.
  std::string Scan(const std::string& page, const char* pagePath = "/dir/a.htm", const char* local = "a.htm",
                   bool forced = false, const char* top = kTop) {
    RunPageScan scan(&task, top, store, forced);
    EXPECT_EQ(scan.ScanText(pagePath, store + Sep(local), page), ScanResult::Ok);
    return scan.Text();
  }
  void Settings(int32_t filterFlags, int32_t maxDepth = 0) {
    task.EditSettings([&](TaskSettings& s, RunTexts&) {
      s.filterFlags = filterFlags;
      s.maxDepth = maxDepth;
    });
  }
  std::vector<QueueItem> Queue() { return task.fileQueue->Snapshot(); }
  std::vector<QueueItem> Filtered() { return task.filteredList->Snapshot(); }
  std::vector<std::string> QueuedPaths() {
    std::vector<std::string> out;
    for (const QueueItem& q : Queue()) out.push_back(q.path);
    return out;
  }
  std::vector<std::string> FilteredPaths() {
    std::vector<std::string> out;
    for (const QueueItem& q : Filtered()) out.push_back(q.path);
    return out;
  }
};

std::string A(const std::string& href) {
  return "<a href=\"" + href + "\">";
}

TEST(OnLink, NamesAndRewritesBelowTheTopFolder) {
  Crawl run;
  EXPECT_EQ(run.Scan(A("sub/b.htm")), A(Sep("sub/b.htm")));
  auto q = run.Queue();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_STREQ(q[0].path, "/dir/sub/b.htm");
  EXPECT_EQ(q[0].localPath, run.store + Sep("sub/b.htm"));
  EXPECT_STREQ(q[0].host, "h");
  EXPECT_EQ(q[0].flags, 0u);
  EXPECT_EQ(q[0].scheme, UrlScheme::Http);

  // From a page stored in sub, the same target climbs out first; it is
  // known now, so it is rewritten but not queued again.
  EXPECT_EQ(run.Scan(A("b.htm"), "/dir/sub/c.htm", "sub/c.htm"), A(Sep("../sub/b.htm")));
  EXPECT_EQ(run.Queue().size(), 1u);

  // A folder gets default0.htm; a query is stored with the mark and queued
  // with its "?".
  EXPECT_EQ(run.Scan(A("sub/x/") + A("page.asp?id=3")),
            A(Sep("sub/x/default0.htm")) + A("page.asp_&amp;q&amp;_id=3"));
  q = run.Queue();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_STREQ(q[1].path, "/dir/sub/x/");
  EXPECT_EQ(q[1].localPath, run.store + Sep("sub/x/default0.htm"));
  EXPECT_STREQ(q[2].path, "/dir/page.asp?id=3");
  EXPECT_EQ(q[2].localPath, run.store + "page.asp_&q&_id=3");
}

TEST(OnLink, PicturesOnOtherHostsFollowBitsThreeToFive) {
  struct Case {
    int32_t flags;
    bool accepted;
  };
  const Case cases[] = {
      {kFilterRangePictures, false},  // the default
      {kFilterSitePictures, false},
      {kFilterSitePictures | kFilterRangePictures, false},
      {kFilterAllPictures | kFilterRangePictures, true},
      {kFilterAllPictures, true},
      {0, true},
  };
  for (const Case& c : cases) {
    Crawl run;
    run.Settings(c.flags);
    const std::string page = "<img src=\"http://pics.com/x.gif\">";
    const std::string out = run.Scan(page);
    if (c.accepted) {
      EXPECT_EQ(out, "<img src=\"" + Sep("pics.com/x.gif") + "\">") << c.flags;
      ASSERT_EQ(run.Queue().size(), 1u) << c.flags;
      EXPECT_EQ(run.Queue()[0].localPath, run.store + Sep("pics.com/x.gif"));
      EXPECT_STREQ(run.Queue()[0].host, "pics.com");
      EXPECT_TRUE(run.Filtered().empty());
    } else {
      EXPECT_EQ(out, page) << c.flags;
      EXPECT_TRUE(run.Queue().empty()) << c.flags;
      EXPECT_EQ(run.FilteredPaths(), std::vector<std::string>{"pics.com/x.gif"}) << c.flags;
      EXPECT_EQ(run.Filtered()[0].localPath, run.store + Sep("pics.com/x.gif"));
    }
  }
}

TEST(OnLink, DepthAndFileKinds) {
  Crawl deep;
  deep.Settings(kFilterRangePictures, 1);
  // Too deep: the link leads to the web, not to a file the run does not write.
  EXPECT_EQ(deep.Scan(A("x.htm") + A("sub/y.htm")), A("x.htm") + A("http://h/dir/sub/y.htm"));
  EXPECT_EQ(deep.QueuedPaths(), std::vector<std::string>{"/dir/x.htm"});
  EXPECT_EQ(deep.FilteredPaths(), std::vector<std::string>{"h/dir/sub/y.htm"});

  // Archives and programs need bit 0 or bit 1; a .com host makes an
  // extension-less URL a program.
  struct Case {
    int32_t flags;
    size_t queued;
  };
  const Case cases[] = {{kFilterRangePictures, 0}, {kFilterAllFiles, 3}, {kFilterApplications, 3}};
  for (const Case& c : cases) {
    Crawl run;
    run.Settings(c.flags);
    run.Scan(A("x.zip") + A("x.exe") + A("about"), "/a.htm", "a.htm", false, "http://shop.com/");
    EXPECT_EQ(run.Queue().size(), c.queued) << c.flags;
    EXPECT_EQ(run.Filtered().size(), 3 - c.queued) << c.flags;
  }
}

TEST(OnLink, KnownLinksAreRewrittenButQueuedOnlyOnForcedPages) {
  const std::string page =
      A("http://h/dir/d.htm") + A("http://h/dir/q.htm") + A("http://h/dir/f.htm") + A("http://h/dir/o.htm");
  const std::string rewritten = A("d.htm") + A("q.htm") + A("f.htm") + A("o.htm");
  for (bool forced : {false, true}) {
    Crawl run;
    run.task.downloadedList->Add("/dir/d.htm", "", "h", 10, 1);
    run.task.fileQueue->Add("/dir/q.htm", "", "h", 0, 0);
    run.task.filteredList->Add("h/dir/f.htm", "", "h", 0, 0);
    // The same path on another host counts as the same URL.
    run.task.downloadedList->Add("/dir/o.htm", "", "other", 10, 1);
    EXPECT_EQ(run.Scan(page, "/dir/a.htm", "a.htm", forced), rewritten);
    const auto q = run.Queue();
    if (!forced) {
      EXPECT_EQ(q.size(), 1u);
    } else {
      ASSERT_EQ(q.size(), 5u);
      for (size_t i = 1; i < q.size(); ++i) EXPECT_EQ(q[i].flags, kItemForced | kItemNoScan) << q[i].path;
    }
  }
}

// /other/x.gif on the start host once took the name of the range's
// /dir/other/x.gif, and the second fetched overwrote the first: outside the
// range the start host's files go under its host folder, as another host's.
TEST(OnLink, PicturesInAndOutOfRangeKeepTheirOwnFiles) {
  Crawl run;
  run.Settings(0);
  EXPECT_EQ(run.Scan("<img src=\"http://h/dir/other/x.gif\"><img src=\"http://h/other/x.gif\">"),
            "<img src=\"" + Sep("other/x.gif") + "\"><img src=\"" + Sep("h/other/x.gif") + "\">");
  const auto q = run.Queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_STREQ(q[0].path, "/dir/other/x.gif");
  EXPECT_STREQ(q[1].path, "/other/x.gif");
  EXPECT_EQ(q[0].localPath, run.store + Sep("other/x.gif"));
  EXPECT_EQ(q[1].localPath, run.store + Sep("h/other/x.gif"));
}

// A refusal is the link's, not the URL's: a picture first linked as a page
// out of range is still what the page that shows it needs, so it is queued
// (and stays listed for the link).  What a download thread refused stays so.
TEST(OnLink, ALinkIsJudgedForItselfNotByAnEarlierLinksRefusal) {
  Crawl run;
  run.Settings(kFilterRangePictures | kFilterPageRequisites);
  run.task.filteredList->Add("h/out/big.png", "", "h", 0, 0, UrlScheme::Http, 0, FilterReason::Size);
  const std::string pic = "http://h/out/pic.png";
  EXPECT_EQ(run.Scan(A(pic) + "<img src=\"" + pic + "\"><img src=\"http://h/out/big.png\">"),
            A(pic) + "<img src=\"" + Sep("h/out/pic.png") + "\"><img src=\"" + Sep("h/out/big.png") + "\">");
  EXPECT_EQ(run.QueuedPaths(), (std::vector<std::string>{"/out/pic.png"}));
  EXPECT_EQ(run.FilteredPaths(), (std::vector<std::string>{"h/out/big.png", "h/out/pic.png"}));
  // Linked again on another page: listed once, queued once.
  run.Scan(A(pic) + "<img src=\"" + pic + "\">", "/dir/b.htm", "b.htm");
  EXPECT_EQ(run.QueuedPaths(), (std::vector<std::string>{"/out/pic.png"}));
  EXPECT_EQ(run.FilteredPaths(), (std::vector<std::string>{"h/out/big.png", "h/out/pic.png"}));
}

TEST(OnLink, RefusedLinksStayAsTheyAre) {
  Crawl run;
  const std::string page = A("mailto:a@b.com") + A("http://elsewhere.com/p.htm") + A("javascript:go()") +
                           A("http://h:8080/dir/x.htm");
  EXPECT_EQ(run.Scan(page + A("mailto:a@b.com")), page + A("mailto:a@b.com"));
  EXPECT_TRUE(run.Queue().empty());
  // Listed once each, under host and path joined; the port is not part of it.
  EXPECT_EQ(run.FilteredPaths(),
            (std::vector<std::string>{"a@b.com", "elsewhere.com/p.htm", "go()", "h/dir/x.htm"}));
  EXPECT_EQ(run.Filtered()[0].scheme, UrlScheme::Other);
}

TEST(OnLink, RefusedWebLinksLeadToTheWeb) {
  Crawl run;
  // Out of range, on another host (relative to a base-less page), with a
  // fragment, and a program: each as its absolute URL; what is not a web
  // link stays as written.
  EXPECT_EQ(run.Scan(A("../out.htm") + A("/top.htm#part") + A("f.zip") + A("mailto:a@b.com")),
            A("http://h/out.htm") + A("http://h/top.htm#part") + A("http://h/dir/f.zip") + A("mailto:a@b.com"));
  EXPECT_TRUE(run.Queue().empty());
  EXPECT_EQ(run.FilteredPaths(), (std::vector<std::string>{"h/out.htm", "h/top.htm", "h/dir/f.zip", "a@b.com"}));
}

TEST(OnLink, FragmentsAndEmptyLinks) {
  Crawl run;
  run.task.downloadedList->Add("/dir/a.htm", "", "h", 1, 1);
  // "#top" stays behind the new path; a link to the page itself by "#"
  // only is left as it is.
  EXPECT_EQ(run.Scan(A("http://h/dir/x.htm#top") + A("#only") + A("")), A("x.htm#top") + A("#only") + A(""));
  EXPECT_EQ(run.QueuedPaths(), std::vector<std::string>{"/dir/x.htm"});
}

// A page links the same texts again and again, with other fragments and in
// other roles; each is handled as if it were the first, a <base href>
// between two of them leads the later one elsewhere, and the same scanner
// reading another page resolves against that page.
TEST(OnLink, RepeatedLinksAreHandledAsTheFirstWithTheirOwnFragments) {
  Crawl run;
  run.Settings(FreshDefaultSettings().filterFlags);
  const std::string page =
      A("x.php#one") + A("x.php#two") + A("x.php") + A("#top") + A("") +
      "<link rel=stylesheet href=\"x.php?v=1\">" + A("x.php?v=1#n") +
      A("http://other/y#a") + A("http://other/y#b") +
      "<base href=\"http://h/dir/sub/\">" + A("x.php#three");
  EXPECT_EQ(run.Scan(page),
            A("x.php.htm#one") + A("x.php.htm#two") + A("x.php.htm") + A("#top") + A("") +
                "<link rel=stylesheet href=\"x.php_&amp;q&amp;_v=1.css\">" + A("x.php_&amp;q&amp;_v=1.htm#n") +
                A("http://other/y#a") + A("http://other/y#b") + "<base href=\"\">" + A(Sep("sub/x.php.htm#three")));
  EXPECT_EQ(run.QueuedPaths(),
            (std::vector<std::string>{"/dir/x.php", "/dir/a.htm", "/dir/x.php?v=1", "/dir/sub/x.php"}));
  EXPECT_EQ(run.FilteredPaths(), (std::vector<std::string>{"other/y"}));

  PageScanner scanner(kTop, run.store, false);
  const std::string links = A("x.htm#a") + A("x.htm#b");
  ASSERT_EQ(scanner.ParseText("/dir/a.htm", run.store + "a.htm", links), ScanResult::Ok);
  scanner.WalkLinks(&run.task);
  EXPECT_EQ(scanner.Text(), links);
  ASSERT_EQ(scanner.ParseText("/dir/deep/b.htm", run.store + Sep("deep/b.htm"), links), ScanResult::Ok);
  scanner.WalkLinks(&run.task);
  EXPECT_EQ(scanner.Text(), A(Sep("../deep/x.htm#a")) + A(Sep("../deep/x.htm#b")));
  EXPECT_EQ(run.QueuedPaths().back(), "/dir/deep/x.htm");
  // The same page again after the task's depth was cut: its link is too deep now.
  run.Settings(FreshDefaultSettings().filterFlags, 1);
  ASSERT_EQ(scanner.ParseText("/dir/deep/b.htm", run.store + Sep("deep/b.htm"), links), ScanResult::Ok);
  scanner.WalkLinks(&run.task);
  EXPECT_EQ(scanner.Text(), A("http://h/dir/deep/x.htm#a") + A("http://h/dir/deep/x.htm#b"));
  EXPECT_EQ(run.FilteredPaths().back(), "h/dir/deep/x.htm");
}

TEST(OnLink, HttpAndHttpsAreOneRangeAndCarryTheirPorts) {
  Crawl run;
  run.Settings(kFilterAllPictures);
  EXPECT_EQ(run.Scan(A("https://h/dir/s.htm") + A("HTTPS://H/dir/sub/t.htm") + A("https://h:8443/dir/u.htm") +
                     "<img src=\"http://h:8080/dir/p.gif\"><img src=\"http://pics.com:8080/x.gif\">"
                     "<img src=\"http://pics.com:80/y.gif\">"),
            // The start host on another port is outside the range: its
            // host folder carries the port, as another host's does.
            A("s.htm") + A(Sep("sub/t.htm")) + A("https://h:8443/dir/u.htm") + "<img src=\"" +
                Sep("h_8080/dir/p.gif") + "\"><img src=\"" + Sep("pics.com_8080/x.gif") + "\"><img src=\"" +
                Sep("pics.com/y.gif") + "\">");
  const auto q = run.Queue();
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(q[0].scheme, UrlScheme::Https);
  EXPECT_EQ(q[0].localPath, run.store + "s.htm");
  EXPECT_EQ(q[0].port, 0);
  EXPECT_EQ(q[1].localPath, run.store + Sep("sub/t.htm"));
  EXPECT_STREQ(q[2].path, "/dir/p.gif");
  EXPECT_EQ(q[2].port, 8080);
  EXPECT_EQ(q[3].port, 8080);
  EXPECT_EQ(q[4].port, 0);  // ":80" is the default port, dropped as browsers drop it
  EXPECT_EQ(run.FilteredPaths(), std::vector<std::string>{"h/dir/u.htm"});

  // The same from an https top URL with an http link.
  Crawl secure;
  EXPECT_EQ(secure.Scan(A("http://h/dir/s.htm"), "/dir/a.htm", "a.htm", false, "https://h/dir/"), A("s.htm"));
  ASSERT_EQ(secure.Queue().size(), 1u);
  EXPECT_EQ(secure.Queue()[0].scheme, UrlScheme::Http);
}

TEST(OnLink, QueueTopAndBottomExtensions) {
  Crawl top;
  top.task.EditSettings([](TaskSettings& s, RunTexts&) {
    s.queueTopEnabled = 1;
    CopyField(s.queueTopExts, "gif");
  });
  top.Scan(A("a.htm") + A("b.htm") + "<img src=c.gif>");
  EXPECT_EQ(top.QueuedPaths(), (std::vector<std::string>{"/dir/c.gif", "/dir/a.htm", "/dir/b.htm"}));

  Crawl bottom;
  bottom.task.EditSettings([](TaskSettings& s, RunTexts&) {
    s.queueBottomEnabled = 1;
    CopyField(s.queueBottomExts, "htm");
  });
  bottom.Scan("<img src=c.gif>" + A("a.htm") + "<img src=d.gif>" + A("b.htm"));
  EXPECT_EQ(bottom.QueuedPaths(),
            (std::vector<std::string>{"/dir/c.gif", "/dir/d.gif", "/dir/a.htm", "/dir/b.htm"}));
}

TEST(OnLink, LongLinksAreIgnored) {
  Crawl run;
  // A value longer than its field, a URL longer than 255 characters, and a
  // local name longer than 255 characters: nothing queued or listed.
  run.store = Sep("/m/") + std::string(200, 's') + Sep("/");
  const std::string page =
      A(std::string(260, 'a') + ".htm") + A(std::string(250, 'b')) + A(std::string(60, 'c'));
  EXPECT_EQ(run.Scan(page), page);
  EXPECT_TRUE(run.Queue().empty());
  EXPECT_TRUE(run.Filtered().empty());
}

TEST(OnLink, ObjectLinksResolveAgainstThePage) {
  Crawl run;
  run.Scan("<object code=\"c.class\" codebase=\"cb/\" data=\"d.dat\">");
  EXPECT_EQ(run.QueuedPaths(), (std::vector<std::string>{"/dir/c.class", "/dir/cb/", "/dir/d.dat"}));
}

// The outcome of each link, with the tag as it stands afterwards.  A link
// of another scheme puts its host and path in the filtered list; the same
// host and path by http is judged for itself and queued (it was taken for
// known).
TEST(OnLink, ReportsWhatBecameOfEachLink) {
  class Outcomes : public PageScanner {
   public:
    Outcomes() : PageScanner(kTop, Sep("/m/"), false) {}
    bool OnLink(Task* task, const LinkSpot& spot, std::string* replacement) noexcept override {
      std::optional<std::string> rewrite;
      seen.push_back(ov::OnLink(context(), task, spot, &rewrite));
      if (rewrite) *replacement = *rewrite;
      return rewrite.has_value();
    }
    std::vector<LinkOutcome> seen;
  };
  Task task;
  task.EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags = kFilterAllPictures; });
  Outcomes scanner;
  const std::string page = A("x.htm") + A("x.htm") + A("http://elsewhere.com/") + A(std::string(300, 'a')) +
                           "<img src=\"ftp://pics.com/p.gif\"><img src=\"http://pics.com/p.gif\">";
  ASSERT_EQ(scanner.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  scanner.WalkLinks(&task);
  EXPECT_EQ(scanner.seen,
            (std::vector<LinkOutcome>{LinkOutcome::Queued, LinkOutcome::Known, LinkOutcome::Refused,
                                      LinkOutcome::Ignored, LinkOutcome::Refused, LinkOutcome::Queued}));
  EXPECT_EQ(scanner.Text(), A("x.htm") + A("x.htm") + A("http://elsewhere.com/") + A(std::string(300, 'a')) +
                                "<img src=\"ftp://pics.com/p.gif\"><img src=\"" + Sep("pics.com/p.gif") +
                                "\">");
}

// A page rewritten by an earlier run (on Windows, so with backslashes) is
// read again by this one: its links lead back to their URLs.
TEST(OnLink, LinksOfAnEarlierRunLeadBack) {
  Crawl run;
  const std::string out =
      run.Scan(A("..\\sub\\b.htm") + A("page.asp_&q&_id=3") + A("con_.htm"), "/dir/sub/c.htm", "sub/c.htm");
  EXPECT_EQ(run.QueuedPaths(),
            (std::vector<std::string>{"/dir/sub/b.htm", "/dir/sub/page.asp?id=3", "/dir/sub/con.htm"}));
  EXPECT_EQ(out, A(Sep("../sub/b.htm")) + A(Sep("../sub/page.asp_&amp;q&amp;_id=3")) + A(Sep("../sub/con_.htm")));
}

// With browser-ready names an earlier run wrote each link as the stored
// name percent-encoded once more; read again from a kept page, the links
// lead back to their URLs, and stay as they are.
TEST(OnLink, BrowserLinksOfAnEarlierRunLeadBack) {
  Crawl run;
  run.Settings(kFilterRangePictures | kFilterBrowserNames);
  const std::string page = A("a%2520b.htm") + A("caf%25C3%25A9.htm") + A(Sep("../sub/theme.css_&amp;q&amp;_v=2.css")) +
                           A("http://h/dir/sub/x%20y.htm");
  RunPageScan scanner(&run.task, kTop, run.store, false);
  ASSERT_EQ(scanner.ScanText("/dir/sub/c.htm", run.store + Sep("sub/c.htm"), page, true), ScanResult::Ok);
  EXPECT_EQ(run.QueuedPaths(), (std::vector<std::string>{"/dir/sub/a%20b.htm", "/dir/sub/caf%C3%A9.htm",
                                                         "/dir/sub/theme.css?v=2", "/dir/sub/x%20y.htm"}));
  // Links climb to the store folder first, as every rewritten link does.
  EXPECT_EQ(scanner.Text(), A(Sep("../sub/a%2520b.htm")) + A(Sep("../sub/caf%25C3%25A9.htm")) +
                                A(Sep("../sub/theme.css_&amp;q&amp;_v=2.css")) + A(Sep("../sub/x%2520y.htm")));
}

// A kept page's links that are the browser links of their names already
// stay as they are; any other spelling of the same name is written anew.
TEST(OnLink, KeptBrowserLinksStayOnlyWhenSpelledAsWritten) {
  struct Case {
    const char* link;
    const char* written;  // nullptr: stays
  };
  const Case cases[] = {
      {"../sub/a%2520b.htm", nullptr},
      {"../sub/caf%25C3%25A9.htm", nullptr},
      {"../sub/theme.css_&amp;q&amp;_v=2.css", nullptr},
      {"../sub/caf%25c3%25a9.htm", nullptr},       // the name "caf%c3%a9.htm", its own
      {"../sub/a%20b.htm", "../sub/a%2520b.htm"},  // "a b.htm" is stored as "a%20b.htm"
      {"a%2520b.htm", "../sub/a%2520b.htm"},       // the climb to the store folder is part of it
      {"../../dir/sub/a.htm", "../sub/a.htm"},     // another way to the same file
      {"../sub/x%2520y.htm#top", nullptr},
  };
  for (const Case& c : cases) {
    Crawl run;
    run.Settings(kFilterRangePictures | kFilterBrowserNames);
    RunPageScan scanner(&run.task, kTop, run.store, false);
    ASSERT_EQ(scanner.ScanText("/dir/sub/c.htm", run.store + Sep("sub/c.htm"), A(Sep(c.link)), true),
              ScanResult::Ok);
    EXPECT_EQ(scanner.Rewritten(), c.written != nullptr) << c.link;
    EXPECT_EQ(scanner.Text(), A(Sep(c.written ? c.written : c.link))) << c.link;
  }
}

// What a name below the store folder must never hold, checked here without
// the naming code: a walk out of the folder, a root, or anything Windows
// cannot create.
void ExpectSafeName(const std::string& store, const std::string& local) {
  ASSERT_LE(local.size(), 255u) << local;
  ASSERT_EQ(local.compare(0, store.size(), store), 0) << local;
  const std::string below = local.substr(store.size());
  size_t start = 0;
  while (true) {
    const size_t end = below.find(kPathSeparator, start);
    const std::string segment =
        below.substr(start, end == std::string::npos ? std::string::npos : end - start);
    EXPECT_FALSE(start == 0 && segment.empty()) << local << ": starts at a root";
    EXPECT_NE(segment, ".") << local;
    EXPECT_NE(segment, "..") << local;
    for (char ch : segment) {
      const auto c = static_cast<unsigned char>(ch);
      EXPECT_FALSE(c < 0x20 || std::string_view("<>:\"/\\|?*").find(ch) != std::string_view::npos)
          << local << ": byte " << int(c);
    }
    if (!segment.empty()) {
      EXPECT_NE(segment.back(), '.') << local;
      EXPECT_NE(segment.back(), ' ') << local;
      std::string base = segment.substr(0, segment.find('.'));
      while (!base.empty() && base.back() == ' ') base.pop_back();
      for (const char* device :
           {"con", "prn", "aux", "nul", "com1", "com9", "lpt1", "lpt9", "conin$", "conout$"})
        EXPECT_FALSE(EqualsNoCase(base, device)) << local << ": device name";
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The file is created where the name says, and that is inside the folder.
void ExpectCreatedInside(const std::string& store, const std::string& local) {
  namespace fs = std::filesystem;
  const fs::path file(local);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  ASSERT_FALSE(ec) << local << ": " << ec.message();
  { std::ofstream(local, std::ios::binary) << "x"; }
  ASSERT_TRUE(fs::is_regular_file(file)) << local;
  const std::string real = fs::canonical(file).string();
  const std::string root = fs::canonical(fs::path(store)).string();
  EXPECT_EQ(real.compare(0, root.size() + 1, root + kPathSeparator), 0) << local << " is " << real;
}

// Links a hostile page may hold.  Whatever they resolve to, no local name
// leaves the store folder, and every one can be created on this platform.
TEST(OnLink, HostileLinksNeverLeaveTheStoreFolder) {
  const std::string hostile[] = {
      "page.asp?x=/../../../x.htm",
      "page.asp?x=../../../../x.htm",
      "sub/%2E%2E/%2E%2E/%2e%2e/x.htm",
      "sub/..%2F..%2Fx.htm",
      "sub/..%5C..%5Cx.htm",
      "..\\..\\..\\x.htm",
      "a.asp?x=\\..\\..\\x.htm",
      "a.asp?x=..\\..\\..\\x.htm",
      "?/../../x",
      "?\\..\\..\\x",
      "p.asp?/./.",
      "a:b.htm",
      "x:\\windows\\win.ini",
      "q.asp?<script>|*\"x\"?y:z",
      "con.htm",
      "sub/NUL",
      "aux.tar.gz?x",
      "COM1",
      "lpt9.txt",
      "CONIN$",
      "con .htm",
      "p.asp?f=con",
      "p.asp?f=/con/nul.txt",
      "x.htm.",
      "x.htm%20",
      "dir./y.htm",
      "dir%20/y.htm",
      "p.asp?a= ",
      "p.asp?a=.",
      "http://../x.gif",
      "http://./x.gif",
      "http://a*b<c>|d/x.gif",
      "http://[::1]:8080/x.gif",
      "http://other.com/../../../x.gif",
      "//h/dir/../../x.htm",
      "\\\\server\\share\\x.gif",
      "x\x01y.htm",
      "p.asp?\x01\x1f\x7f",
      "file:///etc/passwd",
      "file:///c:/windows/x",
      "p.asp?" + std::string(80, '.') + "/" + std::string(80, '.'),
      "p.asp?" + std::string(240, '/'),
      std::string(250, 'a') + ".htm",
  };
  testing::TempFolder dir;
  size_t named = 0;
  for (const std::string& link : hostile) {
    Crawl run;
    run.store = dir.path() + "m" + kPathSeparator;
    run.Settings(kFilterAllPictures | kFilterAllFiles);
    const std::string page = A(link);
    const std::string out = run.Scan(page, "/dir/sub/a.htm", "sub/a.htm");
    std::vector<QueueItem> items = run.Queue();
    for (const QueueItem& f : run.Filtered()) items.push_back(f);
    for (const QueueItem& item : items) {
      SCOPED_TRACE(link);
      ExpectSafeName(run.store, item.localPath);
      ExpectCreatedInside(run.store, item.localPath);
      ++named;
    }

    // Read again in a later run, the rewritten link names the same file.
    if (!run.Queue().empty() && out != page) {
      Crawl again;
      again.store = run.store;
      again.Settings(kFilterAllPictures | kFilterAllFiles);
      again.Scan(out, "/dir/sub/a.htm", "sub/a.htm");
      ASSERT_EQ(again.Queue().size(), 1u) << link;
      EXPECT_STREQ(again.Queue()[0].localPath, run.Queue()[0].localPath) << link;
    }
  }
  // All but the overlong ones and the host no browser accepts get a name.
  EXPECT_GE(named, std::size(hostile) - 4);
}

}  // namespace
}  // namespace ov
