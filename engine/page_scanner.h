// The page scanner: reads a stored page, splits it into text and tag
// chunks, hands every link attribute of a fixed set of tags to the link
// handler (which may rewrite it to a local path), and writes the page back.
//
//   PageScanner scanner(topUrl, storeFolder, forced);
//   if (scanner.Parse(pagePath, pageLocalPath) == ScanResult::Ok) {
//     scanner.WalkLinks(task);
//     scanner.WriteBack();
//   }
//   // or all of it: ScanPage(topUrl, storeFolder, pagePath, pageLocalPath, task, forced)
//
// It is a small tolerant tokenizer, not an HTML parser.  It knows "<", ">",
// the comment opener "<!--" and closer "-->", attribute names and quoted or
// unquoted values, with these rules (blind spots included):
// - a tag runs from "<" to the first ">"; a comment from "<!--" to the first
//   "-->" searched from the "<", so "<!-->" is a whole comment; a "<" with
//   no end makes the rest of the page one text chunk;
// - a tag's name runs to the first space, CR, LF, tab, ">" or '"';
// - an attribute name runs to "=", '"', ">", "<" or the end, white space
//   included ("href =" is the name "href "); a value after "=" is quoted
//   (to the next '"' or ">") or unquoted (to the next space or ">"); without
//   "=" the value is empty and the name glues to the next one;
// - names are cut to 31 bytes and values to 255;
// - the link table below is matched ignoring ASCII case, and only the first
//   attribute of each name counts; end tags, comments and text are passed
//   over.
// Every byte read is written back, except link values that were replaced.
//
// Thread: the window thread, while it handles a report; a scanner lives for
// one page.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/task.h"

namespace ov {

// The scan limit: a page larger than this many bytes is stored but never
// read whole, neither by the scanner nor by the page word filters.  A
// program-wide setting, 64 MB unless changed; any thread may read it.
constexpr uint64_t kDefaultScanLimit = 64ull << 20;
uint64_t ScanLimit();
void SetScanLimit(uint64_t bytes);

enum class ScanResult {
  Ok,           // the page was read (and, by ScanPage, written back)
  NotOpened,    // the page file could not be read: nothing was done
  TooLarge,     // the page is larger than the scan limit: left unscanned
  OutOfMemory,  // no room while reading or splitting: nothing written
  NotWritten,   // the links were handled but the page could not be written
};

// One attribute of a tag.  The views point into the page as it was read.
struct TagAttribute {
  std::string_view name;   // at most 31 bytes
  std::string_view value;  // at most 255 bytes; the link handler cuts it at "#"
  bool valueCut = false;   // the value in the page is longer than 255 bytes
  TagAttribute* next = nullptr;
};

// One piece of the page, in page order.
struct PageChunk {
  PageChunk* next = nullptr;
  PageChunk* prev = nullptr;
  std::string_view tagName;                // "!--" for a comment, empty for text; at most 31 bytes
  TagAttribute* attributes = nullptr;      // first attribute of a tag chunk
  std::string_view text;                   // the bytes as in the page, or as rewritten
  std::unique_ptr<std::string> rewritten;  // holds `text` once ReplaceInTag changed it
};

// What the link handler knows about the page being scanned.
struct PageContext {
  std::string topUrl;         // the task's top URL
  std::string topHost;        // host of topUrl
  std::string storeFolder;    // the mirror folder, ending in the separator
  std::string pageLocalPath;  // local file of the page
  std::string pageUrl;        // absolute URL of the page: its path combined with topUrl
  bool forced = false;        // the page was fetched as ItemForced: accepted links are queued again
};

class PageScanner {
 public:
  PageScanner(std::string_view topUrl, std::string_view storeFolder, bool forced);
  virtual ~PageScanner();
  PageScanner(const PageScanner&) = delete;
  PageScanner& operator=(const PageScanner&) = delete;

  // The link handler, called for every link attribute in page order: the
  // task's link rules (link_handler.cpp).  Tests and tools may replace it.
  virtual void OnLink(Task* task, PageChunk* tag, TagAttribute* attribute) noexcept;

  // Computes pageUrl, reads the page file whole (unless it is larger than
  // `scanLimit`) and builds the chunk list.  Anything but Ok leaves the list
  // empty.
  ScanResult Parse(std::string_view pagePath, std::string_view pageLocalPath,
                   uint64_t scanLimit = ScanLimit());
  // The same for a page already in memory.
  ScanResult ParseText(std::string_view pagePath, std::string_view pageLocalPath, std::string page);
  // Calls OnLink for every link attribute of the chunk list, in page order.
  void WalkLinks(Task* task);
  // Writes every chunk's text in order to `path` (the page's local file when
  // empty), replacing the file.  False when no page was read or the file
  // cannot be written.
  bool WriteBack(std::string_view path = {});
  // The chunk texts in order, as WriteBack writes them.
  std::string Text() const;

  const PageContext& context() const { return context_; }
  // The empty head chunk; the page's chunks follow it.
  PageChunk* chunks() { return &head_; }

 private:
  void Clear();
  PageChunk* Append(size_t begin, size_t end);
  void ReadTag(PageChunk* chunk);

  PageContext context_;
  bool read_ = false;  // a page was read and split
  std::string page_;   // the page as read; chunks and attributes view into it
  PageChunk head_;
  PageChunk* tail_ = &head_;
  std::deque<PageChunk> chunkStore_;
  std::deque<TagAttribute> attributeStore_;
};

// Replaces the first occurrence of oldValue in the chunk's text (exact
// comparison) by newValue.  No occurrence, or an empty oldValue, leaves the
// text unchanged.
void ReplaceInTag(PageChunk* chunk, std::string_view oldValue, std::string_view newValue);

// Scans one stored page for the window: Parse, WalkLinks with the task's
// link rules, WriteBack.  `pagePath` is the page's URL path with its query,
// `forced` the page item's ItemForced bit.  A page larger than scanLimit is
// left as it is.
ScanResult ScanPage(std::string_view topUrl, std::string_view storeFolder, std::string_view pagePath,
                    std::string_view pageLocalPath, Task* task, bool forced,
                    uint64_t scanLimit = ScanLimit()) noexcept;

}  // namespace ov
