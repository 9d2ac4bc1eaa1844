#include "engine/stored_page_scan.h"

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text_helpers.h"
#include "engine/browser_name.h"
#include "engine/http_exchange.h"
#include "engine/link_handler.h"
#include "engine/link_rules.h"
#include "engine/local_name.h"
#include "engine/page_file.h"
#include "engine/pending_page.h"
#include "engine/report.h"
#include "platform/files.h"

namespace ov {

// A scanner that judges, names and writes each link as the thread finds
// it, with the fixes of a snapshot and without a list, and keeps what it
// made of every link in page order.  Replay walks the page again with the
// texts the receiver settled.
class RecordingScanner final : public PageScanner {
  // The pages of a documentation site hold a link in about every 300
  // bytes; generated site pages one in every 100.
  static constexpr size_t kPageBytesPerLink = 256;
  static constexpr size_t kMostLinksReserved = 4096;

 public:
  // A link's text is made again from its verdict when it is needed: the
  // few links that have a fix, and a replay.
  struct Link {
    LinkVerdict verdict;
    bool ignored = false;  // Refused or accepted, but ignored after all
    bool fixed = false;    // written with a fix of the snapshot
    // The first link of the page with the same target and outcome: its own
    // index unless one came before.
    uint32_t first = 0;
    // The thread found its target in a list that keeps it for the whole
    // run (downloaded, or filtered for a Refused link): its list steps
    // would do nothing.
    bool known = false;
  };

  // `topUrl` and `storeFolder`: the task's, as `settings` has them (tools
  // and tests may give others).
  RecordingScanner(std::string_view topUrl, std::string_view storeFolder, const TaskSettings& settings,
                   std::string_view redirectedTop, std::shared_ptr<const LinkFixes::Map> fixes, bool forced,
                   PageSyntax syntax)
      : PageScanner(topUrl, storeFolder, forced, syntax),
        settings_(&settings),
        redirectedTop_(redirectedTop),
        fixes_(std::move(fixes)),
        browserNames_((settings.filterFlags & kFilterBrowserNames) != 0),
        syntax_(syntax),
        targets_(browserNames_),
        replayTargets_(browserNames_) {}

  bool OnLink(Task*, const LinkSpot& spot, std::string* replacement) noexcept override {
    try {
      std::optional<std::string> text;
      if (replaying_) {
        // The texts as the receiver's fixes make them now.
        if (next_ >= links_.size()) return false;
        const Link& link = links_[next_++];
        const bool rewrite =
            TextOf(link, receiverFixes_ ? receiverFixes_->Find(link.verdict.local()) : nullptr, &text);
        if (!spot.cut && spot.role != LinkRole::Base) {
          replayTargets_.AddLink(context().storeFolder, context().pageLocalPath,
                                 rewrite && text ? *text : spot.value);
        }
        if (!rewrite) return false;
      } else {
        Link& link = links_.emplace_back();
        link.verdict = ReadLink(context(), *settings_, redirectedTop_, spot);
        NoteFirstOfTarget(&link);
        const LinkFixes::Fix* fix = fixes_ ? LinkFixes::Find(*fixes_, link.verdict.local()) : nullptr;
        link.fixed = fix != nullptr;
        link.ignored = !TextOf(link, fix, &text) && link.verdict.outcome != LinkOutcome::Ignored;
        // Where the link leads as the page is written, for the run's last
        // mending (which reads neither a <base> nor a cut link).
        if (!spot.cut && spot.role != LinkRole::Base)
          targets_.AddLink(context().storeFolder, context().pageLocalPath, text ? *text : spot.value);
      }
      if (!text) return false;
      replacement->swap(*text);
      return true;
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return false;
    }
  }

