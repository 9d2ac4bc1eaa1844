// The tool's filters end to end: the word filters, the extension lists and
// what the tool says about each URL they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_tool.h"
#include "tests/support/test_site.h"

namespace ov::cli {
namespace {

using testing::ReadTextFile;
using testing::TestPage;

class CliFilters : public CliCommand {
 protected:
  void Put(const std::string& path, const std::string& body) {
    testing::TestResource r = TestPage(body);
    r.lastModified = kLongAgo;
    site_->Put(path, r);
  }

  // Pages whose words stand first and last in their texts, and pages
  // whose only word is in their URL.
  void PutWordSite() {
    Put("/w/index.htm",
        "<title>Index</title><a href=\"banana.htm\">1</a> <a href=\"cherry.htm\">2</a> "
        "<a href=\"tutorial/one.htm\">3</a> <a href=\"page.htm?topic=tutorial\">4</a> "
        "<a href=\"kw.htm\">5</a> <a href=\"lake.htm\">6</a>");
    Put("/w/banana.htm", "<title>Banana page</title>yellow");
    Put("/w/cherry.htm", "cherry text");
    Put("/w/tutorial/one.htm", "first");
    Put("/w/page.htm?topic=tutorial", "second");
    Put("/w/kw.htm", "<meta name=\"keywords\" content=\"otter,river\">k");
    Put("/w/lake.htm", "<meta name=\"keywords\" content=\"lake\">l");
  }

