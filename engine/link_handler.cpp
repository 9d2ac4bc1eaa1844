#include "engine/link_handler.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/browser_name.h"
#include "engine/link_rules.h"
#include "engine/local_name.h"
#include "engine/relative_link.h"
#include "engine/url_combine.h"
#include "engine/url_range.h"

namespace ov {

namespace {

constexpr size_t kMaxUrl = 255;

// Appends the folder of a resource outside the range (on the start host
// or another): its host name, with a port that is not the scheme's default
// behind "_" (a ":" is no file name character).
void AppendHostFolder(std::string* out, const UrlView& url) {
  out->append(url.host);
  if (url.explicitPort && url.port != DefaultPort(url.kind)) {
    *out += '_';
    *out += std::to_string(url.port);
  }
}

// Most verdicts a memo holds: a page with more distinct links (a long index,
// a generated list) reads the rest anew rather than keep a verdict of each.
constexpr size_t kMemoVerdicts = 4096;

}  // namespace

// What the link handler keeps of a page while its links are read: what
// depends on the page's URL and the settings alone (the base split once,
// the host the start URL redirected to), the rooms its texts are made in,
// reused from link to link, and the verdicts so far.
//
// A page links the same targets again and again: every "#name" of it is the
// page itself, and its menus and cross references repeat.  ReadLink's
// verdict depends on the link's text without its fragment, its role, the
// page's URL and the settings alone, so the verdicts are kept by text and
// role while those stay as they are; the list steps and the fixes still
// come per link.
struct LinkMemo {
  // What the verdicts were made with.
  std::string topUrl, topHost, storeFolder;  // and the page's URL: base's text
  bool keptLinks = false;
  std::string redirectedTop;
  const TaskSettings* settings = nullptr;
  int32_t filterFlags = 0;
  int32_t maxDepth = 0;
  std::string alwaysDownloadExts, alwaysSkipExts;

  // Made from those.
  std::unique_ptr<UrlBase> base;  // the page's URL
  UrlRange range;                 // of topUrl
  bool redirected = false;        // redirectedTop cracks
  UrlRange redirectedRange;       // of redirectedTop

  // Rooms for one link's texts.
  std::string decoded, absolute, outside, local;

  // The verdicts by role and by the link's text without its fragment; they
  // have no fragment, nor one behind a Refused link's rewrite.  An open
  // table of indexes into the entries: a page's verdicts live no longer
  // than the page, so they are kept without a node or a key of their own
  // (the text is the target's, or the entry's for an ignored link).
  struct Entry {
    size_t hash = 0;
    LinkRole role = LinkRole::Navigation;
    LinkVerdict verdict;
    std::string ignoredText;
    std::string_view Text() const {
      return verdict.target ? verdict.target->value() : std::string_view(ignoredText);
    }
  };
  std::vector<Entry> entries;
  std::vector<uint32_t> slots;  // entry index + 1, or 0; a power of two, at most half full

  static size_t HashOf(std::string_view text, LinkRole role) {
    return std::hash<std::string_view>()(text) ^ (static_cast<size_t>(role) * 0x9E3779B97F4A7C15ull);
  }
  const LinkVerdict* Find(std::string_view text, LinkRole role, size_t hash) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask) {
      const Entry& e = entries[slots[i] - 1];
      if (e.hash == hash && e.role == role && e.Text() == text) return &e.verdict;
    }
    return nullptr;
  }
  void Add(std::string_view text, LinkRole role, size_t hash, LinkVerdict verdict) {
    if ((entries.size() + 1) * 2 > slots.size()) {
      // Grown, and every entry placed again.
      slots.assign(slots.empty() ? 32 : slots.size() * 2, 0);
      const size_t mask = slots.size() - 1;
      for (size_t k = 0; k < entries.size(); ++k) {
        size_t i = entries[k].hash & mask;
        while (slots[i] != 0) i = (i + 1) & mask;
        slots[i] = static_cast<uint32_t>(k + 1);
      }
      entries.reserve(slots.size() / 2);
    }
    Entry& e = entries.emplace_back();
    e.hash = hash;
    e.role = role;
    e.verdict = std::move(verdict);
    if (!e.verdict.target) e.ignoredText.assign(text);
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(entries.size());
  }

  bool MadeWith(const PageContext& page, const TaskSettings& s, std::string_view top) const {
    return settings == &s && keptLinks == page.keptLinks && base && base->text() == page.pageUrl &&
           redirectedTop == top && topUrl == page.topUrl && topHost == page.topHost &&
           storeFolder == page.storeFolder && filterFlags == s.filterFlags && maxDepth == s.maxDepth &&
           alwaysDownloadExts == s.alwaysDownloadExts && alwaysSkipExts == s.alwaysSkipExts;
  }
  void Restart(const PageContext& page, const TaskSettings& s, std::string_view top) {
    topUrl = page.topUrl;
    topHost = page.topHost;
    storeFolder = page.storeFolder;
    keptLinks = page.keptLinks;
    redirectedTop = std::string(top);
    settings = &s;
    filterFlags = s.filterFlags;
    maxDepth = s.maxDepth;
    alwaysDownloadExts = s.alwaysDownloadExts;
    alwaysSkipExts = s.alwaysSkipExts;
    base = std::make_unique<UrlBase>(page.pageUrl);
    range = UrlRange(topUrl);
    redirectedRange = UrlRange(redirectedTop);
    redirected = !redirectedTop.empty() && redirectedRange.cracked();
    entries.clear();
    slots.clear();
  }
};