  // Download thread: reads, walks and writes the page as ScanPage does;
  // a pending page is read where it is and committed with its links; a
  // page read already (`kept`) is taken as it is.  False when memory ran
  // out while the links were walked (nothing was written then).  A page
  // larger than `scanLimit` is left as it is.
  bool Scan(std::string_view pageUrl, std::string_view localPath, bool keptLinks, PendingPage* pending,
            std::string* kept, uint64_t scanLimit = ScanLimit()) {
    context().keptLinks = keptLinks;
    if (pending && pending->inMemory()) {
      result_ = ParseText(pageUrl, localPath, pending->TakeText());
    } else if (pending) {
      result_ = Parse(pageUrl, localPath, scanLimit, pending->sideName());
    } else if (kept) {
      result_ = ParseText(pageUrl, localPath, std::move(*kept));
    } else {
      result_ = Parse(pageUrl, localPath, scanLimit);
    }
    if (result_ == ScanResult::Ok) {
      if (!Walk()) {
        // The pending page is committed as fetched after all.
        if (pending && pending->inMemory()) pending->ReturnText(ReleasePage());
        return false;
      }
      // A page whose links all lead where they should already keeps its
      // file and date.
      if (Rewritten()) {
        if (pending) {
          // One piece: the side file is written over with plain writes, so
          // the page goes as one.
          wrote_ = pending->Commit(Text()) == PendingPage::Ending::Written;
        } else {
          wrote_ = WriteBack();
        }
        if (!wrote_) result_ = ScanResult::NotWritten;
      } else if (pending && pending->inMemory()) {
        // As fetched, from the scanner's copy.
        (void)pending->Commit(PageText());
      }
    }
    settings_ = nullptr;  // the thread's settings go on without this page
    redirectedTop_ = {};
    return true;
  }

  // Download thread: the walk of Scan over a page read, without writing
  // it.  False when memory ran out.
  bool Walk() {
    // Room for about as many links as pages hold for their size, so a
    // page of hundreds of links does not move them all a few times over.
    links_.reserve(std::min<size_t>(PageSize() / kPageBytesPerLink + 8, kMostLinksReserved));
    WalkLinks(nullptr);
    firstOfTarget_ = {};
    return !failed_;
  }

  // The page as read in memory, walked and not written (a tool's scan).
  ScanResult WalkText(std::string_view pageUrl, std::string_view localPath, bool keptLinks, std::string page) {
    context().keptLinks = keptLinks;
    result_ = ParseText(pageUrl, localPath, std::move(page));
    if (result_ == ScanResult::Ok && !Walk()) result_ = ScanResult::OutOfMemory;
    return result_;
  }

  ScanResult result() const { return result_; }

  // Download thread, after Scan: notes the links whose target is in a list
  // of `task` that nothing takes it from until the run ends, so the
  // receiver need not look for it under its lock.  The queue is not
  // looked at: its items leave it.
  void NoteKnownTargets(TaskWorker* task) {
    if (context().forced || !task || !task->downloadedList || !task->filteredList) return;
    for (size_t i = 0; i < links_.size(); ++i) {
      Link& link = links_[i];
      if (link.first != i || !link.verdict.target) continue;
      switch (link.verdict.outcome) {
        case LinkOutcome::Refused:
          link.known = task->filteredList->ContainsPath(link.verdict.hostAndPath());
          break;
        case LinkOutcome::Queued:
          link.known = task->downloadedList->ContainsPath(link.verdict.path());
          break;
        default:
          break;
      }
    }
  }

