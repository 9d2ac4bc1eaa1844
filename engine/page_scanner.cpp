#include "engine/page_scanner.h"

#include <atomic>
#include <new>
#include <optional>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/css_links.h"
#include "engine/html_links.h"
#include "engine/link_handler.h"
#include "engine/local_name.h"
#include "engine/page_file.h"
#include "engine/url_combine.h"

namespace ov {

namespace {

std::atomic<uint64_t> programScanLimit{kDefaultScanLimit};

}  // namespace

uint64_t ScanLimit() {
  return programScanLimit.load(std::memory_order_relaxed);
}
void SetScanLimit(uint64_t bytes) {
  programScanLimit.store(bytes, std::memory_order_relaxed);
}

PageScanner::PageScanner(std::string_view topUrl, std::string_view storeFolder, bool forced, PageSyntax syntax)
    : syntax_(syntax) {
  context_.topUrl = std::string(topUrl);
  UrlParts top;
  if (CrackUrl(topUrl, &top)) context_.topHost = top.host;
  context_.storeFolder = WithTrailingSeparator(storeFolder);
  context_.forced = forced;
}

PageScanner::~PageScanner() = default;

bool PageScanner::OnLink(Task* task, const LinkSpot& spot, std::string* replacement) noexcept {
  std::optional<std::string> rewrite;
  (void)ov::OnLink(context_, task, spot, &rewrite);
  if (!rewrite) return false;
  replacement->swap(*rewrite);
  return true;
}

void PageScanner::Clear() {
  edits_.clear();
  page_.clear();
  read_ = false;
}

ScanResult PageScanner::Parse(std::string_view pagePath, std::string_view pageLocalPath, uint64_t scanLimit,
                              std::string_view readFrom) {
  Clear();
  std::string page;
  switch (ReadPageFile(std::string(readFrom.empty() ? pageLocalPath : readFrom), scanLimit, &page)) {
    case PageFileResult::Ok:
      break;
    case PageFileResult::NotOpened:
      return ScanResult::NotOpened;
    case PageFileResult::TooLarge:
      return ScanResult::TooLarge;
    case PageFileResult::OutOfMemory:
      return ScanResult::OutOfMemory;
  }
  return ParseText(pagePath, pageLocalPath, std::move(page));
}

ScanResult PageScanner::ParseText(std::string_view pagePath, std::string_view pageLocalPath,
                                  std::string page) {
  Clear();
  context_.pageLocalPath = std::string(pageLocalPath);
  if (!CombineUrl(context_.topUrl, pagePath, &context_.pageUrl)) context_.pageUrl.clear();
  context_.baseSet = false;
  page_ = std::move(page);
  read_ = true;
  return ScanResult::Ok;
}

std::string PageScanner::ReleasePage() {
  std::string page = std::move(page_);
  Clear();
  return page;
}

void PageScanner::WalkLinks(Task* task) {
  // The finders talk to a LinkSink; this one passes each link on to the
  // scanner's (replaceable) handler.
  class Handler : public LinkSink {
   public:
    Handler(PageScanner* scanner, Task* task) : scanner_(scanner), task_(task) {}
    bool OnLink(const LinkSpot& spot, std::string* replacement) override {
      return scanner_->OnLink(task_, spot, replacement);
    }

   private:
    PageScanner* scanner_;
    Task* task_;
  } handler(this, task);
  edits_.clear();
  if (syntax_ == PageSyntax::Css) {
    FindCssLinks(page_, 0, handler, &edits_);
  } else {
    FindHtmlLinks(page_, handler, &edits_);
  }
  // What the link handler kept of this walk's links serves no later step;
  // a scanner may wait a while for its list steps.
  context_.memo.reset();
}

std::string PageScanner::Text() const {
  return edits_.Apply(page_);
}

bool PageScanner::WriteBack(std::string_view path) {
  if (!read_) return false;
  try {
    // The pieces go out gathered (WritePageFile): no copy of the page.
    return WritePageFile(path.empty() ? context_.pageLocalPath : std::string(path), edits_.Pieces(page_));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace ov