void LinkMemoDelete::operator()(LinkMemo* memo) const noexcept { delete memo; }

namespace {

LinkVerdict ReadLinkAnew(PageContext& page, LinkMemo& memo, const TaskSettings& settings, const LinkSpot& spot);

}  // namespace

LinkVerdict ReadLink(PageContext& page, const TaskSettings& settings, std::string_view redirectedTop,
                     const LinkSpot& spot) {
  // A cut link is ignored at once.
  if (spot.cut) return LinkVerdict();
  if (!page.memo) page.memo.reset(new LinkMemo);
  LinkMemo& memo = *page.memo;
  if (!memo.MadeWith(page, settings, redirectedTop)) memo.Restart(page, settings, redirectedTop);
  // A base moves the page's URL.
  if (spot.role == LinkRole::Base) return ReadLinkAnew(page, memo, settings, spot);
  const size_t hash = spot.value.find('#');
  const std::string_view value = spot.value.substr(0, hash);
  const std::string_view fragment =
      hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);
  const size_t textHash = LinkMemo::HashOf(value, spot.role);
  if (const LinkVerdict* known = memo.Find(value, spot.role, textHash)) {
    LinkVerdict verdict = *known;
    verdict.fragment = std::string(fragment);
    if (verdict.outcome == LinkOutcome::Refused && verdict.rewrite) verdict.rewrite->append(fragment);
    return verdict;
  }
  LinkVerdict verdict = ReadLinkAnew(page, memo, settings, spot);
  if (memo.entries.size() < kMemoVerdicts) {
    // The target is shared; only a Refused link's rewrite is its own.
    LinkVerdict kept;
    kept.outcome = verdict.outcome;
    kept.target = verdict.target;
    if (verdict.rewrite)
      kept.rewrite.emplace(verdict.rewrite->data(), verdict.rewrite->size() - fragment.size());
    memo.Add(value, spot.role, textHash, std::move(kept));
  }
  return verdict;
}

namespace {

LinkVerdict ReadLinkAnew(PageContext& page, LinkMemo& memo, const TaskSettings& settings, const LinkSpot& spot) {
  LinkVerdict verdict;

  // 1. The "#" part is no part of the link; a rewrite keeps it behind.
  const size_t hash = spot.value.find('#');
  const std::string_view value = spot.value.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);

  // 2-3. Resolve and crack.  A relative link that an earlier run wrote
  // for the browser is the stored name percent-encoded once more.
  // Such a link names a browser-ready local name, not the URL itself.
  const bool browserNames = (settings.filterFlags & kFilterBrowserNames) != 0;
  const bool fromLocalName = page.keptLinks && browserNames && IsRelativePath(value);
  std::string_view link = value;
  if (fromLocalName) {
    memo.decoded.clear();
    AppendBrowserLinkDecoded(&memo.decoded, value);
    link = memo.decoded;
  }
  std::string& absolute = memo.absolute;
  if (!CombineUrl(*memo.base, link, &absolute) || absolute.size() > kMaxUrl) return verdict;
  if (spot.role == LinkRole::Base) {
    // Only the first base counts; every one is emptied.
    if (!page.baseSet) page.pageUrl = absolute;
    page.baseSet = true;
    verdict.outcome = LinkOutcome::Based;
    verdict.rewrite = std::string();
    return verdict;
  }
  UrlView url;
  if (!CrackUrlView(absolute, &url, CrackMode::AllowOpaque)) return verdict;

