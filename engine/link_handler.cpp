#include "engine/link_handler.h"

#include <new>
#include <string>
#include <unordered_map>

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/browser_name.h"
#include "engine/link_rules.h"
#include "engine/local_name.h"
#include "engine/url_combine.h"

namespace ov {

namespace {

constexpr size_t kMaxUrl = 255;

// The folder of a resource outside the range (on the start host or
// another): its host name, with a port that is not the scheme's default
// behind "_" (a ":" is no file name character).
std::string HostFolder(const UrlParts& url) {
  std::string folder = url.host;
  if (url.explicitPort && url.port != DefaultPort(url.kind)) {
    folder += '_';
    folder += std::to_string(url.port);
  }
  return folder;
}

// A link without scheme, host or root: a path relative to the page.
bool IsRelativePath(std::string_view link) {
  if (link.empty() || link[0] == '/' || link[0] == '\\') return false;
  const size_t colon = link.find(':');
  static constexpr ByteSet kPathEnd("/\\?#");
  return colon == std::string_view::npos || FindFirstOf(link, kPathEnd) < colon;
}

LinkVerdict ReadLinkAnew(PageContext& page, const TaskSettings& settings, std::string_view redirectedTop,
                         const LinkSpot& spot);

struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Most verdicts a memo holds: a page with more distinct links (a long index,
// a generated list) reads the rest anew rather than keep a verdict of each.
constexpr size_t kMemoVerdicts = 4096;

}  // namespace

// A page links the same targets again and again: every "#name" of it is the
// page itself, and its menus and cross references repeat.  ReadLink's
// verdict depends on the link's text without its fragment, its role, the
// page's URL and the settings alone, so the verdicts are kept by text and
// role while those stay as they are; the list steps and the fixes still
// come per link.
struct LinkMemo {
  // What the verdicts were made with.
  std::string pageUrl, topUrl, topHost, storeFolder;
  bool keptLinks = false;
  std::string redirectedTop;
  const TaskSettings* settings = nullptr;
  int32_t filterFlags = 0;
  int32_t maxDepth = 0;
  std::string alwaysDownloadExts, alwaysSkipExts;

  size_t count = 0;
  // By role, by the link's text without its fragment; the verdicts have no
  // fragment, nor one behind a Refused link's rewrite.
  std::unordered_map<std::string, LinkVerdict, ViewHash, std::equal_to<>> verdicts[7];

  bool MadeWith(const PageContext& page, const TaskSettings& s, std::string_view top) const {
    return settings == &s && keptLinks == page.keptLinks && pageUrl == page.pageUrl && redirectedTop == top &&
           topUrl == page.topUrl && topHost == page.topHost && storeFolder == page.storeFolder &&
           filterFlags == s.filterFlags && maxDepth == s.maxDepth && alwaysDownloadExts == s.alwaysDownloadExts &&
           alwaysSkipExts == s.alwaysSkipExts;
  }
  void Restart(const PageContext& page, const TaskSettings& s, std::string_view top) {
    pageUrl = page.pageUrl;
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
    count = 0;
    for (auto& byText : verdicts) byText.clear();
  }
};

void LinkMemoDelete::operator()(LinkMemo* memo) const noexcept { delete memo; }

LinkVerdict ReadLink(PageContext& page, const TaskSettings& settings, std::string_view redirectedTop,
                     const LinkSpot& spot) {
  // A cut link is ignored at once; a base moves the page's URL.
  if (spot.cut || spot.role == LinkRole::Base) return ReadLinkAnew(page, settings, redirectedTop, spot);
  const size_t hash = spot.value.find('#');
  const std::string_view value = spot.value.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);
  if (!page.memo) page.memo.reset(new LinkMemo);
  LinkMemo& memo = *page.memo;
  if (!memo.MadeWith(page, settings, redirectedTop)) memo.Restart(page, settings, redirectedTop);
  auto& byText = memo.verdicts[static_cast<size_t>(spot.role)];
  if (const auto known = byText.find(value); known != byText.end()) {
    LinkVerdict verdict = known->second;
    verdict.fragment = std::string(fragment);
    if (verdict.outcome == LinkOutcome::Refused && verdict.rewrite) verdict.rewrite->append(fragment);
    return verdict;
  }
  LinkVerdict verdict = ReadLinkAnew(page, settings, redirectedTop, spot);
  if (memo.count < kMemoVerdicts) {
    LinkVerdict kept = verdict;
    kept.fragment.clear();
    if (kept.outcome == LinkOutcome::Refused && kept.rewrite) kept.rewrite->resize(kept.rewrite->size() - fragment.size());
    byText.emplace(std::string(value), std::move(kept));
    ++memo.count;
  }
  return verdict;
}

namespace {

LinkVerdict ReadLinkAnew(PageContext& page, const TaskSettings& settings, std::string_view redirectedTop,
                         const LinkSpot& spot) {
  LinkVerdict verdict;
  if (spot.cut) return verdict;

  // 1. The "#" part is no part of the link; a rewrite keeps it behind.
  const size_t hash = spot.value.find('#');
  const std::string_view value = spot.value.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);

