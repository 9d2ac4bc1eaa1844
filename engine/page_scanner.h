// The page scanner: reads a stored page (HTML, or a stylesheet), hands every
// link in it to the link handler, which may give it a new text (the
// relative path of the local copy), and writes the page back with the
// links rewritten in their own places.
//
//   PageScanner scanner(topUrl, storeFolder, forced);
//   if (scanner.Parse(pagePath, pageLocalPath) == ScanResult::Ok) {
//     scanner.WalkLinks(task);
//     scanner.WriteBack();
//   }
//
// A run scans its pages through the recording scanner of
// stored_page_scan.h, which walks a page on its download thread and takes
// the list steps of its links on the receiver (ScanPage there does both on
// one thread); the link handler by default, OnLink below, takes the same
// steps link by link.
//
// Where the links are is the business of the syntax finders: html_links.h
// (tags and attributes, with srcset_links, refresh_links and css_links for
// what attributes and <style> blocks hold) and css_links.h for stylesheets.
// Every byte read is written back, except the links that were rewritten.
//
// Thread: a scanner lives for one page, on one thread.  WalkLinks with a
// task lists the links, so it runs on the receiver of the task's reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/link_spot.h"
#include "engine/task.h"
#include "engine/text_edits.h"

namespace ov {

// The scan limit: a page larger than this many bytes is stored but never
// read whole, neither by the scanner nor by the page word filters.  A
// program-wide setting, 64 MB unless changed; any thread may read it.
constexpr uint64_t kDefaultScanLimit = 64ull << 20;
uint64_t ScanLimit();
void SetScanLimit(uint64_t bytes);

enum class ScanResult {
  Ok,           // the page was read (and, by a scan of the run, written back)
  NotOpened,    // the page file could not be read: nothing was done
  TooLarge,     // the page is larger than the scan limit: left unscanned
  OutOfMemory,  // no room while reading or splitting: nothing written
  NotWritten,   // the links were handled but the page could not be written
};

// What the link handler made of a page's links so far (link_handler.cpp).
struct LinkMemo;
struct LinkMemoDelete {
  void operator()(LinkMemo* memo) const noexcept;
};

// What the link handler knows about the page being scanned.
struct PageContext {
  std::string topUrl;         // the task's top URL
  std::string topHost;        // host of topUrl
  std::string storeFolder;    // the mirror folder, ending in the separator
  std::string pageLocalPath;  // local file of the page
  std::string pageUrl;        // absolute URL of the page: its path combined with topUrl, or its <base href>
  bool baseSet = false;       // a <base href> has set pageUrl
  bool forced = false;        // the page was fetched as ItemForced: accepted links are queued again
  bool keptLinks = false;     // kept from an earlier run: its relative links are the ones that run wrote
  std::unique_ptr<LinkMemo, LinkMemoDelete> memo;  // the link handler's own
};

class PageScanner {
 public:
  PageScanner(std::string_view topUrl, std::string_view storeFolder, bool forced,
              PageSyntax syntax = PageSyntax::Html);
  virtual ~PageScanner();
  PageScanner(const PageScanner&) = delete;
  PageScanner& operator=(const PageScanner&) = delete;

  // The link handler, called for every link in page order: the task's link
  // rules (link_handler.cpp).  Returns true with the new link text,
  // unescaped, to have the link rewritten.  Tests and tools may replace it.
  virtual bool OnLink(Task* task, const LinkSpot& spot, std::string* replacement) noexcept;

  // Computes pageUrl and reads the page file whole (unless it is larger
  // than `scanLimit`): the file at `readFrom` when given (a page not yet
  // under its local name), else the one at pageLocalPath.
  ScanResult Parse(std::string_view pagePath, std::string_view pageLocalPath,
                   uint64_t scanLimit = ScanLimit(), std::string_view readFrom = {});
  // The same for a page already in memory.
  ScanResult ParseText(std::string_view pagePath, std::string_view pageLocalPath, std::string page);
  // Calls OnLink for every link of the page, in page order, and keeps the
  // rewrites it asks for.
  void WalkLinks(Task* task);
  // Writes the page with its rewritten links to `path` (the page's local
  // file when empty), replacing the file.  False when no page was read or
  // the file cannot be written.
  bool WriteBack(std::string_view path = {});
  // The page as WriteBack writes it.
  std::string Text() const;
  // Whether WalkLinks rewrote any link.
  bool Rewritten() const { return !edits_.empty(); }
  // Bytes of the page read (0 before a page is read).
  size_t PageSize() const { return page_.size(); }
  // The page as read.
  std::string_view PageText() const { return page_; }
  // Gives the page as read away; nothing is read any more.
  std::string ReleasePage();

  PageContext& context() { return context_; }
  const PageContext& context() const { return context_; }

 private:
  void Clear();

  PageContext context_;
  PageSyntax syntax_;
  bool read_ = false;        // a page was read
  std::string page_;         // the page as read
  TextEdits edits_;          // the rewritten links
};

}  // namespace ov