  bool Stored(const std::string& folder, const std::string& name) const {
    return ReadTextFile(temp_.Sub(folder + "/" + name)) != "<missing>";
  }
};

TEST_F(CliFilters, WordFiltersMatchWholeWordsWhereTheirHelpSaysTheyLook) {
  PutWordSite();
  const std::string help = Tool({"mirror", "--help"}).out;
  struct Case {
    const char* option;
    const char* words;
    const char* help;  // what the help says the filter looks at
    std::vector<std::string> kept, refused;
    const char* reason;
    int refusedCount;  // every page the filter refuses
  };
  const std::string query = "page.htm_&q&_topic=tutorial.htm";  // named for the browser
  const Case cases[] = {
      {"--title-words", "Banana", "--title-words LIST      keep only pages whose <title> holds",
       {"banana.htm", "cherry.htm", "kw.htm"}, {"index.htm"}, "title words", 1},
      {"--text-words", "cherry", "--text-words LIST       keep only pages whose text, read as the whole HTML",
       {"cherry.htm", "index.htm"}, {"banana.htm", "tutorial/one.htm"}, "text words", 5},
      {"--url-words", "tutorial", "--url-words LIST        keep only pages whose own URL (path and query)",
       {"tutorial/one.htm", query, "index.htm"}, {"banana.htm", "cherry.htm"}, "URL words", 4},
      {"--keywords", "river", "--keywords LIST         keep only pages whose keywords (the content of",
       {"kw.htm", "banana.htm", "index.htm"}, {"lake.htm"}, "keywords", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    EXPECT_NE(help.find(c.help), std::string::npos) << help;
    const std::string folder = "mirror" + std::to_string(++n);
    Ran ran = Tool({"mirror", Url("/w/index.htm"), temp_.Sub(folder), c.option, c.words});
    EXPECT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    for (const std::string& name : c.kept) EXPECT_TRUE(Stored(folder, name)) << name << "\n" << ran.err;
    for (const std::string& name : c.refused) {
      EXPECT_FALSE(Stored(folder, name)) << name;
      EXPECT_NE(ran.err.find("/w/" + name + " was filtered (" + c.reason + ")"), std::string::npos)
          << name << "\n" << ran.err;
    }
    EXPECT_NE(ran.out.find(std::string("Filtered:   ") + std::to_string(c.refusedCount) + " " + c.reason + "\n"),
              std::string::npos)
        << ran.out;
  }
  // A word matches whole words only: "tutor" is in no page.
  Ran none = Tool({"mirror", Url("/w/index.htm"), temp_.Sub("mirror-none"), "--url-words", "tutor"});
  EXPECT_EQ(none.status, kExitOk) << none.err;
  EXPECT_FALSE(Stored("mirror-none", "tutorial/one.htm"));
  EXPECT_NE(none.err.find("/w/tutorial/one.htm was filtered (URL words)"), std::string::npos) << none.err;
}

TEST_F(CliFilters, ExtensionListsDecideAtLinkTimeAndAlwaysWins) {
  Put("/x/index.htm", "<a href=\"file.zip\">z</a> <a href=\"doc.pdf\">d</a> <a href=\"a.htm\">a</a>");
  Put("/x/a.htm", "a");
  testing::TestResource zip = TestPage("PK-archive", "application/zip");
  zip.lastModified = kLongAgo;
  site_->Put("/x/file.zip", zip);
  testing::TestResource pdf = TestPage("%PDF", "application/pdf");
  pdf.lastModified = kLongAgo;
  site_->Put("/x/doc.pdf", pdf);
  struct Case {
    std::vector<std::string> options;
    bool zipStored, pdfStored;
    const char* filtered;  // the summary's reasons
    bool warned;
  };
  const Case cases[] = {
      {{}, false, true, "Filtered:   1 file kind", false},
      {{"--always-download", "zip"}, true, true, nullptr, false},
      {{"--always-skip", "pdf"}, false, false, "Filtered:   1 file kind, 1 always-skip list", false},
      {{"--always-download", "zip,pdf", "--always-skip", "PDF"}, true, true, nullptr, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "mirror" + std::to_string(++n);
    std::vector<std::string> args = {"mirror", Url("/x/index.htm"), temp_.Sub(folder)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(folder);
    Ran ran = Tool(args);
    EXPECT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    EXPECT_EQ(Stored(folder, "file.zip"), c.zipStored) << ran.err;
    EXPECT_EQ(Stored(folder, "doc.pdf"), c.pdfStored) << ran.err;
    EXPECT_TRUE(Stored(folder, "a.htm"));
    if (c.filtered) {
      EXPECT_NE(ran.out.find(c.filtered), std::string::npos) << ran.out;
    } else {
      EXPECT_NE(ran.out.find(" 0 filtered"), std::string::npos) << ran.out;
    }
    EXPECT_EQ(ran.err.find("warning: pdf is in both --always-download and --always-skip") != std::string::npos,
              c.warned)
        << ran.err;
  }
}

TEST_F(CliFilters, LimitsHoldExactlyWithFourThreads) {
  std::string pages, pieces;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    testing::TestResource page = TestPage("page " + n);
    page.delayMs = 30;  // so that four threads have URLs in flight at once
    site_->Put("/lim/p" + n + ".htm", page);
    testing::TestResource data = TestPage(std::string(400 * 1024, 'd'), "application/octet-stream");
    data.delayMs = 30;
    site_->Put("/big/d" + n + ".bin", data);
    pages += "<a href=\"p" + n + ".htm\">p</a>\n";
    pieces += "<a href=\"d" + n + ".bin\">d</a>\n";
  }
  site_->Put("/lim/index.htm", TestPage(pages));
  site_->Put("/big/index.htm", TestPage(pieces));
  struct Case {
    const char* start;
    const char* option;
    const char* value;
    const char* finished;  // the summary's first line
    const char* limit;     // what it says of the limit
  };
  // One thread would store the start page, then two pages (three files);
  // or pieces of 400 K while the mirror holds less than 1 M (three).
  const Case cases[] = {
      {"/lim/index.htm", "--max-files", "3", "Finished: 3 stored, 0 unchanged, 10 filtered, 0 failed",
       "The file-count limit (3 files) ended the run's growth: 10 URLs were not fetched."},
      {"/big/index.htm", "--max-mirror-size", "1", "Finished: 4 stored, 0 unchanged, 9 filtered, 0 failed",
       "The mirror-size limit (1 MB) ended the run's growth: 9 URLs were not fetched."},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      const std::string folder = "limit" + std::to_string(++n);
      SCOPED_TRACE(std::string(c.option) + " round " + std::to_string(round));
      Ran ran = Tool({"mirror", Url(c.start), temp_.Sub(folder), "--threads", "4", c.option, c.value,
                      "--applications"});
      EXPECT_EQ(ran.status, kExitOk) << ran.err;
      EXPECT_NE(ran.out.find(c.finished), std::string::npos) << ran.out;
      EXPECT_NE(ran.out.find(c.limit), std::string::npos) << ran.out;
    }
  }
}

TEST_F(CliFilters, LinksToWhatTheRunDidNotStoreLeadToTheWebUntilARunStoresIt) {
  Put("/six/index.htm",
      "<a href=\"a.htm\">a</a> <a href=\"deep/x.htm#part\">deep</a> <a href=\"gone.htm\">gone</a> "
      "<a href=\"big.htm\">big</a>");
  Put("/six/a.htm", "a");
  Put("/six/deep/x.htm", "deep");
  Put("/six/big.htm", "<title>Big</title>big");
  const std::string deep = "href=\"" + Url("/six/deep/x.htm") + "#part\"";
  const std::string gone = "href=\"" + Url("/six/gone.htm") + "\"";
  const std::string big = "href=\"" + Url("/six/big.htm") + "\"";
  // Too deep (refused by its link), missing (404) and refused by a word
  // filter after its fetch: each link leads to the web.
  Ran first = Tool({"mirror", Url("/six/index.htm"), mirror_, "--depth", "1", "--title-words", "small"});
  ASSERT_EQ(first.status, kExitSomeFailed) << first.out << first.err;  // gone.htm
  std::string index = Local("index.htm");
  EXPECT_NE(index.find("href=\"a.htm\""), std::string::npos) << index;
  EXPECT_NE(index.find(deep), std::string::npos) << index;
  EXPECT_NE(index.find(gone), std::string::npos) << index;
  EXPECT_NE(index.find(big), std::string::npos) << index;

  // The next run stores them: the links lead to the local files again.
  Put("/six/gone.htm", "here now");
  Ran second = Tool({"mirror", Url("/six/index.htm"), mirror_, "--depth", "0", "--title-words", ""});
  ASSERT_EQ(second.status, kExitOk) << second.out << second.err;
  index = Local("index.htm");
  EXPECT_EQ(index.find("http://"), std::string::npos) << index;
  EXPECT_NE(index.find("x.htm#part\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"gone.htm\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"big.htm\""), std::string::npos) << index;
  EXPECT_EQ(Local("deep/x.htm"), "deep");
  EXPECT_EQ(Local("gone.htm"), "here now");
  EXPECT_EQ(Local("big.htm"), "<title>Big</title>big");
}

}  // namespace
}  // namespace ov::cli
