#include "engine/stored_page_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/text_helpers.h"
#include "engine/browser_name.h"
#include "engine/pending_page.h"
#include "engine/report.h"
#include "platform/files.h"
#include "platform/time_types.h"
#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

constexpr const char* kTop = "http://h/dir/";

void Configure(Task* task, const std::string& store, int32_t filterFlags) {
  task->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.topUrl, kTop);
    CopyField(s.startUrl, kTop);
    CopyField(s.storeFolder, store);
    s.filterFlags = filterFlags;
  });
}

FetchRecord RecordOf(Task* task, const std::string& local, uint32_t contentClass, bool fetched,
                     const char* contentType = "") {
  FetchRecord rec;
  rec.task = task;
  CopyField(rec.host, "h");
  CopyField(rec.path, "/dir/a.htm");
  CopyField(rec.localPath, local);
  CopyField(rec.contentType, contentType);
  rec.contentClass = contentClass;
  rec.fetched = fetched;
  return rec;
}

// A page fetched into `page` as a pending page for `local`.
void Receive(PendingPage* page, const std::string& local, std::string_view body) {
  ASSERT_TRUE(page->Begin(local.c_str()));
  ASSERT_TRUE(page->Append(body.data(), static_cast<uint32_t>(body.size())));
  ASSERT_TRUE(page->Complete());
}

std::vector<std::string> Listed(UrlList* list) {
  std::vector<std::string> out;
  for (const QueueItem& q : list->Snapshot())
    out.push_back(std::string(q.host) + q.path + " " + q.localPath + " " + std::to_string(q.flags) + " " +
                  std::to_string(q.port) + " " + std::to_string(static_cast<int>(q.reason)));
  return out;
}

// When the fixes of a run come about, as the thread that scans the page
// and the receiver see them.
enum class Fixes {
  None,
  AfterScan,   // all of them after the thread's snapshot
  BeforeScan,  // all of them in the thread's snapshot
  Changed,     // in the snapshot, and some of them changed afterwards
};

// The fixes that change some of the others afterwards.
void Change(Task* task, const std::string& store) {
  task->linkFixes.Moved(store + "gone.htm", store + "gone.htm");  // stored after all
  task->linkFixes.Pointed(store + "moved.htm", "http://h/dir/moved.htm");
}

// What each run already knows before the page is scanned: a downloaded
// page, and (with `fixes`) pages stored under other names and two that
// were not stored at all.
void Prime(Task* task, const std::string& store, bool fixes) {
  task->downloadedList->Add("/dir/known.htm", (store + "known.htm").c_str(), "h", 1, 1);
  if (!fixes) return;
  task->linkFixes.Moved(store + "moved.htm", store + "moved.png");
  task->linkFixes.Pointed(store + "gone.htm", "http://h/dir/gone.htm");
  task->linkFixes.Pointed(store + "back.htm", "http://h/dir/back.htm");
  // Moved where no link can lead: its links are ignored, not listed.
  task->linkFixes.Moved(store + "long.htm", store + std::string(260, 'l') + ".htm");
}

