#include "engine/link_handler.h"

#include <new>
#include <string>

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

LinkOutcome HandleLink(PageContext& page, Task* task, const LinkSpot& spot, std::optional<std::string>* rewrite) {
  if (spot.cut) return LinkOutcome::Ignored;

  // 1. The "#" part is no part of the link; a rewrite keeps it behind.
  const size_t hash = spot.value.find('#');
  const std::string_view value = spot.value.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : spot.value.substr(hash);

  // 2-3. Resolve and crack.  A relative link that an earlier run wrote
  // for the browser is the stored name percent-encoded once more.
  // Such a link names a browser-ready local name, not the URL itself.
  const TaskSettings& settings = task->settings();
  const bool browserNames = (settings.filterFlags & kFilterBrowserNames) != 0;
  const bool fromLocalName = page.keptLinks && browserNames && IsRelativePath(value);
  std::string decoded;
  if (fromLocalName) decoded = BrowserLinkDecoded(value);
  std::string absolute;
  if (!CombineUrl(page.pageUrl, decoded.empty() ? value : std::string_view(decoded), &absolute) || absolute.size() > kMaxUrl) return LinkOutcome::Ignored;
  if (spot.role == LinkRole::Base) {
    // Only the first base counts; every one is emptied.
    if (!page.baseSet) page.pageUrl = absolute;
    page.baseSet = true;
    *rewrite = std::string();
    return LinkOutcome::Based;
  }
  UrlParts url;
  if (!CrackUrl(absolute, &url, CrackMode::AllowOpaque)) return LinkOutcome::Ignored;

  const std::string_view fromHost = FromHostOn(absolute);
  std::string_view topFromHost = FromHostOn(page.topUrl);

  // 4-5. Scheme and range.  The host the start URL redirected to is the
  // top URL's as well.
  bool sameHost = EqualsNoCase(url.host, page.topHost);
  const std::string redirectedTop = sameHost ? std::string() : task->RedirectedTop();
  UrlParts redirected;
  if (!redirectedTop.empty() && CrackUrl(redirectedTop, &redirected) && EqualsNoCase(url.host, redirected.host)) {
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
    return LinkOutcome::Ignored;

  // 6, 8. Judged by the task's rules (link_rules.h); what a page needs to
  // render comes from anywhere.
  const bool web = url.kind == UrlScheme::Http || url.kind == UrlScheme::Https;
  const bool requisite = web && (settings.filterFlags & kFilterPageRequisites) && IsRequisite(spot.role);
  const FilterReason refused =
      requisite ? FilterReason::None : JudgeLink(settings, {absolute, local, web, sameHost, inScope, level});
  const bool accept = refused == FilterReason::None;

  // 10. The key path leads a rewritten link back to its URL.
  const std::string path = KeyPath(url.path, fromLocalName);
  const std::string hostAndPath = url.host + path;

  // 11. The link from this page to the local file, or to where the run has
  // since put it.
  const LinkFixes::Fix* fix = task->linkFixes.Find(local);
  std::string rel;
  if (fix && !fix->local) {
    rel = fix->target;
  } else {
    rel = RelativeLink(page.storeFolder, page.pageLocalPath, fix ? fix->target : local);
    if (rel.size() > kMaxLocalName) return LinkOutcome::Ignored;
    if (browserNames) rel = BrowserLink(rel);
  }

  if (!accept) {
    // 13. Refused: listed once.  A web link leads to the web, not to a local
    // file that the run does not write; any other keeps its text.
    if (!task->filteredList->ContainsPath(hostAndPath))
      task->filteredList->Add(hostAndPath.c_str(), local.c_str(), url.host.c_str(), 0, 0, url.kind,
                              url.explicitPort ? url.port : 0, refused);
    if (web && !value.empty() && value != absolute) *rewrite = std::move(absolute.append(fragment));
    return LinkOutcome::Refused;
  }

  // 12. Accepted: rewritten, then queued unless known in this run.
  // A link to this very page ("", "#top") stays as it is.
  if (!value.empty() && value != rel) *rewrite = std::move(rel.append(fragment));
  uint32_t flags = page.forced ? (kItemForced | kItemNoScan) : 0;
  if (fromLocalName) flags |= kItemFromLocalName;
  if (!page.forced && (task->downloadedList->ContainsPath(path) || task->fileQueue->Knows(path) ||
                       task->filteredList->ContainsPath(hostAndPath)))
    return LinkOutcome::Known;
  task->fileQueue->Add(path.c_str(), local.c_str(), url.host.c_str(), 0, flags, url.kind,
                       url.explicitPort ? url.port : 0);
  if (settings.queueTopEnabled && ExtensionListed(local, settings.queueTopExts)) {
    task->fileQueue->PromoteExtensions(settings.queueTopExts);
  } else if (settings.queueBottomEnabled && ExtensionListed(local, settings.queueBottomExts)) {
    task->fileQueue->DemoteExtensions(settings.queueBottomExts);
  }
  return LinkOutcome::Queued;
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
