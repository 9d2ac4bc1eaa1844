#include "engine/filter_reason.h"

namespace ov {

const char* FilterReasonText(FilterReason reason) {
  switch (reason) {
    case FilterReason::None: return "";
    case FilterReason::Scheme: return "not http";
    case FilterReason::OtherHost: return "another host";
    case FilterReason::OutOfRange: return "out of range";
    case FilterReason::TooDeep: return "too deep";
    case FilterReason::Kind: return "file kind";
    case FilterReason::Size: return "file size";
    case FilterReason::FileCount: return "file-count limit";
    case FilterReason::MirrorSize: return "mirror-size limit";
    case FilterReason::SkipList: return "always-skip list";
    case FilterReason::TextWords: return "text words";
    case FilterReason::UrlWords: return "URL words";
    case FilterReason::TitleWords: return "title words";
    case FilterReason::Keywords: return "keywords";
    case FilterReason::RobotsTxt: return "robots.txt";
    case FilterReason::UrlPattern: return "URL pattern";
  }
  return "";
}

}  // namespace ov
