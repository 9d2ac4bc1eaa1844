#include "engine/worker_rules.h"

#include <string>

#include "common/text_helpers.h"
#include "engine/fetch_record.h"
#include "engine/queue_item.h"
#include "platform/http.h"

namespace ov {

namespace {
constexpr uint64_t kMb = 1u << 20;

// A time that cannot be converted counts as 0, so it sorts before valid dates, and two such times
// compare equal.
int CompareTimes(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  FILETIME fa, fb;
  const bool okA = SystemTimeToFileTime(a, &fa);
  const bool okB = SystemTimeToFileTime(b, &fb);
  const uint64_t va = okA ? FileTimeToU64(fa) : 0;
  const uint64_t vb = okB ? FileTimeToU64(fb) : 0;
  return va < vb ? -1 : (va > vb ? 1 : 0);
}

bool IsWordCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}
}  // namespace

bool ContainsAnyWord(std::string_view text, std::string_view list) {
  if (text.empty()) return false;
  for (const std::string& word : SplitWordList(list)) {
    for (size_t from = 0;;) {
      const size_t at = FindNoCase(text.substr(from), word);
      if (at == std::string_view::npos) break;
      const size_t begin = from + at;
      const size_t end = begin + word.size();
      // The neighbours are read from the whole text, not from the searched remainder, so a word's
      // left edge is still judged correctly after `from` has moved on.
      const bool startsWord = begin == 0 || !IsWordCharacter(text[begin - 1]);
      const bool endsWord = end == text.size() || !IsWordCharacter(text[end]);
      if (startsWord && endsWord) return true;
      // A rejected match does not end the search. For "cat" in "concat cat", the match at 3 fails
      // because "n" precedes it; the search resumes at 4 and accepts the one at 7.
      from = begin + 1;
    }
  }
  return false;
}

FilterReason RefusedBeforeProbe(const TaskSettings& s, const PreFilterInput& in) {
  const bool countReached = s.maxFileCount != 0 && in.downloadedCount >= s.maxFileCount;
  const bool mirrorFull =
      s.maxMirrorSizeMb != 0 && static_cast<uint64_t>(s.maxMirrorSizeMb) * kMb <= in.downloadedTotal;
  const std::string_view ext = in.localPath ? in.localPath : "";
  const bool always = ExtensionListed(ext, s.alwaysDownloadExts);
  const bool never = !always && ExtensionListed(ext, s.alwaysSkipExts);
  if ((in.itemFlags & kItemForced) || always) return FilterReason::None;
  if (never) return FilterReason::SkipList;
  if (countReached) return FilterReason::FileCount;
  if (mirrorFull) return FilterReason::MirrorSize;
  return FilterReason::None;
}

bool RefusedByKindAndSize(const TaskSettings& s, const KindFilterInput& in) {
  const int32_t f = s.filterFlags;
  if (s.maxFileSizeMb == 0) return false;
  if (in.contentLength <= static_cast<uint64_t>(s.maxFileSizeMb) * kMb) return false;
  if (in.contentClass == kContentUnknown) return false;
  if (f & kFilterAllFiles) return false;
  if (in.contentClass == kContentPage) return false;
  if (in.contentClass == kContentApplication && (f & kFilterApplications)) return false;
  if (in.contentClass == kContentMedia && (f & kFilterMultimedia)) return false;
  if (in.contentClass == kContentImage &&
      ((f & kFilterAllPictures) || ((f & kFilterSitePictures) && in.onStartHost) ||
       ((f & kFilterRangePictures) && in.pathInTopRange)))
    return false;
  return true;
}

bool IsZeroTime(const SYSTEMTIME& st) {
  return st.wYear == 0 && st.wMonth == 0 && st.wDay == 0 && st.wHour == 0 && st.wMinute == 0 &&
         st.wSecond == 0 && st.wMilliseconds == 0;
}

