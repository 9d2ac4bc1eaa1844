// Texts the tool prints about tasks and runs: how a run ended, the state of
// a task's last run as its log tells it, and times.  Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/time_types.h"

namespace ov::cli {

// How a run ended, from the task's state when its last thread ended, as
// one clause ("finished", "could not connect to h", ...).
std::string EndStateText(int32_t state, const std::string& host);

// The last run of a task as its event log tells it: "finished", "aborted",
// "interrupted" (started but never ended: the program was killed), or
// "never run".  Lines end with CR LF or LF.
std::string LastRunState(std::string_view log, const std::string& startUrl);

// A UTC file time as local "YYYY-MM-DD HH:MM"; "never" when its low 32 bits
// are 0 (the settings' own rule).
std::string LocalTimeText(const FILETIME& utc, Clock& clock);

// A log exported with CR LF line ends, with LF ones.
std::string WithNewlines(std::string_view log);

}  // namespace ov::cli
