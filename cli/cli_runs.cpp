#include "cli/cli_runs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "cli/console.h"
#include "cli/schedule_option.h"
#include "cli/task_texts.h"
#include "common/url_parts.h"
#include "engine/worker.h"
#include "tasks/settings_file.h"

namespace ov::cli {

namespace {

// What the main thread does between two pumps, under the pump's lock.
void Housekeeping(CliApp& app) {
  (void)app.settings().FlushIfDue();
  app.ui().Redraw();
}

// The final save; false (and said) when the file could not be written.
bool SaveEverything(CliApp& app) {
  if (!app.control().SaveAll()) return false;  // the UI has said why
  if (app.settings().Flush()) return true;
  app.ui().Error("the settings file " + app.settings().path() + " could not be written: " +
                 app.settings().writeError());
  return false;
}

// Where the task's run went, for the texts of its end.
RunPlace PlaceOf(Task* task) {
  RunPlace place;
  const TaskSettings& s = task->settings();
  place.host = task->texts().hostName;
  UrlParts start;
  place.port = CrackUrl(s.startUrl, &start) ? start.port : 80;
  if (s.useProxy && s.proxyServer[0]) place.proxy = s.proxyServer;
  place.failure = task->RunFailureCode();
  return place;
}

// A once-only task that has run to its end is removed from the settings
// file when everything is saved, as its schedule says: say so, once.
void SayIfRemoved(CliApp& app, Task* task, std::set<Task*>* said) {
  if (!task->settings().IsDoneOnce() || !said->insert(task).second) return;
  app.ui().Say(std::string("Task ") + task->settings().storageName + " was removed from the settings file: " +
               "its schedule (" + DescribeSchedule(task->settings()) + ") runs it once, and it has run.  The " +
               "mirror in " + task->settings().storeFolder + " stays.");
}

// The failures of a run: how many, and the first of them.
void FailedLines(CliApp& app, FILE* out) {
  const RunTotals& t = app.ui().totals();
  const auto& first = app.ui().FirstFailures();
  std::fprintf(out, "Failed:     %u URL%s not stored%s\n", t.failed, t.failed == 1 ? " was" : "s were",
               t.failed > first.size() ? (", the first " + std::to_string(first.size()) + ":").c_str() : ":");
  for (const std::string& line : first) std::fprintf(out, "  %s\n", line.c_str());
}

// `anyFailed`: the run failed or dropped URLs.  --quiet keeps only that:
// the one-line summary and the failures, on stderr.
void Summary(CliApp& app, Task* task, const std::string& how, bool anyFailed) {
  const RunTotals& t = app.ui().totals();
  const bool quiet = app.commandLine().quiet;
  if (quiet && !anyFailed) return;
  const uint64_t elapsed = app.ui().ElapsedMs();
  const uint64_t rate = t.bytes * 1000 / (elapsed == 0 ? 1 : elapsed);
  FILE* out = quiet ? app.io().err : app.io().out;
  std::fprintf(out, "%s: %u stored, %u unchanged, %u filtered, %u failed (%s, %s) in %s.\n", how.c_str(),
               t.stored, t.unchanged, t.filtered, t.failed, SizeText(t.bytes).c_str(),
               RateText(static_cast<uint32_t>(std::min<uint64_t>(rate, UINT32_MAX))).c_str(),
               ElapsedText(elapsed).c_str());
  if (quiet) {
    if (t.failed > 0) FailedLines(app, out);
    std::fflush(out);
    return;
  }
  uint32_t byReason[kFilterReasonCount] = {};
  for (const QueueItem& item : task->filteredList->Snapshot()) {
    const int r = static_cast<int>(item.reason);
    if (r >= 0 && r < kFilterReasonCount) ++byReason[r];
  }
  if (t.filtered > 0) std::fprintf(out, "Filtered:   %s\n", FilteredByReasonText(byReason).c_str());
  if (t.failed > 0) FailedLines(app, out);
  const std::string limits = LimitsText(task->settings(), byReason);
  if (!limits.empty()) std::fprintf(out, "%s\n", limits.c_str());
  std::fprintf(out, "Mirror:     %s\n", task->settings().storeFolder);
  // Only a start page that is there: a refused or failed one is not.
  std::error_code ec;
  if (std::filesystem::is_regular_file(task->texts().startLocalPath, ec))
    std::fprintf(out, "Start page: %s\n", task->texts().startLocalPath);
  std::fprintf(out, "Task:       %s (in %s)\n", task->settings().storageName, app.settings().path().c_str());
  std::fflush(out);
}

}  // namespace

int RunToEnd(CliApp& app, Task* task) {
  if (app.io().handleInterrupts) InstallInterruptHandler();
  TerminalUi& ui = app.ui();
  std::string name, host;
  {
    auto lock = app.pump().Lock();
    name = task->settings().storageName;
    host = task->texts().hostName;
    ui.Watch(task);
    ui.Say(std::string("Mirroring ") + task->settings().startUrl + " into " + task->settings().storeFolder +
           " (task " + name + ")");
    app.control().RunTask(task);
    // Whether the head thread was made (its state may already say how it
    // ends: the thread writes it without the lock).
    if (!task->thread) {
      ui.Error("the run of task " + name + " could not start: the start page has no local name in " +
               task->settings().storeFolder + ", or no download thread could be made");
      (void)SaveEverything(app);
      return kExitFailed;
    }
  }

  bool stopping = false;
  uint64_t lastWaitLines = 0;  // when the waiting files' lines were last written
  int retriesSaid = 0;
  for (;;) {
    app.pump().PumpFor(kPumpWaitMs);
    auto lock = app.pump().Lock();
    if (InterruptCount() > 0 && !stopping) {
      stopping = true;
      // The stop lets the files being fetched complete for a while, then
      // ends their transfers (their partial files kept for the next run).
      ui.Say("Stopping the run when the files being fetched are complete, or in " +
             std::to_string((StopGraceMs() + 999) / 1000) + " s (Ctrl-C again ends at once) ...");
      app.control().StopTask(task);
      lastWaitLines = app.ui().ElapsedMs();
    }
    // While the files in flight finish, their progress keeps showing: the
    // live block goes on by itself, lines are written every few seconds.
    if (stopping && app.ui().ElapsedMs() - lastWaitLines >= kStopProgressMs) {
      lastWaitLines = app.ui().ElapsedMs();
      (void)ui.WriteThreadLines();
    }
    const int ends = ui.RunsEnded(task);
    // A lost connection with reconnection on: the task waits for its retry.
    const bool retrying =
        task->state.load(std::memory_order_relaxed) == kStateWaiting && task->timerEntryId != 0;
    if (ends > 0 && !app.control().AnyRunning() && (stopping || !retrying)) break;
    if (retrying && ends != retriesSaid) {
      retriesSaid = ends;
      ui.Say("The run was " + EndStateText(app.EndState(task), PlaceOf(task)) + "; trying again in " +
             std::to_string(task->settings().redialIntervalSec) + " s (Ctrl-C stops)");
    }
    Housekeeping(app);
  }

  auto lock = app.pump().Lock();
  ui.Redraw(true);
  const bool finished = ui.ImageOf(task) == kImageFinished;
  const bool saved = SaveEverything(app);
  if (stopping) {
    Summary(app, task, "Stopped", false);
    ui.Error("the run of task " + name + " was stopped; its task and log are kept, and running it again " +
             "goes on where it ended");
    return kExitInterrupted;
  }
  if (!finished) {
    Summary(app, task, "Failed", true);
    const std::string why = task->RunFailure();
    ui.Error("the run of task " + name + " " + EndStateText(app.EndState(task), PlaceOf(task)) +
             (why.empty() ? "" : " (" + why + ")") + "; ottervane log " + name + " tells more");
    return kExitFailed;
  }
  const bool someFailed = app.ui().totals().failed > 0;
  Summary(app, task, "Finished", someFailed);
  std::set<Task*> said;
  if (saved) SayIfRemoved(app, task, &said);
  if (!saved) return kExitFailed;
  return someFailed ? kExitSomeFailed : kExitOk;
}

int RunDaemon(CliApp& app) {
  if (app.io().handleInterrupts) InstallInterruptHandler();
  TerminalUi& ui = app.ui();
  {
    auto lock = app.pump().Lock();
    std::vector<TaskSettings> mission;
    app.settings().LoadMission(&mission);
    for (const TaskSettings& stored : mission) {
      auto task = std::make_unique<Task>();
      task->EditSettings([&stored](TaskSettings& s, RunTexts&) { s = stored; });
      (void)app.control().ValidateAndAddTask(std::move(task), TaskOrigin::Loaded);
    }
    ui.Say("ottervane daemon: " + std::to_string(app.control().tasks().size()) + " of " +
           std::to_string(mission.size()) +
           " tasks listed; each starts when its schedule says.  Ctrl-C ends.");
  }

  std::map<Task*, int> endsSaid;
  std::set<Task*> removedSaid;
  bool stopping = false;
  bool interruptedRuns = false;  // Ctrl-C came while runs were going
  for (;;) {
    app.pump().PumpFor(kPumpWaitMs);
    auto lock = app.pump().Lock();
    bool anyEnded = false;
    for (Task* t : app.control().tasks()) {
      const int ends = ui.RunsEnded(t);
      if (ends == endsSaid[t]) continue;
      endsSaid[t] = ends;
      anyEnded = true;
      ui.Say(std::string(t->settings().storageName) + ": the run " +
             EndStateText(app.EndState(t), PlaceOf(t)));
    }
    // Each run's end (its last success, a done once-only task) is saved at
    // once, not only when the daemon ends.
    if (anyEnded && !stopping && SaveEverything(app))
      for (Task* t : app.control().tasks()) SayIfRemoved(app, t, &removedSaid);
    if (InterruptCount() > 0 && !stopping) {
      stopping = true;
      interruptedRuns = app.control().AnyRunning();
      ui.Say(interruptedRuns ? "Stopping the runs (Ctrl-C again ends at once) ..." : "Ending ...");
      app.control().Exit();
    }
    if (stopping && !app.control().AnyRunning()) break;
    Housekeeping(app);
  }
  auto lock = app.pump().Lock();
  if (!SaveEverything(app)) return kExitFailed;
  return interruptedRuns ? kExitInterrupted : kExitOk;
}

}  // namespace ov::cli
