// Running tasks from the command line: one task to its end (`mirror`,
// `run`), or every task by its schedule (`daemon`).
#pragma once

#include "cli/cli_app.h"

namespace ov::cli {

// How often the main thread looks up from the message pump to flush the
// log, redraw the progress and notice Ctrl-C.
constexpr uint32_t kPumpWaitMs = 50;

// How often, while a stopped run waits for its files in flight, their
// progress lines are written when there is no live block.
constexpr uint64_t kStopProgressMs = 2000;

// Starts `task` (in the controller's list, not running) and pumps messages
// until its run has ended and no thread runs; a lost connection that the
// task retries is waited for.  Ctrl-C stops the run as the Stop command
// does.  Then saves every task and prints the summary.  Returns the exit
// status: kExitOk for a run that finished normally, kExitInterrupted after
// Ctrl-C, kExitFailed otherwise.
int RunToEnd(CliApp& app, Task* task);

// Lists every stored task and lets the scheduler start them until Ctrl-C
// (or SIGTERM); then stops the runs and saves.  Each run's end is saved
// at once.  Returns kExitInterrupted when runs were going at Ctrl-C,
// kExitOk when none was, kExitFailed when the settings could not be saved.
int RunDaemon(CliApp& app);

}  // namespace ov::cli
