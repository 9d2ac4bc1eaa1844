// When the scheduler starts a task next, by its own computation from the
// task's schedule settings at the present moment: what `ottervane tasks`
// shows and what `add` checks an "at=" time against.
#pragma once

#include <string>

#include "platform/clock.h"
#include "scheduler/schedule_time.h"
#include "tasks/task_settings.h"

namespace ov::cli {

struct NextRun {
  enum Kind {
    None,       // no start by itself: no schedule, or nothing left to do
    AtStart,    // as soon as the daemon runs (startup, once, or due already)
    At,         // at `due`
  } kind = None;
  FILETIME due = {};  // local, for At
  bool late = false;  // AtStart for a once-only date that was missed
};

// As Scheduler::ScheduleTask would compute it now, for a task made now
// (Skip) or loaded at the daemon's start (CatchUp).
NextRun ComputeNextRun(const TaskSettings& settings, Clock& clock, MissedStart missed = MissedStart::Skip);

// "-", "daemon start", "daemon start (late)" or the local "YYYY-MM-DD HH:MM"
// of the due time, as the daemon would see the stored task at its start.
std::string NextRunText(const TaskSettings& settings, Clock& clock);

}  // namespace ov::cli
