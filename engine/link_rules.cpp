/*
 * Sorts links by the text from their last "." on and decides whether the task follows them. Each
 * class of endings is a constant table built at compile time, and the public classifiers cut off
 * the tail and ask one table. JudgeLink cuts the tail of the absolute URL once for its kind tests,
 * while the two extension lists look at the local name. The first rule that fails gives the
 * reason, so the order of the tests decides what is reported.
 */
#include "engine/link_rules.h"

#include <cstdint>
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

// A class of tails: its patterns, and the letters after the "." that start
// any of them, so that most tails are told apart by one look.
class TailClass {
 public:
  constexpr TailClass(std::initializer_list<std::string_view> patterns) {
    for (std::string_view p : patterns) {
      patterns_[count_++] = p;
      letters_ |= Bit(p[1]);
    }
  }
  bool Holds(std::string_view tail) const {
    // The size test keeps tail[1] in bounds for a lone ".". The letter test only rules tails out:
    // ".gz" and ".gif" share a bit, so the patterns still decide.
    if (tail.size() < 2 || !(letters_ & Bit(tail[1]))) return false;
    for (size_t i = 0; i < count_; ++i)
      if (HasPrefixNoCase(tail, patterns_[i])) return true;
    return false;
  }

 private:
  // A bit per letter, ignoring case; every other byte shares the last bit.
  static constexpr uint32_t Bit(char c) {
    const char f = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return f >= 'a' && f <= 'z' ? 1u << (f - 'a') : 1u << 31;
  }
  // kArchives fills all ten places; a longer list needs a larger array here.
  std::string_view patterns_[10] = {};
  size_t count_ = 0;
  uint32_t letters_ = 0;
};

constexpr TailClass kArchives{".ZIP", ".TAR", ".GZ", ".RPM", ".LHA", ".LZH", ".ARC", ".RAR", ".ARJ", ".Z"};
constexpr TailClass kExecutables{".EXE", ".COM"};
constexpr TailClass kMedia{".GIF", ".PNG", ".JPG", ".WMF", ".WAV", ".MID", ".AIF", ".SND"};
// ".EXE?" needs the query mark: "a.exe?x" is a page name and an executable, "a.exe" only the
// latter.
constexpr TailClass kPageNames{".HTM", ".SHTM", ".ASP", ".CGI", ".PHP", ".PL", ".EXE?", ".DLL?", ".PM"};

bool TailIsArchive(std::string_view tail) {
  return kArchives.Holds(tail);
}
bool TailIsExecutable(std::string_view tail) {
  return kExecutables.Holds(tail);
}
bool TailIsMedia(std::string_view tail) {
  return kMedia.Holds(tail);
}

}  // namespace

bool IsArchive(std::string_view text) { return TailIsArchive(ExtensionTail(text)); }

bool IsExecutable(std::string_view text) { return TailIsExecutable(ExtensionTail(text)); }

bool IsMedia(std::string_view text) { return TailIsMedia(ExtensionTail(text)); }

bool IsPageName(std::string_view text) {
  return kPageNames.Holds(ExtensionTail(text));
}

FilterReason JudgeLink(const TaskSettings& s, const LinkFacts& link) {
  const int32_t filter = s.filterFlags;
  const bool always = ExtensionListed(link.local, s.alwaysDownloadExts);
  if (!link.webScheme) return FilterReason::Scheme;
  const std::string_view tail = ExtensionTail(link.absolute);
  if (TailIsMedia(tail)) {
    // With neither picture switch set, pictures pass from any host; depth is not tested for them.
    if (!always && !(filter & kFilterAllPictures)) {
      if (!link.sameHost && (filter & kFilterSitePictures)) return FilterReason::OtherHost;
      if (!link.inScope && (filter & kFilterRangePictures)) return FilterReason::OutOfRange;
    }
  } else {
    if (!link.sameHost) return FilterReason::OtherHost;
    if (!link.inScope) return FilterReason::OutOfRange;
    // A maxDepth of 0 means no limit; with 2, level 2 passes and level 3 is refused.
    if (s.maxDepth != 0 && link.level > s.maxDepth) return FilterReason::TooDeep;
  }
  // Either flag admits both archives and programs.
  const bool kindsWanted = (filter & (kFilterAllFiles | kFilterApplications)) != 0;
  if (!always && !kindsWanted && (TailIsArchive(tail) || TailIsExecutable(tail))) return FilterReason::Kind;
  if (!always && ExtensionListed(link.local, s.alwaysSkipExts)) return FilterReason::SkipList;
  return FilterReason::None;
}

}  // namespace ov
