// TerminalUi: what the task controller shows, on a text terminal.
//
//   TerminalUi ui(options);
//   ... the controller calls it while it handles commands and reports ...
//   ui.Watch(task);                       // the run to show
//   while (!ui.RunEnded(task)) { pump...; ui.Redraw(tick); }
//
// With a live terminal (stderr is one, and not --quiet) it keeps a block of
// one line per download thread (path, size, percent, rate, like the
// statistics window) and a line of totals, redrawn in place at most ten
// times a second.  Without one it writes one line per log event.  With
// --quiet it writes nothing but errors.
//
// There is no settings sheet on a terminal: EditTaskSettings says why the
// task is not valid and refuses.  AskYesNo asks when the terminal is
// interactive and answers No otherwise.
//
// Threads: the controller calls it under its message target's lock; the
// owner calls Watch, Redraw and the queries under the same lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/task_ui.h"
#include "cli/progress_text.h"
#include "platform/clock.h"

namespace ov::cli {

struct TerminalUiOptions {
  FILE* out = stderr;        // progress, log lines and errors
  bool live = false;         // draw the thread block in place
  bool quiet = false;        // nothing but errors
  bool interactive = false;  // questions may be asked on the terminal
  bool nameLines = false;    // log lines begin with the task's name (several tasks at once)
  size_t width = 80;         // of the terminal
  FILE* in = stdin;          // where answers are read
};

// How many failed URLs a run's summary names.
constexpr size_t kFailuresKept = 5;

// The shortest time between two redraws of the live block.
constexpr uint32_t kRedrawIntervalMs = 100;

class TerminalUi final : public TaskUi {
 public:
  explicit TerminalUi(const TerminalUiOptions& options, Clock& clock = SystemClock());

  // --- TaskUi -----------------------------------------------------------------
  void TaskRowAdded(Task* task) override;
  void TaskRowRemoved(Task* task) override;
  void TaskImageChanged(Task* task, int32_t image) override;
  void UpdateThreadRow(const FetchRecord& record, int32_t priority, int position) override;
  void UpdateAllRows(Task* task) override;
  void ShowPriority(int position, int32_t priority) override;
  void ShowThreadActive(int position, bool active) override;
  void RefreshCommandStates() override {}
  bool AskYesNo(const char* caption, const char* text) override;
  bool EditTaskSettings(Task* task, const char* caption) override;
  void LogLineAdded(Task* task, const char* line) override;
  void RunEnded(Task* task) override;
  void SettingsNotSaved(const char* reason) override;

  // --- For the owner -------------------------------------------------------------
  // Shows the run of `task` from now on: totals and elapsed time start at 0.
  void Watch(Task* task);
  // Draws the live block when it is due (or `force`).  True when drawn.
  bool Redraw(bool force = false);
  // Runs of `task` that ended since the last Watch of it.
  int RunsEnded(Task* task) const;
  // The task's row image; 0 before it has one.
  int32_t ImageOf(Task* task) const;
  // The totals of the watched run: stored and unchanged as its log lines
  // counted them, filtered and queued as its lists hold them now (the
  // filtered list also holds the links that were refused without a fetch).
  const RunTotals& totals();
  uint64_t ElapsedMs() const;
  // The first kFailuresKept lines of URLs of the watched run that were not
  // stored for a failure, in their order.
  const std::vector<std::string>& FirstFailures() const { return firstFailures_; }
  // Without a live block (and not --quiet): writes the line of every thread
  // that is fetching a file, as the block would show it.  False when none
  // is, or nothing was written.
  bool WriteThreadLines();
  // Writes an error line, also with --quiet; the live block is drawn anew
  // below it.
  void Error(const std::string& text);
  // Writes a line unless --quiet.
  void Say(const std::string& text);

 private:
  void ClearBlock();
  void ReadLists();

  TerminalUiOptions options_;
  Clock& clock_;
  Task* watched_ = nullptr;
  uint32_t watchTick_ = 0;
  uint32_t lastDrawTick_ = 0;
  bool drawnOnce_ = false;
  int blockLines_ = 0;  // lines of the block on the screen now
  ThreadRow rows_[kMaxThreads];
  RunTotals totals_;
  std::vector<std::string> firstFailures_;
  std::map<Task*, int32_t> images_;
  std::map<Task*, int> runsEnded_;
};

}  // namespace ov::cli
