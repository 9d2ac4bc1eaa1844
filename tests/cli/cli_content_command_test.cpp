// What a mirror holds of what the server sent: tags read as a browser reads
// them, every link judged where it stands, bodies as a browser shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_tool.h"
#include "tests/support/separators.h"

namespace ov::cli {
namespace {

testing::TestResource Kept(testing::TestResource r) {
  r.lastModified = kLongAgo;
  return r;
}

std::vector<std::string> Targets(const std::vector<testing::LoggedRequest>& requests,
                                 const std::string& method) {
  std::vector<std::string> out;
  for (const auto& r : requests)
    if (r.method == method) out.push_back(r.target);
  return out;
}

bool Asked(const std::vector<testing::LoggedRequest>& requests, const std::string& target) {
  for (const auto& r : requests)
    if (r.method == "GET" && r.target == target) return true;
  return false;
}

// A ">" inside a quoted value is the value's, not the end of its tag.
TEST_F(CliCommand, AQuotedGreaterThanSignLeavesTheTagOpen) {
  site_->Put("/site/index.htm",
             Kept(testing::TestPage("<img alt=\"next > page\" src=\"one.png\">\n"
                                    "<a title=\"a -> b\" href=\"two.html\">2</a>\n"
                                    "<a onclick=\"if(a>b){go()}\" href=\"three.html\">3</a>\n"
                                    "<a href=\"four>x.html\">4</a>\n")));
  site_->Put("/site/one.png", Kept(testing::TestPage("PNG-one", "image/png")));
  site_->Put("/site/two.html", Kept(testing::TestPage("two")));
  site_->Put("/site/three.html", Kept(testing::TestPage("three")));
  site_->Put("/site/four%3Ex.html", Kept(testing::TestPage("four")));
  const Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  const auto requests = site_->Requests();
  for (const char* target : {"/site/one.png", "/site/two.html", "/site/three.html"})
    EXPECT_TRUE(Asked(requests, target)) << target;
  // The path four>x.html, its ">" encoded on the wire as a browser sends it.
  EXPECT_TRUE(Asked(requests, "/site/four%3Ex.html"));
  EXPECT_FALSE(Asked(requests, "/site/four")) << "the link was cut at its \">\"";
  EXPECT_EQ(Local("one.png"), "PNG-one");
  EXPECT_EQ(Local("three.html"), "three");
  const std::string index = Local("index.htm");
  EXPECT_NE(index.find("alt=\"next > page\" src=\"one.png\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"three.html\""), std::string::npos) << index;
}

// A URL linked as a page out of range, then shown as a picture: the
// picture is what the page needs, so it is fetched and stored under the name
// the page's link gives.
TEST_F(CliCommand, APictureFirstLinkedOutOfRangeIsStillFetched) {
  site_->Put(
      "/site/index.htm",
      Kept(testing::TestPage("<a href=\"../pics/pic.png\">the picture</a> <img src=\"../pics/pic.png\">")));
  site_->Put("/pics/pic.png", Kept(testing::TestPage("PNG-pic", "image/png")));
  const Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
  EXPECT_EQ(Targets(site_->Requests(), "GET"),
            (std::vector<std::string>{"/site/index.htm", "/pics/pic.png"}));
  const std::string index = Local("index.htm");
  const size_t src = index.find("<img src=\"");
  ASSERT_NE(src, std::string::npos) << index;
  const std::string local = index.substr(src + 10, index.find('"', src + 10) - src - 10);
  EXPECT_EQ(Local(local), "PNG-pic") << index;
}

// A body sent encoded is stored as a browser shows it, and its page is
// scanned: sent unasked, or because the GET asked for it.  A probe asks for
// the body as it is, so its length is the stored file's and the next run
// finds the page unchanged.
TEST_F(CliCommand, AnEncodedPageIsStoredDecodedAndItsLinksFollowed) {
  const std::string page =
      "<html><body>" + std::string(2000, 'z') + " <a href=\"next.htm\">next</a></body></html>";
  for (const testing::TestEncoding encoding :
       {testing::TestEncoding::Gzip, testing::TestEncoding::GzipWhenAsked}) {
    const bool unasked = encoding == testing::TestEncoding::Gzip;
    SCOPED_TRACE(unasked ? "sent unasked" : "sent when asked");
    const std::string top = unasked ? "/unasked/" : "/asked/";
    testing::TestResource index = Kept(testing::TestPage(page));
    index.encoding = encoding;
    site_->Put(top + "index.htm", index);
    site_->Put(top + "next.htm", Kept(testing::TestPage("the next page")));
    site_->ClearLog();
    const std::string folder = temp_.Sub(unasked ? "m-unasked" : "m-asked");
    const Ran ran = Tool({"mirror", Url(top + "index.htm"), folder});
    ASSERT_EQ(ran.status, kExitOk) << ran.out << ran.err;
    const std::string stored = testing::ReadTextFile(folder + "/index.htm");
    EXPECT_EQ(stored.substr(0, 12), "<html><body>");
    EXPECT_EQ(stored.size(), page.size());
    EXPECT_EQ(testing::ReadTextFile(folder + "/next.htm"), "the next page");
    for (const auto& r : site_->Requests()) {
      if (r.target != top + "index.htm") continue;
      const auto accept = r.Lines("Accept-Encoding");
      if (r.method == "GET") {
        ASSERT_EQ(accept.size(), 1u);
        EXPECT_NE(accept[0].find("gzip"), std::string::npos) << accept[0];
      } else {
        EXPECT_TRUE(accept.empty() || accept[0] == "Accept-Encoding: identity") << accept[0];
      }
    }
    // Again: the probe's length is the file's.
    if (!unasked) {
      site_->ClearLog();
      const Ran again = Tool({"mirror", Url(top + "index.htm"), folder});
      ASSERT_EQ(again.status, kExitOk) << again.out << again.err;
      EXPECT_NE(again.out.find("0 stored, 2 unchanged"), std::string::npos) << again.out;
    }
  }
}

#ifndef _WIN32
// A failure below HTTP (an answer whose header line is too large for
// libcurl; WinINet takes it) is said in words, never as a status it is not.
TEST_F(CliCommand, AFailureBelowHttpIsSaidInWords) {
  site_->Put("/site/index.htm", Kept(testing::TestPage("<img src=\"huge.gif\">")));
  testing::TestResource huge = Kept(testing::TestPage("GIF89a", "image/gif"));
  huge.extraHeaders.push_back("X-Filler: " + std::string(300000, 'x'));
  site_->Put("/site/huge.gif", huge);
  const Ran ran = Tool({"mirror", Url("/site/index.htm"), mirror_});
  // The picture alone is dropped; the run goes on and ends with it failed.
  EXPECT_EQ(ran.status, kExitSomeFailed) << ran.out << ran.err;
  const std::string all = ran.out + ran.err;
  const size_t line = all.find(Url("/site/huge.gif") + " was not stored: ");
  ASSERT_NE(line, std::string::npos) << all;
  const std::string reason = all.substr(line, all.find('\n', line) - line);
  EXPECT_EQ(reason.find(": HTTP "), std::string::npos) << reason;
  EXPECT_NE(reason.find("invalid server response (12152)"), std::string::npos) << reason;
}
#endif

}  // namespace
}  // namespace ov::cli
