#include "engine/link_rules.h"

#include <initializer_list>

#include "common/text_helpers.h"

namespace ov {

namespace {

bool ExtensionStartsWithAny(std::string_view text, std::initializer_list<std::string_view> patterns) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view tail = text.substr(dot);
  for (std::string_view p : patterns)
    if (HasPrefixNoCase(tail, p)) return true;
  return false;
}

}  // namespace

bool IsArchive(std::string_view text) {
  return ExtensionStartsWithAny(
      text, {".ZIP", ".TAR", ".GZ", ".RPM", ".LHA", ".LZH", ".ARC", ".RAR", ".ARJ", ".Z"});
}

bool IsExecutable(std::string_view text) {
  return ExtensionStartsWithAny(text, {".EXE", ".COM"});
}

bool IsMedia(std::string_view text) {
  return ExtensionStartsWithAny(text, {".GIF", ".PNG", ".JPG", ".WMF", ".WAV", ".MID", ".AIF", ".SND"});
}

bool IsPageName(std::string_view text) {
  return ExtensionStartsWithAny(text,
                                {".HTM", ".SHTM", ".ASP", ".CGI", ".PHP", ".PL", ".EXE?", ".DLL?", ".PM"});
}

FilterReason JudgeLink(const TaskSettings& s, const LinkFacts& link) {
  const int32_t filter = s.filterFlags;
  const bool always = ExtensionListed(link.local, s.alwaysDownloadExts);
  if (!link.webScheme) return FilterReason::Scheme;
  if (IsMedia(link.absolute)) {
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
  if (!always && !kindsWanted && (IsArchive(link.absolute) || IsExecutable(link.absolute))) return FilterReason::Kind;
  if (!always && ExtensionListed(link.local, s.alwaysSkipExts)) return FilterReason::SkipList;
  return FilterReason::None;
}

}  // namespace ov