// The scan split between the thread that stored the page and the
// receiver leaves the page, the queue and the filtered list as one scan on
// the receiver does, also when the fixes that the receiver holds by the
// time it takes the report lead links elsewhere than the thread wrote
// them: moved, pointed to the web, or back to the very text the page had.
TEST(StoredPageScan, ListsAndWritesAsOneScanOnTheReceiver) {
  struct Case {
    const char* name;
    const char* page;
    PageSyntax syntax;
    bool fetched;  // false: kept from an earlier run (its links are local ones)
    int32_t flags;
    bool forced = false;  // a page fetched as forced: its links are queued as forced, each of them
  };
  // Links that repeat a target, as menus and "#name" links do: accepted,
  // known, refused, moved, pointed to the web and ignored by their fix.
  const char* const repeats =
      "<a href=\"x.htm\"></a><a href=\"x.htm#a\"></a><a href=\"known.htm\"></a>"
      "<a href=\"http://other/y.htm\"></a><a href=\"moved.htm\"></a><a href=\"gone.htm\"></a>"
      "<a href=\"http://h/dir/long.htm\"></a><a href=\"x.htm#b\"></a><a href=\"known.htm\"></a>"
      "<a href=\"http://other/y.htm#c\"></a><img src=\"x.htm\"><a href=\"moved.htm#m\"></a>"
      "<a href=\"gone.htm\"></a><a href=\"http://h/dir/long.htm\"></a>";
  const Case cases[] = {
      {"links of every kind",
       "<base href=\"http://h/dir/\"><a href=\"x.htm#t\">x</a><a href=\"http://other/y.htm\">y</a>"
       "<img src=\"pic.gif\"><a href=\"known.htm\"></a><a href=\"list?page=2\"></a><a href=\"mailto:a@h\"></a>"
       "<a href=\"moved.htm\"></a><a href=\"gone.htm#g\"></a><a href=\"http://h/dir/back.htm\"></a>"
       "<a href=\"sub/../x.htm\"></a><a href=\"#top\"></a><a href=\"http://h/dir/long.htm\"></a>",
       PageSyntax::Html, true, kFilterRangePictures},
      {"browser names and requisites",
       "<link rel=stylesheet href=\"http://cdn/s.css\"><a href=\"q.php?a=1&amp;b=2\"></a>"
       "<a href=\"moved.htm\"></a><img src=\"http://far/p.png\">",
       PageSyntax::Html, true, kFilterRangePictures | kFilterBrowserNames | kFilterPageRequisites},
      {"a page whose one rewrite the fixes undo", "<a href=\"http://h/dir/back.htm\">back</a>", PageSyntax::Html, true,
       kFilterRangePictures},
      {"a kept page whose links are already local", "<a href=\"x.htm\"></a><a href=\"moved.htm\"></a>",
       PageSyntax::Html, false, kFilterRangePictures},
      {"a stylesheet", "a { background: url(moved.htm) } @import \"gone.htm\"; b { x: url(http://h/dir/p.gif) }",
       PageSyntax::Css, true, kFilterRangePictures},
      {"links that repeat their targets", repeats, PageSyntax::Html, true, kFilterRangePictures},
      {"a forced page whose links repeat their targets", repeats, PageSyntax::Html, true,
       kFilterRangePictures, true},
  };
  for (const Case& c : cases) {
    for (const Fixes when : {Fixes::None, Fixes::AfterScan, Fixes::BeforeScan, Fixes::Changed}) {
      SCOPED_TRACE(std::string(c.name) + ", fixes " + std::to_string(static_cast<int>(when)));
      testing::TempFolder dir;
      const std::string& store = dir.path();
      const std::string serialFile = dir.Write("serial.htm", c.page);
      const std::string splitFile = dir.Write("a.htm", c.page);
      const uint32_t contentClass = c.syntax == PageSyntax::Html ? kContentPage : kContentUnknown;
      const uint32_t message = c.fetched ? WM_TASK_STORED : WM_TASK_UNCHANGED;

      Task serial, split;
      Configure(&serial, store, c.flags);
      Configure(&split, store, c.flags);
      Prime(&serial, store, when != Fixes::None);
      if (when == Fixes::Changed) Change(&serial, store);
      ASSERT_EQ(ScanPage(kTop, store, "http://h/dir/a.htm", serialFile, &serial, c.forced, ScanLimit(),
                         c.syntax, !c.fetched),
                ScanResult::Ok);

      FetchRecord rec = RecordOf(&split, splitFile, contentClass, c.fetched,
                                 c.syntax == PageSyntax::Css ? "text/css" : "text/html");
      if (c.forced) rec.itemFlags |= kItemForced;
      const bool snapshotFixes = when == Fixes::BeforeScan || when == Fixes::Changed;
      if (snapshotFixes) Prime(&split, store, true);
      rec.storedWork = PrepareStoredFile(message, split.settings(), "", split.linkFixes.Snapshot(), rec);
      ASSERT_TRUE(rec.storedWork && rec.storedWork->scan);
      EXPECT_TRUE(split.fileQueue->Count() == 0 && split.filteredList->Count() == 0) << "the thread lists nothing";
      if (!snapshotFixes) Prime(&split, store, when != Fixes::None);
      if (when == Fixes::Changed) Change(&split, store);
      EXPECT_TRUE(ListStoredLinks(rec.storedWork.get(), &split));

      // serial.htm and a.htm stand side by side, so their links read alike.
      EXPECT_EQ(testing::ReadTextFile(splitFile), testing::ReadTextFile(serialFile));
      EXPECT_EQ(Listed(split.fileQueue), Listed(serial.fileQueue));
      EXPECT_EQ(Listed(split.filteredList), Listed(serial.filteredList));

      // Both pages are noted for the mending at the run's end, by the
      // links the thread wrote and those the receiver wrote again.
      for (Task* task : {&serial, &split}) {
        task->linkFixes.Moved(store + "x.htm", store + "x2.htm");
        task->linkFixes.Moved(store + "moved.png", store + "moved2.png");
      }
      EXPECT_EQ(serial.linkFixes.Apply(store, false), split.linkFixes.Apply(store, false));
      EXPECT_EQ(testing::ReadTextFile(splitFile), testing::ReadTextFile(serialFile));
    }
  }
}

