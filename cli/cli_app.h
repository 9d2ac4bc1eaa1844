// CliApp: the objects behind one command of the `ottervane` tool.
//
//   CliApp app(commandLine, io);
//   if (!app.Open(CliApp::kForRuns, &error)) ...
//   {
//     auto lock = app.pump().Lock();          // the controller's thread
//     Task* task = app.control().ValidateAndAddTask(...);
//     app.control().RunTask(task);
//   }
//   int status = RunToEnd(app, task);       // cli_runs.h
//
// It makes, in order, the settings file, the HTTP session, the scheduler,
// the terminal's TaskUi, the task controller and the message pump that
// runs the controller on the main thread, and takes them down in reverse.
// The pump's handler is the app itself: it notes the task's state when a
// download thread ends (the state the run ends in) and hands every message
// to the controller.
//
// Threads: the controller, the UI and the noted states are touched only
// under the pump's lock: by the pump (on the main thread or on a sending
// download thread) and by the main thread holding pump().Lock().
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/task_controller.h"
#include "cli/cli_options.h"
#include "cli/terminal_ui.h"
#include "platform/message_pump.h"

namespace ov {
class HttpSession;
class Scheduler;
class SettingsFile;
}  // namespace ov

namespace ov::cli {

// Where the tool writes and reads.
struct CliStreams {
  FILE* out = stdout;          // what a command answers (lists, logs, summaries)
  FILE* err = stderr;          // progress, log events and errors
  FILE* in = stdin;            // answers to questions
  bool errIsTerminal = false;  // draw the live block on `err`
  bool interactive = false;    // questions and passwords may be asked
  size_t width = 80;
  bool handleInterrupts = false;  // runs install the Ctrl-C handler (console.h)
};

// Runs the tool on a command line; returns the exit status.
int RunCommandLine(int argc, const char* const* argv, const CliStreams& io);

// The settings file to use: `given`, or by default "storage.cfg" in the
// user's configuration folder's "ottervane" folder, which is created (mode
// 0700) when needed; on Windows the window program's file (the current
// folder's when it is there, else a portable copy's or the one in
// %APPDATA%\Fenwright\Ottervane, app/win32/settings_place.h).  False with a
// message when that folder cannot be made.
[[nodiscard]] bool SettingsFilePath(const std::string& given, std::string* path, std::string* error);

// A mirror folder as it is stored: absolute, normalised, ending with the
// separator, created when missing.  False with a message when it cannot be
// made or does not fit the settings record.
[[nodiscard]] bool PrepareFolder(const std::string& given, std::string* folder, std::string* error);

class CliApp final : public MessageHandler {
 public:
  enum Use {
    kReadOnly,  // lists: the settings file may be read-only
    kWrite,     // the settings file must be writable
    kForRuns,   // writable, and the HTTP session and the scheduler for runs
  };

  CliApp(const CommandLine& commandLine, const CliStreams& io);
  ~CliApp() override;
  CliApp(const CliApp&) = delete;
  CliApp& operator=(const CliApp&) = delete;

  // Opens the settings file and loads the default settings; for runs also
  // opens the HTTP session and starts the scheduler.  False with a message.
  // A file that another ottervane holds (the daemon) is read from a copy
  // for kReadOnly; the other uses refuse it.  A damaged file is kept aside
  // and said so on stderr; a kReadOnly command then fails, the others go on
  // with a new file and their status says the damage (see Status).
  [[nodiscard]] bool Open(Use use, std::string* error);

  // A command's exit status: kExitFailed in place of kExitOk when the
  // settings file was found damaged, so that scripts do not take a fresh,
  // empty file for their tasks.
  int Status(int status) const;

  const CommandLine& commandLine() const { return cl_; }
  const CliStreams& io() const { return io_; }
  SettingsFile& settings() { return *settings_; }
  // The settings file's own path (settings() may read a copy of it: see
  // Open).
  const std::string& settingsPath() const;
  TaskController& control() { return *control_; }
  TerminalUi& ui() { return ui_; }
  MessagePump& pump() { return pump_; }

  // The state of the task when its last download thread ended; kStateIdle
  // before any ended.  Under the pump's lock.
  int32_t EndState(Task* task) const;

  // The task of the settings file named by `name`: its storage name, or its
  // number in the list that `ottervane tasks` prints (from 1).
  [[nodiscard]] bool FindStoredTask(const std::string& name, TaskSettings* out, std::string* error);

  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 private:
  bool OpenSnapshot(const std::string& path, std::string* error);

  const CommandLine cl_;
  std::string settingsPath_;
  std::string snapshot_;  // the copy read while another holds the file
  bool foundDamaged_ = false;
  const CliStreams io_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<HttpSession> http_;
  std::unique_ptr<Scheduler> scheduler_;
  TerminalUi ui_;
  std::unique_ptr<TaskController> control_;
  std::map<Task*, int32_t> endStates_;  // under the pump's lock
  MessagePump pump_{this};
};

}  // namespace ov::cli