  // The scheme's "://" is the first one, when the URL has it.
  const std::string_view fromHost = absolute.compare(url.scheme.size(), 3, "://") == 0
                                        ? std::string_view(absolute).substr(url.scheme.size() + 3)
                                        : FromHostOn(absolute);
  // 4-5. Scheme and range.  The host the start URL redirected to is the
  // top URL's as well.
  const UrlRange* range = &memo.range;
  bool sameHost = range->OnHost(url.host);
  if (!sameHost && memo.redirected && memo.redirectedRange.OnHost(url.host)) {
    sameHost = true;
    range = &memo.redirectedRange;
  }
  const bool inScope = range->Contains(url.host, fromHost);
  const std::string_view topFromHost = range->FromHost();

  // 7. Depth: the "/" below the top URL.
  int level = 1;
  if (fromHost.size() > topFromHost.size())
    for (char c : fromHost.substr(topFromHost.size()))
      if (c == '/') ++level;

  // 9. The local name.  Outside the top URL, the start host's files go
  // under its host folder like another host's, so none can take the name of
  // a file in the range.
  std::string_view text;
  if (inScope) {
    text = fromHost.substr(topFromHost.size());
  } else {
    memo.outside.clear();
    AppendHostFolder(&memo.outside, url);
    memo.outside.append(url.path);
    text = memo.outside;
  }
  // A link an earlier run rewrote carries the extension the name got;
  // the name is made again from the URL it stands for.
  if (fromLocalName) text = WithoutBrowserExtensionView(text);
  std::string& local = memo.local;
  if (!MakeLocalNameIn(page.storeFolder, text, &local,
                       browserNames ? std::optional<LinkRole>(spot.role) : std::nullopt))
    return verdict;

  // 6, 8. Judged by the task's rules (link_rules.h); what a page needs to
  // render comes from anywhere.
  const bool web = url.kind == UrlScheme::Http || url.kind == UrlScheme::Https;
  const bool requisite = web && (settings.filterFlags & kFilterPageRequisites) && IsRequisite(spot.role);
  auto target = std::make_shared<LinkTarget>();
  target->refused =
      requisite ? FilterReason::None : JudgeLink(settings, {absolute, local, web, sameHost, inScope, level});

  // 10. The key path leads a rewritten link back to its URL.
  std::string& t = target->text;
  t.reserve(value.size() + local.size() + url.host.size() + url.path.size() + 3);
  t.append(value);
  t += '\0';
  target->localAt = t.size();
  t.append(local);
  t += '\0';
  target->hostAndPathAt = t.size();
  t.append(url.host);
  AppendKeyPath(&t, url.path, fromLocalName);
  t += '\0';
  target->hostSize = url.host.size();
  target->scheme = url.kind;
  target->port = url.explicitPort ? url.port : 0;
  target->fromLocalName = fromLocalName;
  verdict.fragment = std::string(fragment);
  if (target->refused != FilterReason::None) {
    // 13. A refused web link leads to the web, not to a local file that
    // the run does not write; any other keeps its text.
    verdict.outcome = LinkOutcome::Refused;
    if (web && !value.empty() && value != absolute) {
      verdict.rewrite.emplace();
      verdict.rewrite->reserve(absolute.size() + fragment.size());
      verdict.rewrite->append(absolute).append(fragment);
    }
  } else {
    verdict.outcome = LinkOutcome::Queued;
  }
  verdict.target = std::move(target);
  return verdict;
}

}  // namespace

