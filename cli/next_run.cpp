#include "cli/next_run.h"

#include <cstdio>

#include "scheduler/schedule_time.h"

namespace ov::cli {

NextRun ComputeNextRun(const TaskSettings& settings, Clock& clock, MissedStart missed) {
  NextRun next;
  ScheduleStart start;
  if (!ComputeScheduleStart(settings, clock, &start, missed)) return next;
  DueTime due;
  if (!ComputeDueTime(start.time, start.kind, clock.NowLocal(), &due)) return next;
  if (start.kind == ScheduleKind::Now) {
    next.kind = NextRun::AtStart;
    next.late = start.late;
    return next;
  }
  next.kind = NextRun::At;
  next.due = U64ToFileTime(due.due);
  return next;
}

std::string NextRunText(const TaskSettings& settings, Clock& clock) {
  const NextRun next = ComputeNextRun(settings, clock, MissedStart::CatchUp);
  if (next.kind == NextRun::None) return "-";
  if (next.kind == NextRun::AtStart) return next.late ? "daemon start (late)" : "daemon start";
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(next.due, &st)) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  return buf;
}

}  // namespace ov::cli
