// Texts the tool prints about tasks and runs: how a run ended, the state of
// a task's last run as its log tells it, and times.  Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/filter_reason.h"
#include "platform/clock.h"
#include "platform/time_types.h"
#include "tasks/task_settings.h"

namespace ov::cli {

// Where a run went, for the texts of its end.
struct RunPlace {
  std::string host;
  uint16_t port = 0;     // of the start URL
  std::string proxy;     // the proxy the run went through; empty: none
  uint32_t failure = 0;  // the code of the failure that ended the run, 0 when none is known
};

// How a run ended, from the task's state when its last thread ended, as
// one clause ("finished", "failed: the host name h does not resolve", ...).
// A run that could not connect says why when the failure tells it.
std::string EndStateText(int32_t state, const RunPlace& place);

// The last run of a task as its event log tells it: "finished", "aborted",
// "interrupted" (started but never ended: the program was killed), or
// "never run".  Lines end with CR LF or LF.
std::string LastRunState(std::string_view log, const std::string& startUrl);

// A UTC file time as local "YYYY-MM-DD HH:MM"; "never" when its low 32 bits
// are 0 (the settings' own rule).
std::string LocalTimeText(const FILETIME& utc, Clock& clock);

// The filtered URLs of a run counted by the rule that refused them, as
// "3 out of range, 1 title words" in the rules' order; "" when none.
// `counts` is indexed by FilterReason.
std::string FilteredByReasonText(const uint32_t (&counts)[kFilterReasonCount]);

// What a limit that refused URLs says in the summary: "The file-count
// limit (3 files) ended the run's growth: 5 URLs were not fetched."; ""
// when neither limit refused any.
std::string LimitsText(const TaskSettings& settings, const uint32_t (&counts)[kFilterReasonCount]);

// A log exported with CR LF line ends, with LF ones.
std::string WithNewlines(std::string_view log);

}  // namespace ov::cli
