#include "engine/stored_page_scan.h"

#include <new>

#include "engine/link_rules.h"
#include "engine/page_scanner.h"
#include "engine/report.h"

namespace ov {

namespace {

// A scanner that judges and rewrites links without listing them.
class JudgingScanner final : public PageScanner {
 public:
  JudgingScanner(const TaskWorker& task, const TaskSettings& settings, ScannedPage* out)
      : PageScanner(settings.topUrl, settings.storeFolder, out->forced), task_(task), settings_(settings), out_(out) {}

  void OnLink(Task*, PageChunk* tag, TagAttribute* attribute) noexcept override {
    LinkVerdict verdict;
    if (!JudgePageLink(context(), task_, settings_, tag, attribute, &verdict)) return;
    try {
      out_->links.push_back(std::move(verdict));
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
  }
  bool failed() const { return failed_; }

 private:
  const TaskWorker& task_;
  const TaskSettings& settings_;
  ScannedPage* const out_;
  bool failed_ = false;
};

bool AnyRewritten(PageScanner& scanner) {
  for (const PageChunk* c = scanner.chunks()->next; c; c = c->next)
    if (c->rewritten) return true;
  return false;
}

}  // namespace

bool ScansPage(uint32_t message, const FetchRecord& record) {
  switch (message) {
    case WM_TASK_STORED:
      return record.contentClass == kContentPage && !(record.itemFlags & kItemNoScan);
    case WM_TASK_UNCHANGED:
      // Read again for its links, so the run reaches everything below it:
      // a page by its content or by its name.
      return record.contentClass == kContentPage || IsPageName(record.localPath);
    case WM_TASK_FILTERED:
      return IsPageName(record.localPath);
    default:
      return false;
  }
}

const char* PageUrlOf(const FetchRecord& record) {
  return record.fetched && record.finalUrl[0] ? record.finalUrl : record.path;
}

std::shared_ptr<const ScannedPage> ScanStoredPage(const TaskSettings& settings, const FetchRecord& record) noexcept {
  if (!record.task) return nullptr;
  try {
    auto page = std::make_shared<ScannedPage>();
    page->forced = (record.itemFlags & kItemForced) != 0;
    JudgingScanner scanner(*record.task, settings, page.get());
    if (scanner.Parse(PageUrlOf(record), record.localPath) != ScanResult::Ok) return page;
    scanner.WalkLinks(nullptr);
    if (scanner.failed()) return nullptr;
    // A page whose links all point where they should already (a page of an
    // earlier run found unchanged) is left as it is, date included.
    if (AnyRewritten(scanner)) (void)scanner.WriteBack();
    return page;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ListScannedLinks(const ScannedPage& page, Task* task) noexcept {
  for (const LinkVerdict& link : page.links) (void)ListLink(link, task, page.forced);
}

}  // namespace ov
