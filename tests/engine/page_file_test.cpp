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

}  // namespace
}  // namespace ov
