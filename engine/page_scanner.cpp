#include "engine/page_scanner.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/link_handler.h"
#include "engine/local_name.h"
#include "engine/page_file.h"
#include "engine/url_combine.h"

namespace ov {

namespace {

constexpr size_t kMaxNameBytes = 31;
constexpr size_t kMaxValueBytes = 255;

// Which attributes of which tags are links, in the order they are handed to
// the link handler.  The first row whose tags hold a chunk's name is used.
struct LinkRow {
  std::string_view tags[7];
  std::string_view attributes[3];
};
const LinkRow kLinkTable[] = {
    {{"a", "area", "link"}, {"href"}},
    {{"frame", "iframe", "bgsound", "img", "input", "script", "embed"}, {"src"}},
    {{"body", "table", "td", "th"}, {"background"}},
    {{"meta"}, {"url"}},
    {{"object"}, {"code", "codebase", "data"}},
    {{"applet"}, {"code", "codebase", "src"}},
};

const LinkRow* RowFor(std::string_view tagName) {
  for (const LinkRow& row : kLinkTable)
    for (std::string_view t : row.tags)
      if (!t.empty() && EqualsNoCase(t, tagName)) return &row;
  return nullptr;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A set of bytes to stop at, tested by table: attribute scanning is the
// scanner's inner loop.
struct StopSet {
  bool has[256] = {};
  constexpr explicit StopSet(std::string_view bytes) {
    for (char c : bytes) has[static_cast<unsigned char>(c)] = true;
  }
};
constexpr StopSet kTagNameEnd(" \r\n\t>\"");
constexpr StopSet kAttributeNameEnd("=\"><");
constexpr StopSet kQuotedValueEnd("\">");
constexpr StopSet kValueEnd(" >");

// Position of the first byte of `stop` in text from `from` on, or the end.
size_t FindOrEnd(std::string_view text, const StopSet& stop, size_t from) {
  while (from < text.size() && !stop.has[static_cast<unsigned char>(text[from])]) ++from;
  return from < text.size() ? from : text.size();
}

std::atomic<uint64_t> programScanLimit{kDefaultScanLimit};

}  // namespace

uint64_t ScanLimit() {
  return programScanLimit.load(std::memory_order_relaxed);
}
void SetScanLimit(uint64_t bytes) {
  programScanLimit.store(bytes, std::memory_order_relaxed);
}

PageScanner::PageScanner(std::string_view topUrl, std::string_view storeFolder, bool forced) {
  context_.topUrl = std::string(topUrl);
  UrlParts top;
  if (CrackUrl(topUrl, &top)) context_.topHost = top.host;
  context_.storeFolder = WithTrailingSeparator(storeFolder);
  context_.forced = forced;
}

PageScanner::~PageScanner() = default;

void PageScanner::OnLink(Task* task, PageChunk* tag, TagAttribute* attribute) noexcept {
  (void)ov::OnLink(context_, task, tag, attribute);
}

void PageScanner::Clear() {
  head_.next = nullptr;
  tail_ = &head_;
  chunkStore_.clear();
  attributeStore_.clear();
  page_.clear();
  read_ = false;
}

ScanResult PageScanner::Parse(std::string_view pagePath, std::string_view pageLocalPath, uint64_t scanLimit) {
  Clear();
  std::string page;
  switch (ReadPageFile(std::string(pageLocalPath), scanLimit, &page)) {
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
  page_ = std::move(page);
  try {
    const std::string_view p = page_;
    size_t cursor = 0;
    while (cursor < p.size()) {
      if (p[cursor] != '<') {
        const size_t next = p.find('<', cursor);
        const size_t end = next == std::string_view::npos ? p.size() : next;
        Append(cursor, end);
        cursor = end;
        continue;
      }
      size_t end;
      if (p.compare(cursor + 1, 3, "!--") == 0) {
        // The search for the closer starts at the "<", so "<!-->" is whole.
        const size_t close = p.find("-->", cursor);
        end = close == std::string_view::npos ? 0 : close + 3;
      } else {
        const size_t close = p.find('>', cursor);
        end = close == std::string_view::npos ? 0 : close + 1;
      }
      if (end == 0) {
        // No end: the rest of the page is text.
        Append(cursor, p.size());
        break;
      }
      ReadTag(Append(cursor, end));
      cursor = end;
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return ScanResult::OutOfMemory;
  }
  read_ = true;
  return ScanResult::Ok;
}

PageChunk* PageScanner::Append(size_t begin, size_t end) {
  PageChunk& c = chunkStore_.emplace_back();
  c.text = std::string_view(page_).substr(begin, end - begin);
  c.prev = tail_;
  tail_->next = &c;
  tail_ = &c;
  return &c;
}

void PageScanner::ReadTag(PageChunk* chunk) {
  const std::string_view text = chunk->text;
  size_t i;
  if (text.size() >= 5 && text.compare(1, 3, "!--") == 0) {
    chunk->tagName = text.substr(1, 3);
    i = 4;
  } else {
    const size_t nameEnd = FindOrEnd(text, kTagNameEnd, 1);
    chunk->tagName = text.substr(1, std::min(nameEnd - 1, kMaxNameBytes));
    i = nameEnd;
  }

  TagAttribute** link = &chunk->attributes;
  while (true) {
    // Name: everything up to "=", '"', ">", "<" or the end, blanks inside kept.
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t nameEnd = FindOrEnd(text, kAttributeNameEnd, i);
    if (nameEnd == i) break;
    TagAttribute& a = attributeStore_.emplace_back();
    a.name = text.substr(i, std::min(nameEnd - i, kMaxNameBytes));
    *link = &a;
    link = &a.next;
    i = nameEnd;

    // Value: only after "="; quoted to '"' or ">", else to a space or ">".
    size_t j = i;
    while (j < text.size() && IsBlank(text[j])) ++j;
    if (j >= text.size() || text[j] != '=') continue;  // empty value, position kept
    ++j;
    while (j < text.size() && IsBlank(text[j])) ++j;
    size_t begin, end;
    if (j < text.size() && text[j] == '"') {
      begin = j + 1;
      end = FindOrEnd(text, kQuotedValueEnd, begin);
      i = (end < text.size() && text[end] == '"') ? end + 1 : end;
    } else {
      begin = j;
      end = FindOrEnd(text, kValueEnd, begin);
      i = end;
    }
    std::string_view value = text.substr(begin, end - begin);
    // A value that does not fit its field, or holds a NUL byte, is not a
    // link the handler can take whole.
    const size_t nul = value.find('\0');
    if (nul != std::string_view::npos) {
      value = value.substr(0, nul);
      a.valueCut = true;
    }
    if (value.size() > kMaxValueBytes) {
      value = value.substr(0, kMaxValueBytes);
      a.valueCut = true;
    }
    a.value = value;
  }
}

void PageScanner::WalkLinks(Task* task) {
  for (PageChunk* c = head_.next; c; c = c->next) {
    if (c->tagName.empty()) continue;
    const LinkRow* row = RowFor(c->tagName);
    if (!row) continue;
    for (std::string_view name : row->attributes) {
      if (name.empty()) break;
      for (TagAttribute* a = c->attributes; a; a = a->next) {
        if (EqualsNoCase(a->name, name)) {
          OnLink(task, c, a);
          break;
        }
      }
    }
  }
}

std::string PageScanner::Text() const {
  std::string out;
  out.reserve(page_.size());
  for (const PageChunk* c = head_.next; c; c = c->next) out.append(c->text);
  return out;
}

bool PageScanner::WriteBack(std::string_view path) {
  if (!read_) return false;
  try {
    std::vector<std::string_view> pieces;
    pieces.reserve(chunkStore_.size());
    for (const PageChunk* c = head_.next; c; c = c->next) pieces.push_back(c->text);
    return WritePageFile(path.empty() ? context_.pageLocalPath : std::string(path), pieces);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ReplaceInTag(PageChunk* chunk, std::string_view oldValue, std::string_view newValue) {
  // An empty value "occurs" at the start of every tag; replacing it would
  // write the link in front of the "<".
  if (oldValue.empty()) return;
  const size_t at = chunk->text.find(oldValue);
  if (at == std::string_view::npos) return;
  auto text = std::make_unique<std::string>();
  text->reserve(chunk->text.size() - oldValue.size() + newValue.size());
  text->append(chunk->text.substr(0, at));
  text->append(newValue);
  text->append(chunk->text.substr(at + oldValue.size()));
  chunk->rewritten = std::move(text);
  chunk->text = *chunk->rewritten;
}

ScanResult ScanPage(std::string_view topUrl, std::string_view storeFolder, std::string_view pagePath,
                    std::string_view pageLocalPath, Task* task, bool forced, uint64_t scanLimit) noexcept {
  try {
    PageScanner scanner(topUrl, storeFolder, forced);
    const ScanResult parsed = scanner.Parse(pagePath, pageLocalPath, scanLimit);
    if (parsed != ScanResult::Ok) return parsed;
    scanner.WalkLinks(task);
    return scanner.WriteBack() ? ScanResult::Ok : ScanResult::NotWritten;
  } catch (const std::bad_alloc&) {
    return ScanResult::OutOfMemory;
  }
}

}  // namespace ov
