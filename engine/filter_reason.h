// Why a URL was refused: the rule that put it in the filtered list.  A link
// refused when a page is scanned, and a URL refused by a download thread,
// carry one; the log line and the run's summary name it.
#pragma once

#include <cstdint>

namespace ov {

enum class FilterReason : uint8_t {
  None = 0,
  Scheme,      // not an http or https link
  OtherHost,   // on another host than the top URL's
  OutOfRange,  // on the top URL's host, outside the top URL
  TooDeep,     // deeper below the top URL than the depth limit
  Kind,        // a file kind the task does not download (programs, archives, pictures)
  Size,        // larger than the file-size limit
  FileCount,   // the file-count limit was reached
  MirrorSize,  // the mirror-size limit was reached
  SkipList,    // its extension is in the always-skip list
  TextWords,   // a page without one of the main-text words
  UrlWords,    // a page without one of the URL words
  TitleWords,  // a page without one of the title words
  Keywords,    // a page without one of the keywords
  RobotsTxt,   // the host's robots.txt refuses it
  UrlPattern,  // it matches an exclude pattern, or none of the include patterns
};
constexpr int kFilterReasonCount = 16;

// A few words for the reason, as the log line and the summary write it:
// "out of range", "title words", ...; "" for None.
const char* FilterReasonText(FilterReason reason);

// Whether the reason is one of the two limits: they stop the run's growth.
inline bool IsLimitReason(FilterReason reason) {
  return reason == FilterReason::FileCount || reason == FilterReason::MirrorSize;
}

}  // namespace ov