TEST(StoredPageScan, ScansWhatEachLastReportCallsFor) {
  struct Case {
    uint32_t message;
    const char* local;
    uint32_t contentClass;
    const char* contentType;
    uint32_t itemFlags;
    bool scans;
    PageSyntax syntax;
  };
  const Case cases[] = {
      {WM_TASK_STORED, "a.htm", kContentPage, "text/html", 0, true, PageSyntax::Html},
      {WM_TASK_STORED, "a.htm", kContentPage, "text/html", kItemNoScan, false, PageSyntax::Html},
      {WM_TASK_STORED, "s.css", kContentUnknown, "text/css", 0, true, PageSyntax::Css},
      {WM_TASK_STORED, "s.php", kContentUnknown, "text/css; charset=utf-8", 0, true, PageSyntax::Css},
      {WM_TASK_STORED, "a.htm", kContentImage, "image/gif", 0, false, PageSyntax::Html},
      {WM_TASK_UNCHANGED, "a.htm", kContentUnknown, "", 0, true, PageSyntax::Html},
      {WM_TASK_UNCHANGED, "s.css", kContentUnknown, "", 0, true, PageSyntax::Css},
      {WM_TASK_UNCHANGED, "p.gif", kContentImage, "image/gif", 0, false, PageSyntax::Html},
      {WM_TASK_FILTERED, "a.htm", kContentPage, "text/html", 0, true, PageSyntax::Html},
      {WM_TASK_FILTERED, "s.css", kContentUnknown, "text/css", 0, false, PageSyntax::Html},
      {WM_TASK_DROPPED, "a.htm", kContentPage, "text/html", 0, false, PageSyntax::Html},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + " " + c.local + " " + c.contentType);
    FetchRecord rec = RecordOf(nullptr, Sep("/m/") + c.local, c.contentClass, true, c.contentType);
    rec.itemFlags = c.itemFlags;
    PageSyntax syntax = PageSyntax::Html;
    EXPECT_EQ(ScansStoredFile(c.message, rec, &syntax), c.scans);
    if (c.scans) {
      EXPECT_EQ(syntax, c.syntax);
    }
  }
}

// With browser-ready names, the thread renames a stored file that its
// answer proves misnamed and scans it under its new name; the receiver
// learns the move from the record.
TEST(StoredPageScan, RenamesAStoredFileToFitItsAnswerBeforeTheScan) {
  testing::TempFolder dir;
  Task task;
  Configure(&task, dir.path(), kFilterRangePictures | kFilterBrowserNames);
  const std::string file = dir.Write("list.php", "<a href=\"sub/x.htm\"></a>");
  FetchRecord rec = RecordOf(&task, file, kContentPage, true, "text/html");
  rec.storedWork = PrepareStoredFile(WM_TASK_STORED, task.settings(), "", nullptr, rec);
  ASSERT_TRUE(rec.storedWork);
  EXPECT_EQ(rec.storedWork->renamedTo, file + ".htm");
  EXPECT_FALSE(LocalPathExists(file.c_str()));
  EXPECT_EQ(testing::ReadTextFile(file + ".htm"), "<a href=\"" + BrowserLink(Sep("sub/x.htm")) + "\"></a>");
  EXPECT_TRUE(ListStoredLinks(rec.storedWork.get(), &task));
  ASSERT_EQ(task.fileQueue->Count(), 1);
  EXPECT_STREQ(task.fileQueue->Snapshot()[0].path, "/dir/sub/x.htm");
  // Listed once: a second call finds nothing left to list.
  EXPECT_FALSE(ListStoredLinks(rec.storedWork.get(), &task));
  EXPECT_EQ(task.fileQueue->Count(), 1);

  // A name that fits its answer stays, and without browser names nothing
  // is renamed.
  std::string renamed;
  const std::string page = dir.Write("b.htm", "<p>");
  EXPECT_FALSE(RenameToFitAnswer(task.settings(), RecordOf(&task, page, kContentPage, true, "text/html"), &renamed));
  Task plain;
  Configure(&plain, dir.path(), kFilterRangePictures);
  const std::string other = dir.Write("c.php", "<p>");
  EXPECT_FALSE(RenameToFitAnswer(plain.settings(), RecordOf(&plain, other, kContentPage, true, "text/html"), &renamed));
  EXPECT_TRUE(renamed.empty());
  EXPECT_TRUE(LocalPathExists(other.c_str()));
}

