// The work on a stored file that its download thread does before the
// item's last report, so that the threads of a task read their pages at
// once instead of one after another on the receiver.
//
//   // download thread, before WM_TASK_STORED / _UNCHANGED / _FILTERED:
//   rec.storedWork = PrepareStoredFile(message, settings, task->RedirectedTop(),
//                                      task->linkFixes.Snapshot(), rec);
//   // receiver, while it handles that report, where it used to scan:
//   ListStoredLinks(rec.storedWork.get(), task);
//
// The thread gives a stored file the name its answer calls for (browser-
// ready names), reads the page for its links, judges and names each one,
// writes it as the fixes of a snapshot say, and writes the page back: none
// of that touches anything the threads share.  What is left to the receiver are the steps that do, in
// the order they always had: the name change joins the task's link fixes,
// each link meets the fixes the run holds at that moment and takes its list
// steps (filtered list, queue) in page order, and the page is noted for the
// run's last mending.  A link that a fix leads elsewhere than the thread
// wrote is written again then, so the page comes out as a scan on the
// receiver would have left it.
//
// The record that carries the work is the item's last report, and freeing
// it ends the item's flight in the queue (report.h): a run cannot end
// between the scan and the list steps of its links.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/fetch_record.h"
#include "engine/link_spot.h"
#include "engine/page_scanner.h"
#include "engine/task.h"
#include "tasks/task_settings.h"

namespace ov {

class PendingPage;
class RecordingScanner;

struct StoredFileWork {
  StoredFileWork();
  ~StoredFileWork();
  StoredFileWork(const StoredFileWork&) = delete;
  StoredFileWork& operator=(const StoredFileWork&) = delete;

  // The file's new local path when it was renamed to fit its answer; empty
  // when it keeps the name it was fetched under.
  std::string renamedTo;
  // The page as the thread scanned it; null when the report scans nothing,
  // or the thread could not (the receiver then scans it itself).
  std::unique_ptr<RecordingScanner> scan;
  // The receiver has taken the list steps of `scan`.  The scan itself is
  // freed with this object, most often by the thread once its report was
  // handled: not in the receiver's serial step.
  bool listed = false;
};

// Whether the item's last report `message` scans the file of `rec` (whose
// localPath is the file's name after any renaming), and in which syntax: a
// stored page or stylesheet unless the item says not to scan, an unchanged
// one by its content or its name, a filtered one by its page name.
bool ScansStoredFile(uint32_t message, const FetchRecord& rec, PageSyntax* syntax);

// With browser-ready names: renames the stored file of `rec` when its
// answer proves the name wrong, and gives the new local path in *renamedTo.
// False (nothing renamed) when the name fits or cannot change.
bool RenameToFitAnswer(const TaskSettings& settings, const FetchRecord& rec, std::string* renamedTo);

// Download thread, just before the item's last report: renames a stored
// file (RenameToFitAnswer) and scans the page the report scans, by
// `settings`, `redirectedTop` (the task's RedirectedTop()) and `fixes` (a
// snapshot of the task's link fixes; null for none).  Null only when
// memory ran out before anything was done.  With `page` waiting, the page
// of `rec` is still there: it is read from there and is committed, with its
// links written, before this returns (as fetched when it is not scanned or
// cannot be written; page->lost() when it cannot take the name).
// With `kept`, the text of the file at rec.localPath was read already (a
// kept page, read as its date was looked at): it is scanned from there.
std::shared_ptr<StoredFileWork> PrepareStoredFile(uint32_t message, const TaskSettings& settings,
                                                  std::string_view redirectedTop,
                                                  std::shared_ptr<const LinkFixes::Map> fixes,
                                                  const FetchRecord& rec, PendingPage* page = nullptr,
                                                  std::string* kept = nullptr) noexcept;

// Receiver: the list steps of the links the thread found, as described
// above, and the note of the page in task->linkFixes.  False when the
// thread scanned nothing (no scan, or it could not): the receiver scans
// the page itself (ScanPage) if the report calls for it.
bool ListStoredLinks(StoredFileWork* work, Task* task) noexcept;

// The same scan of a page on one thread: the download thread's part and
// at once the receiver's, by task's settings, its RedirectedTop() and its
// link fixes, with `topUrl` and `storeFolder` (the task's).  The receiver
// scans so a page that its thread could not scan; tools and tests scan
// through it as a run does.  `pagePath` is the page's URL, or its URL path
// with its query, `forced` the page item's ItemForced bit; a page larger
// than scanLimit is left as it is.  `keptLinks`: the page was kept from an
// earlier run, so its relative links are the local links that run wrote.
// The page is written back when a link was rewritten.
ScanResult ScanPage(std::string_view topUrl, std::string_view storeFolder, std::string_view pagePath,
                    std::string_view pageLocalPath, Task* task, bool forced,
                    uint64_t scanLimit = ScanLimit(), PageSyntax syntax = PageSyntax::Html,
                    bool keptLinks = false) noexcept;

// ScanPage for a page in memory, which is not written: Text() is the page
// as it would be.  One object per page, as a run has it; the task must
// outlive it.
//
//   RunPageScan scan(&task, "http://h/dir/", store, false);
//   scan.ScanText("/dir/a.htm", store + "a.htm", page);
//   std::string written = scan.Text();  // links rewritten, new ones queued
class RunPageScan {
 public:
  RunPageScan(Task* task, std::string_view topUrl, std::string_view storeFolder, bool forced,
              PageSyntax syntax = PageSyntax::Html);
  ~RunPageScan();
  RunPageScan(const RunPageScan&) = delete;
  RunPageScan& operator=(const RunPageScan&) = delete;

  // Reads the links of `page` and takes their list steps; OutOfMemory when
  // memory ran out before they were listed.
  ScanResult ScanText(std::string_view pagePath, std::string_view pageLocalPath, std::string page,
                      bool keptLinks = false);
  // The page as it would be written.
  std::string Text() const;
  // Whether any link was rewritten.
  bool Rewritten() const;

 private:
  Task* task_;
  std::string topUrl_, storeFolder_;
  bool forced_;
  PageSyntax syntax_;
  std::unique_ptr<RecordingScanner> scan_;
};

}  // namespace ov