bool LinkText(const LinkVerdict& verdict, const PageContext& page, bool browserNames, const LinkFixes::Fix* fix,
              std::optional<std::string>* rewrite) {
  // 11. The link from this page to the local file, or to where the run has
  // since put it.
  if (fix && !fix->local) {
    if (verdict.outcome == LinkOutcome::Refused) {
      *rewrite = verdict.rewrite;
    } else if (!verdict.value().empty() && verdict.value() != fix->target) {
      *rewrite = fix->target + verdict.fragment;
    }
    return true;
  }
  // The relative link (RelativeLink), percent-encoded for the browser.  It
  // is judged and compared before it is made: most links of a page an
  // earlier run wrote are that link already.
  const RelativeLink rel(page.storeFolder, page.pageLocalPath,
                         fix ? std::string_view(fix->target) : verdict.local());
  if (!rel.Fits()) return false;
  if (verdict.outcome == LinkOutcome::Refused) {
    *rewrite = verdict.rewrite;
    return true;
  }
  // 12. Accepted: rewritten.  A link to this very page ("", "#top") stays
  // as it is.
  const std::string_view value = verdict.value();
  if (value.empty() || rel.SpelledBy(value, browserNames)) return true;
  std::string text;
  text.reserve(rel.size() + verdict.fragment.size() + (browserNames ? 16 : 0));
  rel.AppendTo(&text, browserNames);
  text.append(verdict.fragment);
  *rewrite = std::move(text);
  return true;
}

LinkOutcome ListLink(const LinkVerdict& verdict, Task* task, bool forced) {
  UrlList& filtered = *task->filteredList;
  const LinkTarget& target = *verdict.target;
  const std::string_view hostAndPath = target.hostAndPath();
  const char* const local = target.text.c_str() + target.localAt;
  if (verdict.outcome == LinkOutcome::Refused) {
    // 13. Refused: listed once.
    if (!filtered.ContainsPath(hostAndPath))
      filtered.Add(hostAndPath.data(), local, std::string(verdict.host()).c_str(), 0, kItemLinkRefused,
                   target.scheme, target.port, target.refused);
    return LinkOutcome::Refused;
  }
  // 12. Accepted: queued unless known in this run (stored, queued,
  // filtered or failed).  A refusal of another link to the same URL (a
  // page's picture first linked as a page out of range) was that link's:
  // this one is judged for itself, and the URL is queued (it stays listed
  // as filtered for that link).  A URL a download thread refused (its
  // size, kind or words) stays refused.
  uint32_t flags = forced ? (kItemForced | kItemNoScan) : 0;
  if (target.fromLocalName) flags |= kItemFromLocalName;
  const std::string_view path = verdict.path();
  if (!forced) {
    if (task->downloadedList->ContainsPath(path) || task->fileQueue->Knows(path) ||
        task->failedUrls.Has(verdict.host(), path))
      return LinkOutcome::Known;
    QueueItem listed;
    if (filtered.CopyOfPath(hostAndPath, &listed) && !(listed.flags & kItemLinkRefused))
      return LinkOutcome::Known;
  }
  task->fileQueue->Add(verdict.path(), local, std::string(verdict.host()).c_str(), 0, flags, target.scheme,
                       target.port);
  const TaskSettings& settings = task->settings();
  if (settings.queueTopEnabled && ExtensionListed(target.local(), settings.queueTopExts)) {
    task->fileQueue->PromoteExtensions(settings.queueTopExts);
  } else if (settings.queueBottomEnabled && ExtensionListed(target.local(), settings.queueBottomExts)) {
    task->fileQueue->DemoteExtensions(settings.queueBottomExts);
  }
  return LinkOutcome::Queued;
}

namespace {

LinkOutcome HandleLink(PageContext& page, Task* task, const LinkSpot& spot, std::optional<std::string>* rewrite) {
  const TaskSettings& settings = task->settings();
  LinkVerdict verdict = ReadLink(page, settings, task->RedirectedTop(), spot);
  if (verdict.outcome == LinkOutcome::Ignored) return verdict.outcome;
  if (verdict.outcome == LinkOutcome::Based) {
    *rewrite = std::move(verdict.rewrite);
    return verdict.outcome;
  }
  const bool browserNames = (settings.filterFlags & kFilterBrowserNames) != 0;
  if (!LinkText(verdict, page, browserNames, task->linkFixes.Find(verdict.local()), rewrite))
    return LinkOutcome::Ignored;
  return ListLink(verdict, task, page.forced);
}

}  // namespace

LinkOutcome OnLink(PageContext& page, Task* task, const LinkSpot& spot, std::optional<std::string>* rewrite) noexcept {
  try {
    return HandleLink(page, task, spot, rewrite);
  } catch (const std::bad_alloc&) {
    // Out of memory: the link is left as it is and not queued.
    return LinkOutcome::Ignored;
  }
}

}  // namespace ov