// A page that its fetch left beside its name is scanned there and takes
// the name with its links written, as a page fetched to its name and
// rewritten there would be; when it cannot take the name it is removed and
// the old copy stays.
TEST(StoredPageScan, AHeldPageTakesItsNameAsAPageAtItsNameIsLeft) {
  const struct {
    const char* name;
    const char* local;
    const char* page;
    const char* contentType;
    uint32_t itemFlags;
    bool oldCopy;  // an earlier run's copy is at the name
  } cases[] = {
      {"links rewritten", "a.htm", "<a href=\"http://h/dir/sub/x.htm\"></a><img src=\"p.gif\">", "text/html",
       0, false},
      {"links rewritten over an old copy", "a.htm", "<a href=\"http://h/dir/x.htm\">x</a>", "text/html", 0,
       true},
      {"nothing to rewrite", "a.htm", "<p>plain <a href=\"#top\">top</a></p>", "text/html", 0, true},
      {"renamed to fit its answer", "list.php", "<a href=\"http://h/dir/x.htm\"></a>", "text/html", 0, false},
      {"not to be scanned", "a.htm", "<a href=\"http://h/dir/x.htm\"></a>", "text/html", kItemNoScan, false},
      {"a stylesheet", "s.css", "a { background: url(http://h/dir/p.gif) }", "text/css", 0, false},
  };
  for (const uint64_t most : {uint64_t{0}, uint64_t{1} << 20})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (most ? ", in memory" : ", in its file"));
      testing::TempFolder atName, beside;
      Task plain, held;
      Configure(&plain, atName.path(), kFilterRangePictures | kFilterBrowserNames);
      Configure(&held, beside.path(), kFilterRangePictures | kFilterBrowserNames);
      const std::string plainFile = atName.Write(c.local, c.page);
      const std::string heldFile = beside.path() + c.local;
      if (c.oldCopy) (void)beside.Write(c.local, "<html>the old copy</html>");
      PendingPage page(most);
      Receive(&page, heldFile, c.page);

      FetchRecord plainRec = RecordOf(&plain, plainFile, kContentPage, true, c.contentType);
      FetchRecord heldRec = RecordOf(&held, heldFile, kContentPage, true, c.contentType);
      plainRec.itemFlags = heldRec.itemFlags = c.itemFlags;
      if (std::string_view(c.contentType) == "text/css")
        plainRec.contentClass = heldRec.contentClass = kContentUnknown;
      plainRec.storedWork = PrepareStoredFile(WM_TASK_STORED, plain.settings(), "", nullptr, plainRec);
      heldRec.storedWork = PrepareStoredFile(WM_TASK_STORED, held.settings(), "", nullptr, heldRec, &page);
      ASSERT_TRUE(plainRec.storedWork && heldRec.storedWork);
      EXPECT_FALSE(page.waiting());
      EXPECT_FALSE(page.lost());
      EXPECT_FALSE(LocalPathExists(page.sideName().c_str()));
      EXPECT_EQ(heldRec.storedWork->scan != nullptr, plainRec.storedWork->scan != nullptr);
      EXPECT_EQ(ListStoredLinks(heldRec.storedWork.get(), &held),
                ListStoredLinks(plainRec.storedWork.get(), &plain));

      const std::string& renamed = plainRec.storedWork->renamedTo;
      EXPECT_EQ(heldRec.storedWork->renamedTo.empty(), renamed.empty());
      const std::string plainNow = renamed.empty() ? plainFile : renamed;
      const std::string heldNow = renamed.empty() ? heldFile : heldRec.storedWork->renamedTo;
      EXPECT_EQ(testing::ReadTextFile(heldNow), testing::ReadTextFile(plainNow));
      EXPECT_EQ(LocalPathExists(heldFile.c_str()), LocalPathExists(plainFile.c_str()));
      std::vector<std::string> plainQueue, heldQueue;
      for (const QueueItem& q : plain.fileQueue->Snapshot()) plainQueue.push_back(q.path);
      for (const QueueItem& q : held.fileQueue->Snapshot()) heldQueue.push_back(q.path);
      EXPECT_EQ(heldQueue, plainQueue);
    }

  // A folder has the page's name: the held page is lost, not left beside.
  testing::TempFolder dir;
  Task task;
  Configure(&task, dir.path(), kFilterRangePictures);
  const std::string file = dir.path() + "a.htm";
  ASSERT_EQ(CreateFolder(file.c_str()), FolderResult::Created);
  PendingPage page;
  Receive(&page, file, "<a href=\"http://h/dir/x.htm\"></a>");
  FetchRecord rec = RecordOf(&task, file, kContentPage, true, "text/html");
  rec.storedWork = PrepareStoredFile(WM_TASK_STORED, task.settings(), "", nullptr, rec, &page);
  EXPECT_FALSE(page.waiting());
  EXPECT_TRUE(page.lost());
  EXPECT_FALSE(LocalPathExists(page.sideName().c_str()));
  EXPECT_FALSE(IsLocalFile(file.c_str()));
}

