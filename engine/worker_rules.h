// The decisions a download thread makes about one URL, apart from the
// HTTP work: limits and extension lists, the kind and size filter, the
// up-to-date check and the page word filters.  Pure functions, so each rule
// is tested by a table.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/filter_reason.h"
#include "engine/task_run.h"
#include "platform/time_types.h"
#include "tasks/task_settings.h"

namespace ov {

// True when one of the list's words occurs in `text` as a whole word,
// ignoring the case of ASCII letters: between the start of the text or a
// character that is neither a letter nor a digit, and the end of the text
// or such a character.  Bytes from 0x80 up count as letters, so a word
// never matches the start of a longer word in another script.
bool ContainsAnyWord(std::string_view text, std::string_view list);

// Limits and extension lists, before any request (forced items pass).
struct PreFilterInput {
  const char* localPath;
  uint32_t itemFlags;
  int downloadedCount;       // files stored or found unchanged, and those in flight
  uint64_t downloadedTotal;  // their bytes
};
// The rule that refuses the URL (reported filtered), or None.
FilterReason RefusedBeforeProbe(const TaskSettings& s, const PreFilterInput& in);

// The kind and size filter, after the probe.
struct KindFilterInput {
  uint64_t contentLength;
  uint32_t contentClass;
  bool onStartHost;
  bool pathInTopRange;  // the URL's path begins with the top path, ignoring case
};
bool RefusedByKindAndSize(const TaskSettings& s, const KindFilterInput& in);

// The up-to-date check for a local copy that exists.
enum class FreshnessVerdict {
  FetchWhole,  // rangeStart stays 0
  Unchanged,   // reported unchanged, no GET
  Resume,      // rangeStart = the local size
};
struct FreshnessInput {
  uint64_t contentLength;         // from the probe; 0 when absent
  SYSTEMTIME lastModified;        // from the probe; all zero when absent
  uint64_t localSize;
  SYSTEMTIME localLastWrite;      // UTC
  bool rewrittenPage;             // a page whose links we rewrote
};
FreshnessVerdict CheckFreshness(const FreshnessInput& in);

// Whether the file an earlier fetch left beside a local name (localSize,
// localLastWrite: the side file's) is resumed by range, rather than fetched
// whole over: it holds something, the server's copy is not newer, and the
// probe tells it is the same resource (a longer announced length, or a
// Last-Modified without a length).
bool ResumesSideFile(const FreshnessInput& in);

bool IsZeroTime(const SYSTEMTIME& st);

// The page word filters over a stored page's text, in their order: main
// text, URLs, title, keywords.  The URL words are looked for in the page's
// text and in its own URL's path and query (`pathAndQuery`).  The filter
// that refuses the page, or None.
FilterReason RefusedByWordFilters(const TaskSettings& s, std::string_view page, std::string_view pathAndQuery);

// --- A URL's transport failure and the run ----------------------------------
// A failure of one URL on the start host below HTTP (a reset, a close
// before the answer, a cut body, a time-out, a redirect that loops or
// leads off the web) drops that URL alone: it is reported with its reason
// and the run goes on.  The run ends only when the start page itself could
// not be had, or when the start host has stopped answering altogether:
// kStartHostSilenceLimit requests in a row, over all threads of the task,
// failed at the connection level with no answer of the start host between
// them (any HTTP answer starts the count again).  One dropped request in a
// hundred then never ends a run; a server that is down ends it after a few
// quick failures, or after that many time-outs.
inline constexpr uint32_t kStartHostSilenceLimit = 8;

// The failures that say the server did not answer at all (as opposed to
// an answer that leads nowhere, such as a redirect loop).
bool IsConnectionLevelFailure(uint32_t code);

struct TransportFailureInput {
  uint32_t code;          // the WinINet code of the failure
  bool startPage;         // the URL is the run's start page
  bool startAnswered;     // some request of the run was answered by the start host
  uint32_t silentInARow;  // the start host's connection-level failures in a row, this one included
};
struct TransportVerdict {
  bool endsRun = false;
  RunEvent how = RunEvent::Failed;  // when it ends the run: how the task is marked
};
// What the failure does: drop the URL, or end the run and how.  (Retries of
// the URL come before this rule: it judges the failure that drops it.)
TransportVerdict JudgeTransportFailure(const TransportFailureInput& in);

}  // namespace ov
