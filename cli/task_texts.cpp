#include "cli/task_texts.h"

#include <cstdio>

#include "app/task_controller.h"
#include "engine/task_state.h"
#include "platform/http.h"

namespace ov::cli {

namespace {

std::string Filled(const char* pattern, const std::string& text) {
  std::string out(pattern);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

}  // namespace

std::string EndStateText(int32_t state, const RunPlace& place) {
  const std::string& host = place.host;
  const std::string at = host + " port " + std::to_string(place.port);
  const std::string via = place.proxy.empty() ? "" : " through the proxy " + place.proxy;
  switch (state) {
    case kStateRunning:
    case kStateFinished:
      return "finished";
    case kStateStopRequested:
      return "stopped";
    case kStateSuspended:
      return "suspended";
    case kStateDeleteRequested:
      return "deleted";
    case kStateNoConnection:
      return "failed: the computer is off line";
    case kStateConnectFailed:
      if (place.proxy.empty() && place.failure == kInternetNameNotResolved)
        return "failed: the host name " + host + " does not resolve";
      if (place.failure == kInternetCannotConnect)
        return "failed: could not connect to " + at + via + " (nothing accepted the connection)";
      return "failed: could not connect to " + at + via;
    case kStateConnectionLost:
      return "aborted: the connection to " + host + " was lost";
    case kStateConnectionTimedOut:
      return "aborted: the connection to " + host + " timed out";
    case kStateWaiting:
      return "waiting to reconnect";
    default:
      return "failed";
  }
}

std::string LastRunState(std::string_view log, const std::string& startUrl) {
  const std::string finished = Filled(log_text::kFinished, startUrl);
  const std::string aborted = Filled(log_text::kAborted, startUrl);
  const std::string started = Filled(log_text::kStarted, startUrl);
  // The last line that opens or closes a run decides.
  size_t end = log.size();
  while (end > 0) {
    size_t start = log.rfind('\n', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = log.substr(start, end - start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind(finished, 0) == 0) return "finished";
    // An aborted line may name the URL and reason behind a ": ".
    if (line == aborted || line.rfind(aborted + ": ", 0) == 0) return "aborted";
    if (line.rfind(started, 0) == 0) return "interrupted";
    end = start == 0 ? 0 : start - 1;
  }
  return "never run";
}

std::string LocalTimeText(const FILETIME& utc, Clock& clock) {
  if (utc.dwLowDateTime == 0) return "never";
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(clock.UtcToLocal(utc), &st)) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute);
  return buf;
}

std::string FilteredByReasonText(const uint32_t (&counts)[kFilterReasonCount]) {
  std::string text;
  for (int r = 0; r < kFilterReasonCount; ++r) {
    if (counts[r] == 0) continue;
    if (!text.empty()) text += ", ";
    const char* words = FilterReasonText(static_cast<FilterReason>(r));
    text += std::to_string(counts[r]) + " " + (*words ? words : "other");
  }
  return text;
}

std::string LimitsText(const TaskSettings& s, const uint32_t (&counts)[kFilterReasonCount]) {
  std::string text;
  auto say = [&text](const std::string& limit, uint32_t refused) {
    if (refused == 0) return;
    if (!text.empty()) text += ' ';
    text += "The " + limit + " ended the run's growth: " + std::to_string(refused) +
            (refused == 1 ? " URL was" : " URLs were") + " not fetched.";
  };
  say("file-count limit (" + std::to_string(s.maxFileCount) + (s.maxFileCount == 1 ? " file)" : " files)"),
      counts[static_cast<int>(FilterReason::FileCount)]);
  say("mirror-size limit (" + std::to_string(s.maxMirrorSizeMb) + " MB)",
      counts[static_cast<int>(FilterReason::MirrorSize)]);
  return text;
}

std::string WithNewlines(std::string_view log) {
  std::string out;
  out.reserve(log.size());
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') continue;
    out += log[i];
  }
  return out;
}

}  // namespace ov::cli