  // Receiver: see ListStoredLinks.
  void List(Task* task) {
    // A page that was not read gave no links.
    if (result_ != ScanResult::Ok && result_ != ScanResult::NotWritten) return;
    const LinkFixes& fixes = task->linkFixes;
    bool changed = false;
    for (size_t i = 0; i < links_.size(); ++i) {
      Link& link = links_[i];
      const LinkOutcome outcome = link.verdict.outcome;
      if (outcome == LinkOutcome::Ignored || outcome == LinkOutcome::Based) continue;
      // The fixes may have changed since the thread's snapshot.
      const LinkFixes::Fix* fix = fixes.Find(link.verdict.local());
      if (fix || link.fixed) {
        std::optional<std::string> now, then;
        const bool ignored = !LinkText(link.verdict, context(), browserNames_, fix, &now);
        if (!link.ignored)
          (void)LinkText(link.verdict, context(), browserNames_,
                         link.fixed ? LinkFixes::Find(*fixes_, link.verdict.local()) : nullptr, &then);
        if (ignored != link.ignored || now != then) changed = true;
        link.ignored = ignored;
      }
      if (!link.ignored && !ListStepsDoNothing(link, i)) (void)ListLink(link.verdict, task, context().forced);
    }
    if (result_ != ScanResult::Ok) return;
    if (changed) {
      replaying_ = true;
      receiverFixes_ = &fixes;
      next_ = 0;
      WalkLinks(nullptr);
      replaying_ = false;
      receiverFixes_ = nullptr;
      if (failed_) return;  // out of memory: the page stays as the thread wrote it
      // Written again when it differs from the file, also back to the
      // bytes it had when the thread's rewrites are all undone.
      if ((Rewritten() || wrote_) && !WriteBack()) return;
    }
    // Links it holds may have to be mended when the run renames a file:
    // where they lead as written, here again or by the thread.
    task->linkFixes.PageWritten(context().pageLocalPath, syntax_, std::move(changed ? replayTargets_ : targets_),
                                PageSize());
  }

 private:
  // Links of a page repeat their targets (menus, "#name" links); the
  // verdicts of one target share it.  Noted as the thread reads the page,
  // so the receiver lists each target of a page once.
  void NoteFirstOfTarget(Link* link) {
    const uint32_t index = static_cast<uint32_t>(links_.size() - 1);
    link->first = index;
    if (!link->verdict.target) return;
    const auto [at, added] = firstOfTarget_.try_emplace(link->verdict.target.get(), index);
    if (!added && links_[at->second].verdict.outcome == link->verdict.outcome) link->first = at->second;
  }

  // Whether an earlier link of the page took the list steps of this one's
  // target: a second ListLink of it finds it filtered, queued or known and
  // does nothing.  A forced page queues every link it holds, so it lists
  // each of them.
  bool ListedBefore(const Link& link, size_t index) const {
    return !context().forced && link.first != index && !links_[link.first].ignored;
  }
  bool ListStepsDoNothing(const Link& link, size_t index) const {
    return link.known || ListedBefore(link, index);
  }

  // The text of a link that is not ignored, with `fix` for a Refused or
  // accepted one; false when the link stays as it is.
  bool TextOf(const Link& link, const LinkFixes::Fix* fix, std::optional<std::string>* text) const {
    switch (link.verdict.outcome) {
      case LinkOutcome::Ignored:
        return false;
      case LinkOutcome::Based:
        *text = link.verdict.rewrite;
        return true;
      default:
        if (link.ignored) return false;
        return LinkText(link.verdict, context(), browserNames_, fix, text);
    }
  }

