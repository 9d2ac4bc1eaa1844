#include "engine/page_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/local_name.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

TEST(PageFile, ReadsWholeUpToTheLimit) {
  testing::TempFolder dir;
  const std::string bytes("a\0b<c>\r\n", 8);
  const std::string file = dir.Write("p.htm", bytes);
  std::string out;
  ASSERT_EQ(ReadPageFile(file, 8, &out), PageFileResult::Ok);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(ReadPageFile(file, 7, &out), PageFileResult::TooLarge);
  EXPECT_EQ(ReadPageFile(dir.Write("empty.htm", ""), 0, &out), PageFileResult::Ok);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadPageFile(dir.path() + "none.htm", 100, &out), PageFileResult::NotOpened);
  // A folder where the page should be is no page, whatever its size.
  const std::string folder = dir.path() + "f.htm";
  ASSERT_EQ(CreateFolder(folder.c_str()), FolderResult::Created);
  EXPECT_EQ(ReadPageFile(folder, 0, &out), PageFileResult::NotOpened);
}

// A file opened for a look at its date is read from that open, as from
// its name; a file that ends before the size its open gave is no page.
TEST(PageFile, ReadsAnOpenFileAsFromItsName) {
  testing::TempFolder dir;
  const std::string bytes("a\0b<c>\r\n", 8);
  const struct {
    const char* name;
    std::string content;
    uint64_t limit;
    PageFileResult expected;
  } cases[] = {
      {"whole", bytes, 8, PageFileResult::Ok},
      {"over the limit", bytes, 7, PageFileResult::TooLarge},
      {"empty", "", 0, PageFileResult::Ok},
      {"long", std::string(300000, 'x') + "<end>", 1u << 20, PageFileResult::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write(std::string(c.name) + ".htm", c.content);
    std::string byName, byOpen = "left over";
    ASSERT_EQ(ReadPageFile(file, c.limit, &byName), c.expected);
    LocalFile open;
    ASSERT_TRUE(open.OpenForReading(file.c_str()));
    EXPECT_EQ(ReadOpenPageFile(open, c.limit, &byOpen), c.expected);
    if (c.expected == PageFileResult::Ok) {
      EXPECT_EQ(byOpen, c.content);
    }
  }

  std::string out;
  LocalFile closed;
  EXPECT_EQ(ReadOpenPageFile(closed, 100, &out), PageFileResult::NotOpened);
  const std::string file = dir.Write("cut.htm", "<html>cut short</html>");
  LocalFile open;
  ASSERT_TRUE(open.OpenForReading(file.c_str()));
  // Cut behind the open's back, where the system lets it be.
  std::ofstream cut(file, std::ios::binary | std::ios::trunc);
  if (cut.is_open()) {
    cut << "<html>";
    cut.close();
    EXPECT_EQ(ReadOpenPageFile(open, 100, &out), PageFileResult::NotOpened);
  }
}

TEST(PageFile, WritesThePiecesAnew) {
  testing::TempFolder dir;
  const std::string file = dir.Write("p.htm", "a much longer old content");
  ASSERT_TRUE(WritePageFile(file, {"<a>", "", std::string_view("x\0y", 3)}));
  EXPECT_EQ(testing::ReadTextFile(file), std::string("<a>x\0y", 6));
  EXPECT_FALSE(WritePageFile(dir.path() + "missing" + std::string(1, dir.path().back()) + "p.htm", {"x"}));
}

TEST(PageFile, AWriteThatFailsLeavesThePageAsItWas) {
  testing::TempFolder dir;
  const std::string file = dir.Write("p.htm", "<html>as stored</html>");
  // The file beside the page cannot be made: a folder has its name.
  ASSERT_EQ(CreateFolder((file + "{w}").c_str()), FolderResult::Created);
  EXPECT_FALSE(WritePageFile(file, {"<html>rewritten</html>"}));
  EXPECT_EQ(testing::ReadTextFile(file), "<html>as stored</html>");
}

// A page fetched beside its name takes it once, with its links written
// over it first; a failure leaves the old page or none, never a cut one.
TEST(PageFile, AHeldPageTakesItsNameOnceRewrittenOrAsFetched) {
  const std::string fetched = "<html><a href=\"http://h/a/long/link.htm\">x</a></html>";
  const std::vector<std::string_view> shorter = {"<html><a href=\"", "link.htm", "\">x</a></html>"};
  const std::vector<std::string_view> longer = {"<html><a href=\"", "http://h/a/long/and/some/more/link.htm",
                                                "\">x</a></html>"};
  const struct {
    const char* name;
    const char* old;  // the page at its name before, or null
    const std::vector<std::string_view>* pieces;
    bool nameTaken;  // a folder has the page's name
    HeldPageResult result;
    bool fromPieces;  // the page is the pieces (else as fetched, or the old one when Lost)
  } cases[] = {
      {"as fetched", nullptr, nullptr, false, HeldPageResult::Named, false},
      {"as fetched over an old copy", "<old>", nullptr, false, HeldPageResult::Named, false},
      {"rewritten shorter", nullptr, &shorter, false, HeldPageResult::Written, true},
      {"rewritten longer over an old copy", "<old>", &longer, false, HeldPageResult::Written, true},
      {"its name taken by a folder", nullptr, &shorter, true, HeldPageResult::Lost, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder dir;
    const std::string page = dir.path() + "p.htm";
    const std::string held = PartialName(page);
    ASSERT_EQ(dir.Write("p.htm{p}", fetched), held);
    if (c.old) (void)dir.Write("p.htm", c.old);
    if (c.nameTaken) {
      ASSERT_EQ(CreateFolder(page.c_str()), FolderResult::Created);
    }
    EXPECT_EQ(NameHeldPage(held.c_str(), page.c_str(), c.pieces), c.result);
    EXPECT_FALSE(LocalPathExists(held.c_str()));
    std::string expected = fetched;
    if (c.fromPieces) {
      expected.clear();
      for (std::string_view piece : *c.pieces) expected += piece;
    }
    if (c.result == HeldPageResult::Lost) {
      EXPECT_FALSE(IsLocalFile(page.c_str()));
    } else {
      EXPECT_EQ(testing::ReadTextFile(page), expected);
    }
  }
  // A held page that is not there leaves the old copy alone.
  testing::TempFolder dir;
  const std::string page = dir.Write("p.htm", "<old>");
  EXPECT_EQ(NameHeldPage(PartialName(page).c_str(), page.c_str(), nullptr), HeldPageResult::Lost);
  EXPECT_EQ(testing::ReadTextFile(page), "<old>");
}

}  // namespace
}  // namespace ov
