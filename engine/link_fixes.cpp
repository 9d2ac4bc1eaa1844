#include "engine/link_fixes.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <unordered_set>

#include "engine/browser_name.h"
#include "engine/css_links.h"
#include "engine/html_links.h"
#include "engine/local_name.h"
#include "engine/page_file.h"
#include "engine/relative_link.h"
#include "engine/text_edits.h"
#include "platform/path.h"

namespace ov {

namespace {

// The start of every target of the page at pageLocal: the store folder,
// then one part per folder of the page, each after a separator but the
// first; *parts counts them.
void PageFolderParts(std::string_view storeFolder, std::string_view pageLocal, std::string* local, size_t* parts) {
  local->assign(storeFolder);
  *parts = 0;
  std::string_view below = pageLocal.substr(std::min(storeFolder.size(), pageLocal.size()));
  for (size_t start = 0;;) {
    const size_t sep = below.find(kPathSeparator, start);
    if (sep == std::string_view::npos) break;
    if ((*parts)++ > 0) *local += kPathSeparator;
    local->append(below.substr(start, sep - start));
    start = sep + 1;
  }
}

// Appends the parts of a relative link to `local` (PageFolderParts of its
// page, `parts` of them, over a store folder of storeSize bytes); false
// when the link climbs out of the store folder.
bool AppendLinkParts(std::string* local, size_t parts, size_t storeSize, std::string_view link) {
  for (size_t start = 0; start <= link.size();) {
    size_t sep = link.find_first_of("/\\", start);
    if (sep == std::string_view::npos) sep = link.size();
    const std::string_view seg = link.substr(start, sep - start);
    if (seg == "..") {
      if (parts == 0) return false;
      // The last part goes with the separator before it.
      local->resize(--parts == 0 ? storeSize : local->rfind(kPathSeparator));
    } else if (seg != "." && !(seg.empty() && sep < link.size())) {
      if (parts++ > 0) *local += kPathSeparator;
      local->append(seg);
    }
    start = sep + 1;
  }
  return true;
}

// The local file a relative link of the page at pageLocal names, or empty
// when the link is not a relative path (a URL, a root path, a fragment).
std::string LocalTarget(std::string_view storeFolder, std::string_view pageLocal, std::string_view link) {
  if (!IsRelativePath(link)) return {};
  std::string local;
  local.reserve(storeFolder.size() + pageLocal.size() + link.size());
  size_t parts;
  PageFolderParts(storeFolder, pageLocal, &local, &parts);
  if (!AppendLinkParts(&local, parts, storeFolder.size(), link)) return {};
  return local;
}

// The last part of a path or link, after its last slash or backslash.
std::string_view LastPart(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

class Mender : public LinkSink {
 public:
  // fixedNames: the last part of every fixed name.
  Mender(const LinkFixes& fixes, const std::unordered_set<std::string_view>& fixedNames, std::string_view storeFolder,
         std::string_view pageLocal, bool browserLinks)
      : fixes_(fixes),
        fixedNames_(fixedNames),
        storeFolder_(storeFolder),
        pageLocal_(pageLocal),
        browserLinks_(browserLinks) {}

  bool OnLink(const LinkSpot& spot, std::string* replacement) override {
    if (spot.cut || spot.role == LinkRole::Base) return false;
    const size_t hash = spot.value.find('#');
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);
    // Most links name none of the few fixed files: a link whose last part
    // (a file name, read as it is) is no fixed name's needs no lookup.
    // Dot parts, a closing slash and percent escapes take the full way.
    const std::string_view path = spot.value.substr(0, hash);
    const std::string_view last = LastPart(path);
    if (!last.empty() && last != "." && last != ".." && path.find('%') == std::string_view::npos &&
        fixedNames_.count(last) == 0)
      return false;
    const std::string target = LinkFixes::LinkTarget(storeFolder_, pageLocal_, spot.value, browserLinks_);
    if (target.empty()) return false;
    const LinkFixes::Fix* fix = fixes_.Find(target);
    if (!fix) return false;
    if (fix->local) {
      // A mended link is written whatever its length: the link handler's
      // length rule (Fits) is not applied here.
      *replacement = RelativeLink(storeFolder_, pageLocal_, fix->target).Text(browserLinks_);
    } else {
      *replacement = fix->target;
    }
    replacement->append(fragment);
    return true;
  }

 private:
  const LinkFixes& fixes_;
  const std::unordered_set<std::string_view>& fixedNames_;
  std::string_view storeFolder_, pageLocal_;
  bool browserLinks_;
};

// The folder part of a local path, with its separator.
std::string_view FolderOf(std::string_view local) {
  const size_t sep = local.rfind(kPathSeparator);
  return sep == std::string_view::npos ? std::string_view{} : local.substr(0, sep + 1);
}

}  // namespace

std::string LinkFixes::LinkTarget(std::string_view storeFolder, std::string_view pageLocalPath, std::string_view link,
                                  bool browserLinks) {
  link = link.substr(0, link.find('#'));
  // Without an escape the decoded link is the link itself.
  if (!browserLinks || link.find('%') == std::string_view::npos) return LocalTarget(storeFolder, pageLocalPath, link);
  return LocalTarget(storeFolder, pageLocalPath, BrowserLinkDecoded(link));
}

void LinkFixes::Targets::AddLink(std::string_view storeFolder, std::string_view pageLocalPath, std::string_view link) {
  // LinkTarget, with the page's folder parts worked out once for all its
  // links and the target made in a buffer that the links share.
  link = link.substr(0, link.find('#'));
  std::string decoded;
  if (browserLinks_ && link.find('%') != std::string_view::npos) link = decoded = BrowserLinkDecoded(link);
  if (!IsRelativePath(link)) return;
  if (!prefixKnown_ || prefixStore_ != storeFolder || prefixPage_ != pageLocalPath) {
    prefixStore_.assign(storeFolder);
    prefixPage_.assign(pageLocalPath);
    PageFolderParts(storeFolder, pageLocalPath, &prefix_, &prefixParts_);
    prefixKnown_ = true;
  }
  scratch_.assign(prefix_);
  if (!AppendLinkParts(&scratch_, prefixParts_, storeFolder.size(), link) || scratch_.empty()) return;
  hashes_.push_back(std::hash<std::string_view>()(scratch_));
}

void LinkFixes::Moved(std::string from, std::string to) {
  // A page noted under its old name lives under the new one now; its
  // relative links lead elsewhere when it changed folders.
  for (auto& page : pages_) {
    if (page.local != from) continue;
    if (FolderOf(from) != FolderOf(to)) page.targetsKnown = false;
    page.local = to;
  }
  std::lock_guard<std::mutex> g(snapshotLock_);
  Writable()[std::move(from)] = Fix{std::move(to), true};
}

void LinkFixes::Pointed(std::string from, std::string target) {
  std::lock_guard<std::mutex> g(snapshotLock_);
  Writable()[std::move(from)] = Fix{std::move(target), false};
}

const LinkFixes::Fix* LinkFixes::Find(std::string_view local) const {
  return Find(*fixes_, local);
}

const LinkFixes::Fix* LinkFixes::Find(const Map& fixes, std::string_view local) {
  if (fixes.empty()) return nullptr;
  const auto it = fixes.find(local);
  return it == fixes.end() ? nullptr : &it->second;
}

std::shared_ptr<const LinkFixes::Map> LinkFixes::Snapshot() const {
  std::lock_guard<std::mutex> g(snapshotLock_);
  handedOut_ = true;
  return fixes_;
}

LinkFixes::Map& LinkFixes::Writable() {
  // A map that was ever handed out is never changed again: its readers
  // hold no lock while they read it.
  if (handedOut_) {
    fixes_ = std::make_shared<Map>(*fixes_);
    handedOut_ = false;
  }
  return *fixes_;
}

void LinkFixes::PageWritten(std::string localPath, PageSyntax syntax, uint64_t size) {
  pages_.push_back(Page{std::move(localPath), syntax, false, false, {}, size});
}

void LinkFixes::PageWritten(std::string localPath, PageSyntax syntax, Targets targets, uint64_t size) {
  std::vector<size_t>& hashes = targets.hashes_;
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  hashes.shrink_to_fit();
  // Only the hashes stay with the page, not what served to make them.
  pages_.push_back(Page{std::move(localPath), syntax, true, targets.browserLinks_, std::move(hashes), size});
}

int LinkFixes::Apply(std::string_view storeFolder, bool browserLinks) {
  if (fixes_->empty()) return 0;
  const std::string store = WithTrailingSeparator(storeFolder);
  // A page whose link targets are known is read only when one was fixed.
  std::unordered_set<size_t> fixed;
  std::unordered_set<std::string_view> fixedNames;
  for (const auto& [name, fix] : *fixes_) {
    fixed.insert(std::hash<std::string_view>()(name));
    fixedNames.insert(LastPart(name));
  }
  const auto mayNeedMending = [&](const Page& page) {
    if (!page.targetsKnown || page.browserLinks != browserLinks) return true;
    return std::any_of(page.hashes.begin(), page.hashes.end(), [&](size_t h) { return fixed.count(h) != 0; });
  };
  std::unordered_set<std::string_view> done;
  std::vector<const Page*> todo;
  for (const Page& entry : pages_)
    if (mayNeedMending(entry) && done.insert(entry.local).second) todo.push_back(&entry);
  // The largest pages first: one large page mended last would keep the
  // run waiting after the others are done.
  std::stable_sort(todo.begin(), todo.end(), [](const Page* a, const Page* b) { return a->size > b->size; });

  // Each page is its own file: a few threads mend them at once, reading
  // the fixes, which stay as they are meanwhile.
  std::atomic<size_t> next{0};
  std::atomic<int> written{0};
  const auto mend = [&]() noexcept {
    for (size_t i; (i = next.fetch_add(1)) < todo.size();) {
      try {
        const Page& entry = *todo[i];
        std::string page;
        if (ReadPageFile(entry.local, ~0ull, &page) != PageFileResult::Ok) continue;
        Mender mender(*this, fixedNames, store, entry.local, browserLinks);
        TextEdits edits;
        if (entry.syntax == PageSyntax::Css) {
          FindCssLinks(page, 0, mender, &edits);
        } else {
          FindHtmlLinks(page, mender, &edits);
        }
        if (!edits.empty() && WritePageFile(entry.local, edits.Pieces(page))) ++written;
      } catch (const std::bad_alloc&) {
        // Out of memory: this page keeps its links.
      }
    }
  };
  constexpr size_t kMenders = 4;
  std::vector<std::thread> helpers;
  try {
    for (size_t n = 1; n < std::min(kMenders, todo.size()); ++n) helpers.emplace_back(mend);
  } catch (const std::exception&) {
    // No more threads: those there are do the rest.
  }
  mend();
  for (std::thread& t : helpers) t.join();
  return written.load();
}

void LinkFixes::Clear() {
  {
    std::lock_guard<std::mutex> g(snapshotLock_);
    fixes_ = std::make_shared<Map>();
    handedOut_ = false;
  }
  pages_.clear();
}

}  // namespace ov
