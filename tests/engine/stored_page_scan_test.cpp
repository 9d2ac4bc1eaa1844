#include "engine/stored_page_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "engine/page_scanner.h"
#include "engine/report.h"
#include "platform/files.h"
#include "platform/time_types.h"
#include "tests/support/page_folder.h"

namespace ov {
namespace {

constexpr const char* kTop = "http://h/dir/";

// Links of every fate: followed, known, repeated, refused by kind and by
// range, pictures elsewhere, another host, a fragment, a query, a cut value.
const std::string kPage =
    "<html><body background=\"bg.gif\"><a href=\"sub/b.htm\">b</a> <a href=\"sub/b.htm#top\">again</a>"
    "<a href=\"known.htm\">k</a><a href=\"pack.zip\">zip</a><a href=\"/other/x.htm\">out</a>"
    "<img src=\"/pics/p.png\"><img src=\"http://elsewhere/q.jpg\"><a href=\"http://h:8080/dir/c.htm?x=1\">c</a>"
    "<a href=\"list.php?page=2&amp;n=3\">q</a><a href=\"#local\">frag</a><a href=\"mailto:x@h\">mail</a>"
    "<a href=\"" + std::string(300, 'z') + "\">long</a><link href=\"s.css\"><script src=\"j.js\"></script>"
    "</body></html>";

struct Lists {
  std::vector<QueueItem> queue, filtered;
};

Lists ListsOf(Task& task) { return {task.fileQueue->Snapshot(), task.filteredList->Snapshot()}; }

void ExpectSameItems(const std::vector<QueueItem>& a, const std::vector<QueueItem>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_STREQ(a[i].path, b[i].path) << i;
    EXPECT_STREQ(a[i].localPath, b[i].localPath) << i;
    EXPECT_STREQ(a[i].host, b[i].host) << i;
    EXPECT_EQ(a[i].flags, b[i].flags) << i;
    EXPECT_EQ(a[i].scheme, b[i].scheme) << i;
    EXPECT_EQ(a[i].port, b[i].port) << i;
  }
}

void Prepare(Task& task, const std::string& store, int32_t filterFlags) {
  task.EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.topUrl, kTop);
    CopyField(s.storeFolder, store);
    s.filterFlags = filterFlags;
  });
  task.downloadedList->Add("/dir/known.htm", (store + "known.htm").c_str(), "h", 0, 0);
}

