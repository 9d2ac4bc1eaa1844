#include "engine/pending_page.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/local_name.h"
#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

constexpr uint64_t kInFile = 0;  // no byte is kept in memory
constexpr uint64_t kInMemory = 1 << 20;

// A page fetched into `page` for `localPath` in pieces, as Fetch does.
void Receive(PendingPage* page, const std::string& localPath, const std::string& body) {
  ASSERT_TRUE(page->Begin(localPath.c_str()));
  for (size_t at = 0; at < body.size(); at += 7) {
    const std::string piece = body.substr(at, 7);
    ASSERT_TRUE(page->Append(piece.data(), static_cast<uint32_t>(piece.size())));
  }
  ASSERT_TRUE(page->Append("", 0));
  ASSERT_TRUE(page->Complete());
  ASSERT_TRUE(page->waiting());
}

// A pending page takes its name once, with its links written over it first
// or as it arrived, from memory or from its side file; a failure leaves the
// old page or none, never a cut one, and nothing beside the name.
TEST(PendingPage, TakesItsNameOnceWithItsLinksOrAsFetched) {
  const std::string fetched = "<html><a href=\"http://h/a/long/link.htm\">x</a></html>";
  const std::string shorter = "<html><a href=\"link.htm\">x</a></html>";
  const std::string longer = "<html><a href=\"http://h/a/long/and/some/more/link.htm\">x</a></html>";
  using Ending = PendingPage::Ending;
  const struct {
    const char* name;
    const char* old;           // the page at its name before, or null
    const std::string* links;  // Commit with this text; null: CommitAsFetched
    bool nameTaken;            // a folder has the page's name: the rename fails
    Ending ending;
  } cases[] = {
      {"as fetched", nullptr, nullptr, false, Ending::AsFetched},
      {"as fetched over an old copy", "<old>", nullptr, false, Ending::AsFetched},
      {"with links, shorter", nullptr, &shorter, false, Ending::Written},
      {"with links, longer, over an old copy", "<old>", &longer, false, Ending::Written},
      {"with links, its name taken by a folder", nullptr, &shorter, true, Ending::Lost},
      {"as fetched, its name taken by a folder", nullptr, nullptr, true, Ending::Lost},
  };
  for (const uint64_t most : {kInFile, kInMemory}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (most ? ", in memory" : ", in its file"));
      testing::TempFolder dir;
      const std::string local = dir.path() + "p.htm";
      if (c.old) (void)dir.Write("p.htm", c.old);
      if (c.nameTaken) {
        ASSERT_EQ(CreateFolder(local.c_str()), FolderResult::Created);
      }
      PendingPage page(most);
      Receive(&page, local, fetched);
      EXPECT_EQ(page.inMemory(), most != kInFile);
      EXPECT_EQ(page.sideName(), PartialName(local));
      // The side file claims the name while the page waits, in memory too.
      EXPECT_EQ(testing::ReadTextFile(page.sideName()), most ? "" : fetched);

      const Ending ending =
          c.links ? page.Commit(*c.links) : (page.CommitAsFetched() ? Ending::AsFetched : Ending::Lost);
      EXPECT_EQ(ending, c.ending);
      EXPECT_FALSE(page.waiting());
      EXPECT_EQ(page.lost(), c.ending == Ending::Lost);
      EXPECT_FALSE(LocalPathExists(page.sideName().c_str()));
      if (c.ending == Ending::Lost) {
        EXPECT_FALSE(IsLocalFile(local.c_str()));
      } else {
        EXPECT_EQ(testing::ReadTextFile(local), c.links ? *c.links : fetched);
      }
    }
  }
}

// Abandoned, or left to its destructor at any point, a page leaves nothing
// beside its name and the local file as it was.
TEST(PendingPage, AnAbandonedPageLeavesTheOldCopyAndNothingBeside) {
  const struct {
    const char* name;
    bool complete;  // the whole body arrived
    bool abandon;   // Abandon is called (else the destructor ends it)
  } cases[] = {
      {"abandoned while it arrives", false, true},
      {"abandoned while it waits", true, true},
      {"destroyed while it arrives", false, false},
      {"destroyed while it waits", true, false},
  };
  for (const uint64_t most : {kInFile, kInMemory}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (most ? ", in memory" : ", in its file"));
      testing::TempFolder dir;
      const std::string local = dir.Write("p.htm", "<old>");
      {
        PendingPage page(most);
        ASSERT_TRUE(page.Begin(local.c_str()));
        ASSERT_TRUE(page.Append("<new page>", 10));
        if (c.complete) {
          ASSERT_TRUE(page.Complete());
        }
        EXPECT_TRUE(LocalPathExists(page.sideName().c_str()));
        if (c.abandon) {
          page.Abandon();
          EXPECT_FALSE(page.waiting());
          EXPECT_FALSE(page.lost());
          EXPECT_FALSE(LocalPathExists(PartialName(local).c_str()));
          EXPECT_FALSE(page.CommitAsFetched());  // nothing is left to commit
        }
      }
      EXPECT_FALSE(LocalPathExists(PartialName(local).c_str()));
      EXPECT_EQ(testing::ReadTextFile(local), "<old>");
    }
  }
}

// The side file: what a crash left there is emptied; while another page
// arrives in it, it cannot be begun; one removed while the page waits
// makes the page lost and leaves the old copy alone.
TEST(PendingPage, ItsSideFileClaimsTheName) {
  testing::TempFolder dir;
  const std::string local = dir.Write("p.htm", "<old>");
  (void)dir.Write("p.htm{p}", "<html>half a page left by a crash");
  PendingPage page(kInFile);
  Receive(&page, local, "<new>");
  EXPECT_EQ(testing::ReadTextFile(page.sideName()), "<new>");

  page.Abandon();
  {
    PendingPage first(kInFile), second(kInFile);
    ASSERT_TRUE(first.Begin(local.c_str()));
    EXPECT_FALSE(second.Begin(local.c_str()));
    ASSERT_TRUE(first.Append("<a>", 3));
    ASSERT_TRUE(first.Complete());
    EXPECT_EQ(testing::ReadTextFile(first.sideName()), "<a>");  // the second did not touch it
  }
  EXPECT_EQ(testing::ReadTextFile(local), "<old>");

  Receive(&page, local, "<new>");
  ASSERT_TRUE(DeleteLocalFile(page.sideName().c_str()));
  EXPECT_FALSE(page.CommitAsFetched());
  EXPECT_TRUE(page.lost());
  EXPECT_EQ(testing::ReadTextFile(local), "<old>");
}

// A body that grows past what memory may hold goes on in the side file,
// whole, and is committed from there.
TEST(PendingPage, ABodyTooLargeForMemoryGoesOnInItsFile) {
  testing::TempFolder dir;
  const std::string local = dir.path() + "p.htm";
  const std::string body(100, 'x');
  PendingPage page(60);
  Receive(&page, local, body);
  EXPECT_FALSE(page.inMemory());
  EXPECT_EQ(page.text(), "");
  EXPECT_EQ(testing::ReadTextFile(page.sideName()), body);
  EXPECT_TRUE(page.CommitAsFetched());
  EXPECT_EQ(testing::ReadTextFile(local), body);

  // The next page of the thread starts in memory again.
  Receive(&page, local, "<small>");
  EXPECT_TRUE(page.inMemory());
  EXPECT_EQ(page.text(), "<small>");
}

}  // namespace
}  // namespace ov
