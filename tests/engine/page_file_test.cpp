/*
 * Exercises ReadPageFile and WritePageFile on real files in a PageFolder: the size limit and
 * result codes of reading, the joining of pieces on writing, and what a failed write leaves
 * behind.
 */
#include "engine/page_file.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/page_folder.h"

namespace ov {
namespace {

TEST(PageFile, ReadsWholeUpToTheLimit) {
  PageFolder dir;
  // The explicit length keeps the zero byte; without it the string would end after "a".
  const std::string bytes("a\0b<c>\r\n", 8);
  const std::string file = dir.Write("p.htm", bytes);
  std::string out;
  // The limit is inclusive: eight bytes pass with 8 and are TooLarge with 7.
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

TEST(PageFile, WritesThePiecesAnew) {
  PageFolder dir;
  const std::string file = dir.Write("p.htm", "a much longer old content");
  // The old content is longer than the new six bytes, so any tail left over would show in the
  // comparison.
  ASSERT_TRUE(WritePageFile(file, {"<a>", "", std::string_view("x\0y", 3)}));
  EXPECT_EQ(PageFolder::Read(file), std::string("<a>x\0y", 6));
  EXPECT_FALSE(WritePageFile(dir.path() + "missing" + std::string(1, dir.path().back()) + "p.htm", {"x"}));
}

TEST(PageFile, AWriteThatFailsLeavesThePageAsItWas) {
  PageFolder dir;
  const std::string file = dir.Write("p.htm", "<html>as stored</html>");
  // The file beside the page cannot be made: a folder has its name.
  ASSERT_EQ(CreateFolder((file + "{w}").c_str()), FolderResult::Created);
  // The page must still hold its old text, so the failure has to come before the page itself is
  // touched.
  EXPECT_FALSE(WritePageFile(file, {"<html>rewritten</html>"}));
  EXPECT_EQ(PageFolder::Read(file), "<html>as stored</html>");
}

}  // namespace
}  // namespace ov