// A page the thread could not read gives no links; a report without work
// leaves the scan to the receiver.
TEST(StoredPageScan, APageNotReadListsNothing) {
  testing::TempFolder dir;
  Task task;
  Configure(&task, dir.path(), kFilterRangePictures);
  FetchRecord rec = RecordOf(&task, dir.path() + "missing.htm", kContentPage, true, "text/html");
  rec.storedWork = PrepareStoredFile(WM_TASK_STORED, task.settings(), "", nullptr, rec);
  ASSERT_TRUE(rec.storedWork);
  EXPECT_TRUE(ListStoredLinks(rec.storedWork.get(), &task));
  EXPECT_EQ(task.fileQueue->Count(), 0);
  EXPECT_FALSE(ListStoredLinks(nullptr, &task));

  StoredFileWork none;
  EXPECT_FALSE(ListStoredLinks(&none, &task));
}

// A page of an earlier run, its links rewritten already, is not written
// again: its date stays, and its links are still followed.
TEST(ScanPage, APageWhoseLinksNeedNoChangeKeepsItsFileAndDate) {
  testing::TempFolder dir;
  Task task;
  const std::string file = dir.Write("a.htm", "<a href=\"http://h/dir/x.htm\">");
  ASSERT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false), ScanResult::Ok);
  const std::string rewritten = testing::ReadTextFile(file);
  ASSERT_EQ(rewritten, "<a href=\"x.htm\">");

  FILETIME dated;
  ASSERT_TRUE(SystemTimeToFileTime(SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 0}, &dated));
  {
    LocalFile f;
    ASSERT_TRUE(f.OpenForWriting(file.c_str()));
    ASSERT_TRUE(f.SetLastWriteTime(dated));
  }
  Task again;
  ASSERT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &again, false), ScanResult::Ok);
  EXPECT_EQ(again.fileQueue->Count(), 1);
  EXPECT_EQ(testing::ReadTextFile(file), rewritten);
  LocalFile f;
  FILETIME now;
  ASSERT_TRUE(f.OpenForReading(file.c_str()));
  ASSERT_TRUE(f.LastWriteTime(&now));
  EXPECT_EQ(FileTimeToU64(now), FileTimeToU64(dated));
}

TEST(ScanPage, LeavesAPageAboveTheScanLimitAlone) {
  testing::TempFolder dir;
  Task task;
  const std::string page = "<a href=\"http://h/dir/x.htm\">";
  const std::string file = dir.Write("a.htm", page);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false, page.size() - 1),
            ScanResult::TooLarge);
  EXPECT_EQ(testing::ReadTextFile(file), page);
  EXPECT_EQ(task.fileQueue->Count(), 0);

  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false, page.size()),
            ScanResult::Ok);
  EXPECT_EQ(testing::ReadTextFile(file), "<a href=\"x.htm\">");
  EXPECT_EQ(task.fileQueue->Count(), 1);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/b.htm", dir.path() + "b.htm", &task, false),
            ScanResult::NotOpened);

  // The program-wide setting is what ScanPage uses unless told otherwise.
  EXPECT_EQ(ScanLimit(), kDefaultScanLimit);
  SetScanLimit(3);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false), ScanResult::TooLarge);
  SetScanLimit(kDefaultScanLimit);
}

}  // namespace
}  // namespace ov
