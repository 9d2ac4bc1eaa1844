/*
 * Checks the link classifiers and JudgeLink with tables of inputs and expected answers. The first
 * test runs four classifiers over each text and compares their answers separately, since one text
 * may belong to two classes or to none. The second builds task settings from a row, judges one
 * link with them and compares the reason returned. Its rows often break several rules at once, so
 * they also pin which refusal is reported and what an extension list can override. Both loops use
 * EXPECT, so a failing row is printed with its text and the rest still run.
 */
#include "engine/link_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_helpers.h"

namespace ov {
namespace {

// The classifiers test the text after the last "." with a prefix test; the
// odd results below follow from that and are meant.
TEST(LinkRules, ClassifyByThePrefixOfTheLastExtension) {
  struct Case {
    const char* text;
    // Expected answers in the order the loop asks for them. For "x.exe?id=1" the tested text is
    // ".exe?id=1", which begins with both .EXE and .EXE?, so executable and page are both true.
    bool archive, executable, media, page;
  };
  const Case cases[] = {
      {"x.zip", true, false, false, false},
      {"X.TAR", true, false, false, false},
      {"a.tar.gz", true, false, false, false},
      {"x.z", true, false, false, false},
      {"x.zoo", true, false, false, false},  // begins with .Z
      {"x.rar", true, false, false, false},
      {"setup.exe", false, true, false, false},
      {"x.exe?id=1", false, true, false, true},  // .EXE? is also a page pattern
      {"x.dll?id=1", false, false, false, true},
      {"x.dll", false, false, false, false},
      {"http://shop.com/about", false, true, false, false},  // only "." is the host's
      {"http://zeta.zed/about", true, false, false, false},
      {"photo.gif", false, false, true, false},
      {"photo.GIF?s=2", false, false, true, false},
      {"song.wav", false, false, true, false},
      {"x.jpeg", false, false, false, false},  // .JPEG does not begin with .JPG
      {"x.html", false, false, false, true},
      {"x.Htm", false, false, false, true},
      {"x.shtml", false, false, false, true},
      {"x.php3", false, false, false, true},
      {"x.pl", false, false, false, true},
      {"x.pm", false, false, false, true},
      {"x.asp", false, false, false, true},
      {"dir.htm/readme", false, false, false, true},  // the last "." is in a folder
      {"readme", false, false, false, false},
      {"", false, false, false, false},
      {"x.txt", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsArchive(c.text), c.archive) << c.text;
    EXPECT_EQ(IsExecutable(c.text), c.executable) << c.text;
    EXPECT_EQ(IsMedia(c.text), c.media) << c.text;
    EXPECT_EQ(IsPageName(c.text), c.page) << c.text;
  }
}

// Host and depth refusals hold even for an extension on the always list: f.zip with "zip" listed
// still gives OtherHost on host o, and TooDeep at level 2 with maxDepth 1. A picture is the
// exception for the host: p.gif on o passes once "gif" is listed.
TEST(JudgeLink, TheRuleThatRefusesAndTheExtensionListsFirst) {
  constexpr FilterReason kPass = FilterReason::None;
  struct Case {
    int32_t flags;
    int maxDepth;
    const char* always;
    const char* never;
    const char* absolute;
    // Set by hand in each row and not derived from the address, so a new row must keep them
    // consistent with its URL.
    bool web, sameHost, inScope;
    int level;
    FilterReason reason;
  };
  const int32_t range = kFilterRangePictures;
  const Case cases[] = {
      {range, 0, "", "", "http://h/top/a.htm", true, true, true, 1, kPass},
      {range, 0, "", "", "mailto:x@h", false, false, false, 1, FilterReason::Scheme},
      {range, 0, "", "", "http://o/a.htm", true, false, false, 1, FilterReason::OtherHost},
      {range, 0, "", "", "http://h/a.htm", true, true, false, 1, FilterReason::OutOfRange},
      {range, 1, "", "", "http://h/top/s/a.htm", true, true, true, 2, FilterReason::TooDeep},
      {range, 0, "", "", "http://h/top/f.zip", true, true, true, 1, FilterReason::Kind},
      {range, 0, "", "", "http://h/top/f.exe", true, true, true, 1, FilterReason::Kind},
      {range | kFilterApplications, 0, "", "", "http://h/top/f.zip", true, true, true, 1, kPass},
      {range, 0, "zip", "", "http://h/top/f.zip", true, true, true, 1, kPass},  // always-download wins
      {range, 0, "zip", "", "http://o/f.zip", true, false, false, 1, FilterReason::OtherHost},  // not the range
      {range, 1, "zip", "", "http://h/top/s/f.zip", true, true, true, 2, FilterReason::TooDeep},
      {range, 0, "", "pdf", "http://h/top/f.pdf", true, true, true, 1, FilterReason::SkipList},
      {range, 0, "pdf", "pdf", "http://h/top/f.pdf", true, true, true, 1, kPass},  // always wins
      {range, 0, "", "", "http://h/p.gif", true, true, false, 1, FilterReason::OutOfRange},
      {range | kFilterSitePictures, 0, "", "", "http://o/p.gif", true, false, false, 1, FilterReason::OtherHost},
      {range, 0, "gif", "", "http://o/p.gif", true, false, false, 1, kPass},  // the picture switches give way
      {range | kFilterAllPictures, 0, "", "", "http://o/p.gif", true, false, false, 1, kPass},
      {range, 0, "", "gif", "http://h/top/p.gif", true, true, true, 1, FilterReason::SkipList},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so no flag or extension list carries over from the row before.
    TaskSettings s;
    s.filterFlags = c.flags;
    s.maxDepth = c.maxDepth;
    CopyField(s.alwaysDownloadExts, c.always);
    CopyField(s.alwaysSkipExts, c.never);
    const std::string absolute = c.absolute;
    // The local name is the text after the last slash, as in "/m/f.zip". For "mailto:x@h" rfind
    // returns npos, and npos + 1 wraps to 0, so the whole address is used.
    const std::string local = "/m/" + absolute.substr(absolute.rfind('/') + 1);
    EXPECT_EQ(JudgeLink(s, {absolute, local, c.web, c.sameHost, c.inScope, c.level}), c.reason) << c.absolute;
  }
}

}  // namespace
}  // namespace ov