  // 2-3. Resolve and crack.  A relative link that an earlier run wrote
  // for the browser is the stored name percent-encoded once more.
  // Such a link names a browser-ready local name, not the URL itself.
  const bool browserNames = (settings.filterFlags & kFilterBrowserNames) != 0;
  const bool fromLocalName = page.keptLinks && browserNames && IsRelativePath(value);
  std::string decoded;
  if (fromLocalName) decoded = BrowserLinkDecoded(value);
  std::string absolute;
  if (!CombineUrl(page.pageUrl, decoded.empty() ? value : std::string_view(decoded), &absolute) || absolute.size() > kMaxUrl)
    return verdict;
  if (spot.role == LinkRole::Base) {
    // Only the first base counts; every one is emptied.
    if (!page.baseSet) page.pageUrl = absolute;
    page.baseSet = true;
    verdict.outcome = LinkOutcome::Based;
    verdict.rewrite = std::string();
    return verdict;
  }
  UrlParts url;
  if (!CrackUrl(absolute, &url, CrackMode::AllowOpaque)) return verdict;

  const std::string_view fromHost = FromHostOn(absolute);
  std::string_view topFromHost = FromHostOn(page.topUrl);

  // 4-5. Scheme and range.  The host the start URL redirected to is the
  // top URL's as well.
  bool sameHost = EqualsNoCase(url.host, page.topHost);
  UrlParts redirected;
  if (!sameHost && !redirectedTop.empty() && CrackUrl(redirectedTop, &redirected) &&
      EqualsNoCase(url.host, redirected.host)) {
    sameHost = true;
    topFromHost = FromHostOn(redirectedTop);
  }
  const bool inScope = sameHost && HasPrefixNoCase(fromHost, topFromHost);

  // 7. Depth: the "/" below the top URL.
  int level = 1;
  if (fromHost.size() > topFromHost.size())
    for (char c : fromHost.substr(topFromHost.size()))
      if (c == '/') ++level;

  // 9. The local name.  Outside the top URL, the start host's files go
  // under its host folder like another host's, so none can take the name of
  // a file in the range.
  std::string outside;
  std::string_view text;
  if (inScope) {
    text = fromHost.substr(topFromHost.size());
  } else {
    outside = HostFolder(url) + url.path;
    text = outside;
  }
  // A link an earlier run rewrote carries the extension the name got;
  // the name is made again from the URL it stands for.
  if (fromLocalName) text = WithoutBrowserExtensionView(text);
  std::string local;
  if (!MakeLocalName(page.storeFolder, text, &local,
                     browserNames ? std::optional<LinkRole>(spot.role) : std::nullopt))
    return verdict;

