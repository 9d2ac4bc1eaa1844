#include "engine/link_rules.h"

#include <initializer_list>

#include "common/text_helpers.h"

namespace ov {

namespace {

// The text from the last "." on, which the classifiers look at; empty when
// there is no ".".
std::string_view ExtensionTail(std::string_view text) {
  const size_t dot = text.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : text.substr(dot);
}

bool TailStartsWithAny(std::string_view tail, std::initializer_list<std::string_view> patterns) {
  if (tail.empty()) return false;
  for (std::string_view p : patterns) {
    // The byte after the "." tells most patterns apart at once.
    if (tail.size() < p.size() || FoldAscii(tail[1]) != FoldAscii(p[1])) continue;
    if (HasPrefixNoCase(tail, p)) return true;
  }
  return false;
}

bool TailIsArchive(std::string_view tail) {
  return TailStartsWithAny(tail, {".ZIP", ".TAR", ".GZ", ".RPM", ".LHA", ".LZH", ".ARC", ".RAR", ".ARJ", ".Z"});
}
bool TailIsExecutable(std::string_view tail) { return TailStartsWithAny(tail, {".EXE", ".COM"}); }
bool TailIsMedia(std::string_view tail) {
  return TailStartsWithAny(tail, {".GIF", ".PNG", ".JPG", ".WMF", ".WAV", ".MID", ".AIF", ".SND"});
}

}  // namespace

bool IsArchive(std::string_view text) { return TailIsArchive(ExtensionTail(text)); }

bool IsExecutable(std::string_view text) { return TailIsExecutable(ExtensionTail(text)); }

bool IsMedia(std::string_view text) { return TailIsMedia(ExtensionTail(text)); }

bool IsPageName(std::string_view text) {
  return TailStartsWithAny(ExtensionTail(text),
                           {".HTM", ".SHTM", ".ASP", ".CGI", ".PHP", ".PL", ".EXE?", ".DLL?", ".PM"});
}

FilterReason JudgeLink(const TaskSettings& s, const LinkFacts& link) {
  const int32_t filter = s.filterFlags;
  const bool always = ExtensionListed(link.local, s.alwaysDownloadExts);
  if (!link.webScheme) return FilterReason::Scheme;
  const std::string_view tail = ExtensionTail(link.absolute);
  if (TailIsMedia(tail)) {
    if (!always && !(filter & kFilterAllPictures)) {
      if (!link.sameHost && (filter & kFilterSitePictures)) return FilterReason::OtherHost;
      if (!link.inScope && (filter & kFilterRangePictures)) return FilterReason::OutOfRange;
    }
  } else {
    if (!link.sameHost) return FilterReason::OtherHost;
    if (!link.inScope) return FilterReason::OutOfRange;
    if (s.maxDepth != 0 && link.level > s.maxDepth) return FilterReason::TooDeep;
  }
  const bool kindsWanted = (filter & (kFilterAllFiles | kFilterApplications)) != 0;
  if (!always && !kindsWanted && (TailIsArchive(tail) || TailIsExecutable(tail))) return FilterReason::Kind;
  if (!always && ExtensionListed(link.local, s.alwaysSkipExts)) return FilterReason::SkipList;
  return FilterReason::None;
}

}  // namespace ov