// The thread's scan with the receiver's list steps leaves the same lists in
// the same order and the same page on disk as the receiver's own scan.
TEST(StoredPageScan, ListsAndPageAsTheReceiversScan) {
  const struct {
    const char* what;
    int32_t filterFlags;
    uint32_t itemFlags;
  } cases[] = {
      {"defaults", kFilterRangePictures, 0},
      {"all files and pictures", kFilterAllFiles | kFilterAllPictures, 0},
      {"forced page", kFilterRangePictures, kItemForced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageFolder byReceiver, byThread;
    Task window, thread;
    Prepare(window, byReceiver.path(), c.filterFlags);
    Prepare(thread, byThread.path(), c.filterFlags);
    const std::string windowPage = byReceiver.Write("a.htm", kPage);
    const std::string threadPage = byThread.Write("a.htm", kPage);

    const TaskSettings& s = window.settings();
    ASSERT_EQ(ScanPage(s.topUrl, s.storeFolder, "/dir/a.htm", windowPage, &window, (c.itemFlags & kItemForced) != 0),
              ScanResult::Ok);

    FetchRecord rec;
    CopyField(rec.path, "/dir/a.htm");
    CopyField(rec.localPath, threadPage);
    rec.contentClass = kContentPage;
    rec.itemFlags = c.itemFlags;
    ASSERT_TRUE(ScansPage(WM_TASK_STORED, rec));
    rec.task = &thread;
    const auto scanned = ScanStoredPage(thread.settings(), rec);
    ASSERT_TRUE(scanned);
    // Nothing is listed before the receiver takes the list steps.
    EXPECT_EQ(thread.fileQueue->Count(), 0);
    EXPECT_EQ(thread.filteredList->Count(), 0);
    ListScannedLinks(*scanned, &thread);

    const Lists a = ListsOf(window), b = ListsOf(thread);
    EXPECT_GT(a.queue.size(), 3u);
    EXPECT_GT(a.filtered.size(), 1u);
    // The two stores differ only by their folder.
    auto local = [](std::vector<QueueItem> items, const std::string& folder) {
      for (QueueItem& q : items)
        if (HasPrefixNoCase(q.localPath, folder)) CopyField(q.localPath, std::string(q.localPath).substr(folder.size()));
      return items;
    };
    ExpectSameItems(local(a.queue, byReceiver.path()), local(b.queue, byThread.path()));
    ExpectSameItems(local(a.filtered, byReceiver.path()), local(b.filtered, byThread.path()));
    EXPECT_EQ(PageFolder::Read(threadPage), PageFolder::Read(windowPage));
    EXPECT_NE(PageFolder::Read(threadPage), kPage);
  }
}

// A page of an earlier run, its links rewritten already, is not written
// again: its date stays, and its links are still listed.
TEST(StoredPageScan, APageThatNeedsNoChangeKeepsItsFileAndDate) {
  PageFolder dir;
  Task task;
  Prepare(task, dir.path(), kFilterRangePictures);
  const std::string file = dir.Write("a.htm", kPage);
  FetchRecord rec;
  CopyField(rec.path, "/dir/a.htm");
  CopyField(rec.localPath, file);
  rec.task = &task;
  ASSERT_TRUE(ScanStoredPage(task.settings(), rec));
  const std::string rewritten = PageFolder::Read(file);
  ASSERT_NE(rewritten, kPage);

  const SYSTEMTIME earlier{2001, 2, 0, 3, 4, 5, 6, 0};
  FILETIME dated;
  ASSERT_TRUE(SystemTimeToFileTime(earlier, &dated));
  {
    LocalFile f;
    ASSERT_TRUE(f.OpenForWriting(file.c_str()));
    ASSERT_TRUE(f.SetLastWriteTime(dated));
  }
  const auto again = ScanStoredPage(task.settings(), rec);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->links.empty());
  EXPECT_EQ(PageFolder::Read(file), rewritten);
  LocalFile f;
  FILETIME now;
  ASSERT_TRUE(f.OpenForReading(file.c_str()));
  ASSERT_TRUE(f.LastWriteTime(&now));
  EXPECT_EQ(FileTimeToU64(now), FileTimeToU64(dated));
}

TEST(StoredPageScan, WhichReportsScanTheirPage) {
  const struct {
    uint32_t message;
    uint32_t contentClass;
    uint32_t itemFlags;
    const char* localPath;
    bool scans;
  } cases[] = {
      {WM_TASK_STORED, kContentPage, 0, "a.dat", true},           // stored as a page: by its kind
      {WM_TASK_STORED, kContentPage, kItemNoScan, "a.htm", false},
      {WM_TASK_STORED, kContentImage, 0, "a.htm", false},
      {WM_TASK_UNCHANGED, kContentUnknown, 0, "a.htm", true},     // otherwise: by its name
      {WM_TASK_UNCHANGED, kContentPage, 0, "api", true},
      {WM_TASK_UNCHANGED, kContentImage, 0, "a.gif", false},
      {WM_TASK_FILTERED, kContentUnknown, 0, "a.html", true},
      {WM_TASK_FILTERED, kContentPage, 0, "a.css", false},
      {WM_TASK_PROGRESS, kContentPage, 0, "a.htm", false},
  };
  for (const auto& c : cases) {
    FetchRecord rec;
    rec.contentClass = c.contentClass;
    rec.itemFlags = c.itemFlags;
    CopyField(rec.localPath, c.localPath);
    EXPECT_EQ(ScansPage(c.message, rec), c.scans) << c.message << " " << c.localPath;
  }
}

// A page that cannot be read has no links: the receiver lists nothing and
// does not read it again.
TEST(StoredPageScan, AnUnreadablePageGivesNoLinks) {
  PageFolder dir;
  Task task;
  Prepare(task, dir.path(), kFilterRangePictures);
  FetchRecord rec;
  CopyField(rec.path, "/dir/gone.htm");
  CopyField(rec.localPath, dir.path() + "gone.htm");
  rec.task = &task;
  const auto scanned = ScanStoredPage(task.settings(), rec);
  ASSERT_TRUE(scanned);
  EXPECT_TRUE(scanned->links.empty());
}

}  // namespace
}  // namespace ov
