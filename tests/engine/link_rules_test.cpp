#include "engine/link_rules.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

// The classifiers test the text after the last "." with a prefix test; the
// odd results below follow from that and are meant.
TEST(LinkRules, ClassifyByThePrefixOfTheLastExtension) {
  struct Case {
    const char* text;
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

}  // namespace
}  // namespace ov
