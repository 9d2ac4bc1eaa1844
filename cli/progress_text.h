// The texts of the tool's progress display: one line per download thread
// with the columns of the statistics window (path, size, percent, rate),
// a line of totals, and the counting of a run's events from its log lines.
// Pure functions, so that every format can be checked by table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/size_text.h"

namespace ov::cli {

// An elapsed time: "M:SS" below an hour, else "H:MM:SS".
std::string ElapsedText(uint64_t ms);

// `text` cut to at most `width` characters; a cut text keeps its end behind
// "..." (the end of a path says most).
std::string FitLeft(std::string_view text, size_t width);

// What one statistics row shows.
struct ThreadRow {
  bool active = false;  // the slot has a running thread
  std::string path;     // what it fetches
  uint64_t bytesReceived = 0;
  uint64_t contentLength = 0;  // 0: not announced
  uint32_t bytesPerSecond = 0;
};

// "  1 /guide/index.htm    12.40 K  50 %   3.20 K/sec", at most `width`
// characters; an inactive slot reads "idle".  Slots are shown from 1.
std::string ThreadLine(int slot, const ThreadRow& row, size_t width);

// What a run has done so far.
struct RunTotals {
  uint32_t stored = 0;
  uint32_t unchanged = 0;
  uint32_t filtered = 0;
  uint32_t failed = 0;  // URLs dropped for a failure
  uint32_t queued = 0;
  uint64_t bytes = 0;     // of the stored files
  uint64_t arriving = 0;  // received so far of the files still arriving
};

// "stored 12  unchanged 3  filtered 7  queued 20  30.12 K  0:04", at most
// `width` characters; the bytes are those stored and those arriving, so the
// count moves while one large file comes in.
std::string TotalsLine(const RunTotals& totals, uint64_t elapsedMs, size_t width);

// The event a task's log line stands for.
enum class LogEvent { Other, Stored, Unchanged, Filtered, Failed };

// Classifies a log line by the forms the task controller writes: a stored
// line is "<path> was stored in <local>, size=<n>" (*bytes gets n), the
// others "<path> was not changed" and "<path> was filtered", which may end
// in the refusing rule between parentheses.  Paths begin with "/".  A
// failed one is "<URL> was not stored: <reason>" with the whole URL.
// Every other line (started, finished, aborted) is Other.
LogEvent ClassifyLogLine(std::string_view line, uint64_t* bytes);

// Adds the line's event to the totals.
void CountLogLine(std::string_view line, RunTotals* totals);

}  // namespace ov::cli