FreshnessVerdict CheckFreshness(const FreshnessInput& in) {
  const bool hasLastModified = !IsZeroTime(in.lastModified);
  if (in.rewrittenPage) {
    // A page on disk is not the server's bytes: its links were rewritten, so
    // its size says nothing.  Only a date can show it unchanged, and it is
    // never resumed.
    if (hasLastModified && CompareTimes(in.lastModified, in.localLastWrite) <= 0) return FreshnessVerdict::Unchanged;
    return FreshnessVerdict::FetchWhole;
  }
  if (hasLastModified && CompareTimes(in.lastModified, in.localLastWrite) > 0) return FreshnessVerdict::FetchWhole;
  // With neither length nor date there is nothing to compare; without this line the size test
  // below would call any local file unchanged.
  if (in.contentLength == 0 && !hasLastModified) return FreshnessVerdict::FetchWhole;
  // The server's copy is not known to be newer here, so size decides: 400 local bytes of 1000
  // resume, 1000 of 1000 are unchanged.
  if (in.localSize >= in.contentLength) return FreshnessVerdict::Unchanged;
  return FreshnessVerdict::Resume;
}

bool ResumesSideFile(const FreshnessInput& in) {
  const bool hasLastModified = !IsZeroTime(in.lastModified);
  if (in.localSize == 0) return false;
  if (hasLastModified && CompareTimes(in.lastModified, in.localLastWrite) > 0) return false;
  if (in.contentLength != 0) return in.localSize < in.contentLength;
  return hasLastModified;
}

FilterReason RefusedByWordFilters(const TaskSettings& s, std::string_view page, std::string_view pathAndQuery) {
  const int32_t f = s.filterFlags;
  // The first refusal stands, as each later filter checks that none was set before it.
  FilterReason refuse = FilterReason::None;
  // Both markers are found in the whole text before the title is cut out.
  const size_t titleAt = FindNoCase(page, "<title>");
  const size_t keywordsAt = FindNoCase(page, "name=\"keywords\"");

  if ((f & kFilterTextWords) && !ContainsAnyWord(page, s.textWords)) refuse = FilterReason::TextWords;
  if ((f & kFilterUrlWords) && refuse == FilterReason::None && !ContainsAnyWord(page, s.urlWords) &&
      !ContainsAnyWord(pathAndQuery, s.urlWords))
    refuse = FilterReason::UrlWords;
  if ((f & kFilterTitleWords) && titleAt != std::string_view::npos) {
    // Skips the 7 characters of the opening tag; without a closing tag the title runs to the end
    // of the page.
    std::string_view title = page.substr(titleAt + 7);
    const size_t end = FindNoCase(title, "</title>");
    if (end != std::string_view::npos) title = title.substr(0, end);
    if (refuse == FilterReason::None && !ContainsAnyWord(title, s.titleWords)) refuse = FilterReason::TitleWords;
  }
  if ((f & kFilterKeywords) && keywordsAt != std::string_view::npos) {
    const std::string_view from = page.substr(keywordsAt);
    const size_t content = FindNoCase(from, "content=\"");
    if (content != std::string_view::npos) {
      std::string_view words = from.substr(content + 9);
      const size_t end = words.find("\">");
      if (end != std::string_view::npos) words = words.substr(0, end);
      if (refuse == FilterReason::None && !ContainsAnyWord(words, s.keywords)) refuse = FilterReason::Keywords;
    }
  }
  return refuse;
}

bool IsConnectionLevelFailure(uint32_t code) {
  switch (code) {
    case kInternetTimeout:
    case kInternetNameNotResolved:
    case kInternetCannotConnect:
    case kInternetConnectionAborted:
    case kInternetConnectionReset:
    case kInternetDisconnected:
    case kInternetInvalidServerResponse:
    case kInternetSecurityChannelError:
      return true;
    default:
      return false;
  }
}

TransportVerdict JudgeTransportFailure(const TransportFailureInput& in) {
  const bool cannotConnect = in.code == kInternetNameNotResolved || in.code == kInternetCannotConnect;
  const bool silent = IsConnectionLevelFailure(in.code) && in.silentInARow >= kStartHostSilenceLimit;
  // Nothing of the start host answered yet and it cannot be reached: the
  // run could not connect, whichever URL found out.
  const bool neverReached = cannotConnect && !in.startAnswered;
  if (!in.startPage && !silent && !neverReached) return {};
  TransportVerdict v;
  v.endsRun = true;
  if (neverReached) {
    v.how = RunEvent::CannotConnect;
  } else if (in.code == kInternetTimeout) {
    v.how = RunEvent::TimedOut;
  } else if (in.code == kInternetConnectionAborted || in.code == kInternetConnectionReset ||
             in.code == kInternetDisconnected) {
    v.how = RunEvent::ConnectionLost;
  }
  return v;
}

}  // namespace ov
