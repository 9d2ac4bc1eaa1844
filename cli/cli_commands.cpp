// The commands of the tool, from the parsed command line to the exit status.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_runs.h"
#include "cli/console.h"
#include "cli/next_run.h"
#include "cli/task_texts.h"
#include "common/text_helpers.h"
#include "packaging/version.h"
#include "tasks/settings_file.h"

namespace ov::cli {

namespace {

constexpr const char* kPasswordVariable = "OTTERVANE_PASSWORD";

int Fail(const CliStreams& io, const std::string& message, int status) {
  std::fprintf(io.err, "ottervane: %s\n", message.c_str());
  std::fflush(io.err);
  return status;
}

bool GetPassword(const std::string& login, const CliStreams& io, std::string* password, std::string* error) {
  if (const char* given = std::getenv(kPasswordVariable)) {
    *password = given;
  } else if (!io.interactive ||
             !ReadPasswordFromTerminal(("Password for " + login + ": ").c_str(), password)) {
    *error = std::string("--login needs a password: set ") + kPasswordVariable +
             ", or run on a terminal to be asked";
    return false;
  }
  if (password->size() >= static_cast<size_t>(kLoginCapacity)) {
    *error = "the password is longer than " + std::to_string(kLoginCapacity - 1) + " characters";
    return false;
  }
  return true;
}

// The task's log as stored; false when it has none.
bool ReadLog(SettingsFile& settings, const char* storageName, std::string* log) {
  ElementOwner<StorageNode> storage = settings.OpenStorage(storageName, false);
  if (!storage) return false;
  ElementOwner<StreamNode> stream = storage->OpenStream(kLogStreamName, false);
  bool found = stream != nullptr;
  if (found) {
    char buffer[16384];
    size_t got = 0;
    while (stream->Read(buffer, sizeof buffer, &got) && got > 0) log->append(buffer, got);
  }
  storage->Close();
  return found;
}

// `mirror` and `add`: the task of this URL and folder, found or new.
int MirrorOrAdd(const CommandLine& cl, const CliStreams& io) {
  const bool add = cl.command == Command::Add;
  std::string folder, password, error;
  if (cl.task.schedule && cl.task.schedule->flags & kScheduleOnceAtDate) {
    // A once-only date that has passed would never start the task.
    TaskSettings probe;
    ApplyTaskOptions(cl.task, std::string(), &probe);
    probe.lastSuccessTime = FILETIME{};
    if (ComputeNextRun(probe, SystemClock()).kind == NextRun::None)
      return Fail(io, "--schedule: " + DescribeSchedule(probe) + " has passed; give a time to come", kExitUsage);
  }
  if (!PrepareFolder(cl.folder, &folder, &error)) return Fail(io, error, kExitFailed);
  if (cl.task.login && !cl.task.login->empty() && !GetPassword(*cl.task.login, io, &password, &error))
    return Fail(io, error, kExitUsage);
  CliApp app(cl, io);
  if (!app.Open(add ? CliApp::kWrite : CliApp::kForRuns, &error)) return Fail(io, error, kExitFailed);

  Task* task = nullptr;
  bool found = false;
  {
    auto lock = app.pump().Lock();
    std::vector<TaskSettings> mission;
    app.settings().LoadMission(&mission);
    const TaskSettings* match = nullptr;
    for (const TaskSettings& t : mission) {
      if (EqualsNoCase(t.startUrl, cl.url) && folder == t.storeFolder) {
        match = &t;
        break;
      }
    }
    std::unique_ptr<Task> made;
    if (match) {
      found = true;
      made = std::make_unique<Task>();
      made->EditSettings([&](TaskSettings& s, RunTexts&) {
        s = *match;
        ApplyTaskOptions(cl.task, password, &s);
      });
    } else {
      made = app.control().NewTask();
      made->EditSettings([&](TaskSettings& s, RunTexts&) {
        CopyField(s.startUrl, cl.url);
        CopyField(s.storeFolder, folder);
        CopyField(s.topUrl, DefaultTopUrl(cl.url));
        // A task has no schedule of its own unless --schedule gives one: a
        // mirror runs now, an added task when 'ottervane run' says.
        s.scheduleFlags = 0;
        ApplyTaskOptions(cl.task, password, &s);
      });
    }
    task = app.control().ValidateAndAddTask(std::move(made), found ? TaskOrigin::Loaded : TaskOrigin::New);
    if (!task) return kExitUsage;  // the UI said why
    if (cl.task.alwaysDownloadExts || cl.task.alwaysSkipExts) {
      for (const std::string& ext : ExtensionsInBothLists(task->settings()))
        app.ui().Error("warning: " + ext + " is in both --always-download and --always-skip; such files " +
                       "are always downloaded");
    }
    // Options that change nothing leave the file as it is.
    if (found && cl.task.Any()) app.control().SettingsGiven(task);
  }
  if (!add) return app.Status(RunToEnd(app, task));

  auto lock = app.pump().Lock();
  if (!app.settings().Flush()) return Fail(io, "the settings file could not be written", kExitFailed);
  if (!cl.quiet) {
    std::fprintf(io.out, "%s task %s: %s -> %s, schedule %s\n", found ? "Changed" : "Added",
                 task->settings().storageName, task->settings().startUrl, task->settings().storeFolder,
                 DescribeSchedule(task->settings()).c_str());
  }
  return app.Status(kExitOk);
}

int RunNamed(const CommandLine& cl, const CliStreams& io) {
  std::string error;
  CliApp app(cl, io);
  if (!app.Open(CliApp::kForRuns, &error)) return Fail(io, error, kExitFailed);
  Task* task = nullptr;
  {
    auto lock = app.pump().Lock();
    TaskSettings stored;
    if (!app.FindStoredTask(cl.name, &stored, &error)) return Fail(io, error, kExitUsage);
    auto made = std::make_unique<Task>();
    made->EditSettings([&stored](TaskSettings& s, RunTexts&) { s = stored; });
    task = app.control().ValidateAndAddTask(std::move(made), TaskOrigin::Loaded);
    if (!task) return kExitFailed;
  }
  return app.Status(RunToEnd(app, task));
}

int ListTasks(const CommandLine& cl, const CliStreams& io) {
  std::string error;
  CliApp app(cl, io);
  if (!app.Open(CliApp::kReadOnly, &error)) return Fail(io, error, kExitFailed);
  auto lock = app.pump().Lock();
  std::vector<TaskSettings> mission;
  app.settings().LoadMission(&mission);
  if (mission.empty()) {
    std::fprintf(io.out, "No tasks in %s.\n", app.settingsPath().c_str());
    return kExitOk;
  }
  std::fprintf(io.out, "%3s  %-31s  %-11s  %-16s  %-16s  %-16s  %s\n", "#", "NAME", "LAST RUN", "LAST SUCCESS",
               "SCHEDULE", "NEXT RUN", "URL -> FOLDER");
  int n = 0;
  for (const TaskSettings& t : mission) {
    std::string log;
    (void)ReadLog(app.settings(), t.storageName, &log);
    std::fprintf(io.out, "%3d  %-31s  %-11s  %-16s  %-16s  %-16s  %s -> %s\n", ++n, t.storageName,
                 LastRunState(log, t.startUrl).c_str(),
                 LocalTimeText(t.lastSuccessTime, SystemClock()).c_str(), DescribeSchedule(t).c_str(),
                 NextRunText(t, SystemClock()).c_str(), t.startUrl, t.storeFolder);
  }
  return kExitOk;
}

int RemoveOrLog(const CommandLine& cl, const CliStreams& io) {
  const bool remove = cl.command == Command::Remove;
  std::string error;
  CliApp app(cl, io);
  if (!app.Open(remove ? CliApp::kWrite : CliApp::kReadOnly, &error)) return Fail(io, error, kExitFailed);
  auto lock = app.pump().Lock();
  TaskSettings stored;
  if (!app.FindStoredTask(cl.name, &stored, &error)) return Fail(io, error, kExitUsage);
  if (remove) {
    if (!app.settings().RemoveTask(stored) || !app.settings().Flush())
      return Fail(io, std::string("task ") + stored.storageName + " could not be removed: " + app.settings().writeError(),
                  kExitFailed);
    if (!cl.quiet)
      std::fprintf(io.out, "Removed task %s; the mirror in %s stays.\n", stored.storageName,
                   stored.storeFolder);
    return app.Status(kExitOk);
  }
  std::string log;
  if (!ReadLog(app.settings(), stored.storageName, &log) || log.empty()) {
    if (!cl.quiet) std::fprintf(io.err, "Task %s has no log yet.\n", stored.storageName);
    return kExitOk;
  }
  std::fputs(WithNewlines(log).c_str(), io.out);
  return kExitOk;
}

int History(const CommandLine& cl, const CliStreams& io) {
  std::string error;
  CliApp app(cl, io);
  if (!app.Open(cl.clearHistory ? CliApp::kWrite : CliApp::kReadOnly, &error))
    return Fail(io, error, kExitFailed);
  auto lock = app.pump().Lock();
  std::vector<TaskSettings> entries;
  std::vector<std::string> results;
  // Clearing needs only the count: the run results are read for the list.
  app.settings().LoadHistory(&entries, cl.clearHistory ? nullptr : &results);
  if (cl.clearHistory) {
    if (!app.settings().ClearHistory() || !app.settings().Flush())
      return Fail(io, "the settings file could not be written: " + app.settings().writeError(), kExitFailed);
    if (!cl.quiet) std::fprintf(io.out, "History cleared (%zu entries).\n", entries.size());
    return app.Status(kExitOk);
  }
  if (entries.empty()) {
    std::fprintf(io.out, "No history in %s.\n", app.settingsPath().c_str());
    return kExitOk;
  }
  std::fprintf(io.out, "%3s  %-16s  %-58s  %s\n", "#", "LAST SUCCESS", "RESULT", "URL -> FOLDER");
  for (size_t i = 0; i < entries.size(); ++i) {
    const TaskSettings& e = entries[i];
    const std::string& result = results[i].empty() ? std::string("-") : results[i];
    std::fprintf(io.out, "%3zu  %-16s  %-58s  %s -> %s\n", i + 1,
                 LocalTimeText(e.lastSuccessTime, SystemClock()).c_str(), result.c_str(), e.startUrl, e.storeFolder);
  }
  return kExitOk;
}

int Daemon(const CommandLine& cl, const CliStreams& io) {
  std::string error;
  CliApp app(cl, io);
  if (!app.Open(CliApp::kForRuns, &error)) return Fail(io, error, kExitFailed);
  return app.Status(RunDaemon(app));
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, const CliStreams& io) {
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(argc, argv, &cl, &error)) return Fail(io, error, kExitUsage);
  if (cl.version) {
    std::fprintf(io.out, "ottervane %s\n", kVersionText);
    return kExitOk;
  }
  if (cl.help) {
    std::fputs(UsageText(cl.command).c_str(), io.out);
    return kExitOk;
  }
  switch (cl.command) {
    case Command::Mirror:
    case Command::Add:
      return MirrorOrAdd(cl, io);
    case Command::Run:
      return RunNamed(cl, io);
    case Command::Tasks:
      return ListTasks(cl, io);
    case Command::Remove:
    case Command::Log:
      return RemoveOrLog(cl, io);
    case Command::History:
      return History(cl, io);
    case Command::Daemon:
      return Daemon(cl, io);
    case Command::None:
      break;
  }
  return Fail(io, "no command given (see ottervane --help)", kExitUsage);
}

}  // namespace ov::cli