  const TaskSettings* settings_;
  std::string redirectedTop_;
  std::shared_ptr<const LinkFixes::Map> fixes_;  // the thread's snapshot
  const LinkFixes* receiverFixes_ = nullptr;     // while replaying
  const bool browserNames_;
  const PageSyntax syntax_;
  LinkFixes::Targets targets_;  // of the page as written
  LinkFixes::Targets replayTargets_;  // of the page as the receiver wrote it again
  std::vector<Link> links_;
  std::unordered_map<const LinkTarget*, uint32_t> firstOfTarget_;  // while the thread reads
  ScanResult result_ = ScanResult::NotOpened;
  bool wrote_ = false;
  bool failed_ = false;
  bool replaying_ = false;
  size_t next_ = 0;
};

StoredFileWork::StoredFileWork() = default;
StoredFileWork::~StoredFileWork() = default;

namespace {

// A stylesheet by its answer, or (found unchanged) by its name.
bool IsStylesheet(const FetchRecord& rec) {
  std::string extension;
  if (KindOfContentType(rec.contentType, &extension) == NameKind::Stylesheet) return true;
  const std::string_view name = rec.localPath;
  return name.size() >= 4 && EqualsNoCase(name.substr(name.size() - 4), ".css");
}

}  // namespace

bool ScansStoredFile(uint32_t message, const FetchRecord& rec, PageSyntax* syntax) {
  *syntax = PageSyntax::Html;
  switch (message) {
    case WM_TASK_FILTERED:
      return IsPageName(rec.localPath);
    case WM_TASK_STORED:
      if (rec.itemFlags & kItemNoScan) return false;
      if (rec.contentClass == kContentPage) return true;
      break;
    case WM_TASK_UNCHANGED:
      // An unchanged page is read again for its links, so the run reaches
      // everything below it: a page by its content or by its name.
      if (rec.contentClass == kContentPage || IsPageName(rec.localPath)) return true;
      break;
    default:
      return false;
  }
  if (!IsStylesheet(rec)) return false;
  *syntax = PageSyntax::Css;
  return true;
}

namespace {

// The name that the answer to `rec` calls for, when it proves the stored
// file's name wrong and the name may change; empty otherwise.
std::string NameToFitAnswer(const TaskSettings& settings, const FetchRecord& rec) {
  if (!(settings.filterFlags & kFilterBrowserNames)) return {};
  std::string extension;
  const NameKind kind = KindOfContentType(rec.contentType, &extension);
  // A ".htm" that the name got as a page's goes when the answer says it is
  // something else; an answer without a Content-Type says nothing.
  std::string bare;
  if (kind != NameKind::Page && rec.contentType[0]) bare = WithoutAddedPageExtension(rec.localPath, rec.path);
  const std::string_view name = bare.empty() ? std::string_view(rec.localPath) : std::string_view(bare);
  if (bare.empty() && (kind == NameKind::Unknown || NameFitsKind(name, kind))) return {};
  if (!AnswerMayRename(rec.localPath)) return {};
  // The answer says otherwise than the name that its links were given.
  std::string mended = BrowserReadyName(name, kind, extension);
  if (mended.size() > kMaxLocalName) return {};
  return mended;
}

// The stored file of `rec` takes the name `mended` (NameToFitAnswer).
bool RenameTo(const FetchRecord& rec, std::string mended, std::string* renamedTo) {
  if (mended.empty() || !ReplaceLocalFile(rec.localPath, mended.c_str())) return false;
  *renamedTo = std::move(mended);
  return true;
}

}  // namespace

bool RenameToFitAnswer(const TaskSettings& settings, const FetchRecord& rec, std::string* renamedTo) {
  return RenameTo(rec, NameToFitAnswer(settings, rec), renamedTo);
}

std::shared_ptr<StoredFileWork> PrepareStoredFile(uint32_t message, const TaskSettings& settings,
                                                  std::string_view redirectedTop,
                                                  std::shared_ptr<const LinkFixes::Map> fixes,
                                                  const FetchRecord& rec, PendingPage* page,
                                                  std::string* kept) noexcept {
  std::shared_ptr<StoredFileWork> work;
  if (page && !page->waiting()) page = nullptr;
  try {
    work = std::make_shared<StoredFileWork>();
    // The file is named as it will be scanned and listed.  A pending page
    // to be renamed takes its local name first, as a page at its name
    // would have it.
    auto named = std::make_unique<FetchRecord>(rec);
    if (message == WM_TASK_STORED) {
      std::string mended = NameToFitAnswer(settings, rec);
      if (page && !mended.empty()) {
        if (!page->CommitAsFetched()) return work;
        page = nullptr;
      }
      if (RenameTo(rec, std::move(mended), &work->renamedTo)) CopyField(named->localPath, work->renamedTo);
    }
    PageSyntax syntax;
    if (ScansStoredFile(message, *named, &syntax)) {
      // A page fetched in this run has the links its server wrote: read
      // against the URL it came from, as a browser reads it (a redirect's
      // target).  A page kept from an earlier run has links rewritten to
      // the place of its local file, which its own path names.
      const std::string pageUrl =
          named->fetched && named->finalUrl[0] ? std::string(named->finalUrl) : RecordUrl(*named);
      auto scan = std::make_unique<RecordingScanner>(settings.topUrl, settings.storeFolder, settings, redirectedTop,
                                                     std::move(fixes), (named->itemFlags & kItemForced) != 0, syntax);
      // A page read already is the file at its name only when that stays.
      std::string* read = work->renamedTo.empty() ? kept : nullptr;
      if (scan->Scan(pageUrl, named->localPath, !named->fetched, page, read)) {
        scan->NoteKnownTargets(rec.task);
        work->scan = std::move(scan);
      }
    }
  } catch (const std::bad_alloc&) {
    // A file renamed already is told with what there is; the receiver
    // scans the page itself.
    if (work) work->scan.reset();
  }
  // A pending page that was not written (not scanned, not rewritten, or
  // out of memory) is committed as fetched.
  if (page && page->waiting()) (void)page->CommitAsFetched();
  return work;
}

bool ListStoredLinks(StoredFileWork* work, Task* task) noexcept {
  if (!work || !work->scan || work->listed) return false;
  work->listed = true;
  try {
    work->scan->List(task);
  } catch (const std::bad_alloc&) {
    // Out of memory: the links not listed yet are lost to this run.
  }
  return true;
}

namespace {

// The scanner of a run's scan on one thread.
std::unique_ptr<RecordingScanner> ScannerFor(std::string_view topUrl, std::string_view storeFolder, Task* task,
                                             bool forced, PageSyntax syntax) {
  return std::make_unique<RecordingScanner>(topUrl, storeFolder, task->settings(), task->RedirectedTop(),
                                            task->linkFixes.Snapshot(), forced, syntax);
}

}  // namespace

ScanResult ScanPage(std::string_view topUrl, std::string_view storeFolder, std::string_view pagePath,
                    std::string_view pageLocalPath, Task* task, bool forced, uint64_t scanLimit, PageSyntax syntax,
                    bool keptLinks) noexcept {
  try {
    const std::unique_ptr<RecordingScanner> scan = ScannerFor(topUrl, storeFolder, task, forced, syntax);
    if (!scan->Scan(pagePath, pageLocalPath, keptLinks, nullptr, nullptr, scanLimit)) return ScanResult::OutOfMemory;
    scan->NoteKnownTargets(task);
    scan->List(task);
    return scan->result();
  } catch (const std::bad_alloc&) {
    return ScanResult::OutOfMemory;
  }
}

RunPageScan::RunPageScan(Task* task, std::string_view topUrl, std::string_view storeFolder, bool forced,
                         PageSyntax syntax)
    : task_(task), topUrl_(topUrl), storeFolder_(storeFolder), forced_(forced), syntax_(syntax) {}

RunPageScan::~RunPageScan() = default;

ScanResult RunPageScan::ScanText(std::string_view pagePath, std::string_view pageLocalPath, std::string page,
                                 bool keptLinks) {
  scan_ = ScannerFor(topUrl_, storeFolder_, task_, forced_, syntax_);
  const ScanResult read = scan_->WalkText(pagePath, pageLocalPath, keptLinks, std::move(page));
  if (read != ScanResult::Ok) return read;
  scan_->NoteKnownTargets(task_);
  scan_->List(task_);
  return ScanResult::Ok;
}

std::string RunPageScan::Text() const {
  return scan_ ? scan_->Text() : std::string();
}

bool RunPageScan::Rewritten() const {
  return scan_ && scan_->Rewritten();
}

}  // namespace ov