  // 6, 8. Judged by the task's rules (link_rules.h); what a page needs to
  // render comes from anywhere.
  const bool web = url.kind == UrlScheme::Http || url.kind == UrlScheme::Https;
  const bool requisite = web && (settings.filterFlags & kFilterPageRequisites) && IsRequisite(spot.role);
  verdict.refused =
      requisite ? FilterReason::None : JudgeLink(settings, {absolute, local, web, sameHost, inScope, level});

  // 10. The key path leads a rewritten link back to its URL.
  verdict.hostAndPath = url.host + KeyPath(url.path, fromLocalName);
  verdict.hostSize = url.host.size();
  verdict.scheme = url.kind;
  verdict.port = url.explicitPort ? url.port : 0;
  verdict.fromLocalName = fromLocalName;
  verdict.local = std::move(local);
  verdict.value = std::string(value);
  verdict.fragment = std::string(fragment);
  if (verdict.refused != FilterReason::None) {
    // 13. A refused web link leads to the web, not to a local file that
    // the run does not write; any other keeps its text.
    verdict.outcome = LinkOutcome::Refused;
    if (web && !value.empty() && value != absolute) verdict.rewrite = std::move(absolute.append(fragment));
  } else {
    verdict.outcome = LinkOutcome::Queued;
  }
  return verdict;
}

}  // namespace

bool LinkText(const LinkVerdict& verdict, const PageContext& page, bool browserNames, const LinkFixes::Fix* fix,
              std::optional<std::string>* rewrite) {
  // 11. The link from this page to the local file, or to where the run has
  // since put it.
  std::string rel;
  if (fix && !fix->local) {
    rel = fix->target;
  } else {
    rel = RelativeLink(page.storeFolder, page.pageLocalPath, fix ? fix->target : verdict.local);
    if (rel.size() > kMaxLocalName) return false;
    if (browserNames) rel = BrowserLink(rel);
  }
  if (verdict.outcome == LinkOutcome::Refused) {
    *rewrite = verdict.rewrite;
    return true;
  }
  // 12. Accepted: rewritten.  A link to this very page ("", "#top") stays
  // as it is.
  if (!verdict.value.empty() && verdict.value != rel) *rewrite = std::move(rel.append(verdict.fragment));
  return true;
}

LinkOutcome ListLink(const LinkVerdict& verdict, Task* task, bool forced) {
  UrlList& filtered = *task->filteredList;
  if (verdict.outcome == LinkOutcome::Refused) {
    // 13. Refused: listed once.
    if (!filtered.ContainsPath(verdict.hostAndPath))
      filtered.Add(verdict.hostAndPath.c_str(), verdict.local.c_str(), std::string(verdict.host()).c_str(), 0, 0,
                   verdict.scheme, verdict.port, verdict.refused);
    return LinkOutcome::Refused;
  }
  // 12. Accepted: queued unless known in this run.
  uint32_t flags = forced ? (kItemForced | kItemNoScan) : 0;
  if (verdict.fromLocalName) flags |= kItemFromLocalName;
  const std::string_view path = verdict.path();
  if (!forced && (task->downloadedList->ContainsPath(path) || task->fileQueue->Knows(path) ||
                  filtered.ContainsPath(verdict.hostAndPath)))
    return LinkOutcome::Known;
  task->fileQueue->Add(verdict.path(), verdict.local.c_str(), std::string(verdict.host()).c_str(), 0, flags,
                       verdict.scheme, verdict.port);
  const TaskSettings& settings = task->settings();
  if (settings.queueTopEnabled && ExtensionListed(verdict.local, settings.queueTopExts)) {
    task->fileQueue->PromoteExtensions(settings.queueTopExts);
  } else if (settings.queueBottomEnabled && ExtensionListed(verdict.local, settings.queueBottomExts)) {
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
  if (!LinkText(verdict, page, browserNames, task->linkFixes.Find(verdict.local), rewrite)) return LinkOutcome::Ignored;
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
