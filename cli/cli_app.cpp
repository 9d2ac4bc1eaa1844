#include "cli/cli_app.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/text_helpers.h"
#include "engine/report.h"
#include "platform/http.h"
#include "platform/path.h"
#include "platform/clock.h"
#include "platform/user_dirs.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"

#ifdef _WIN32
#include <io.h>

#include "app/win32/settings_place.h"
#else
#include <unistd.h>
#endif

namespace ov::cli {

namespace fs = std::filesystem;

namespace {

bool Writable(const std::string& path) {
#ifdef _WIN32
  return _access(path.c_str(), 2) == 0;
#else
  return ::access(path.c_str(), W_OK) == 0;
#endif
}

#ifndef _WIN32
// Creates `folder` and the missing folders above it, each for this user
// alone.
bool CreatePrivateFolders(const fs::path& folder, std::error_code* ec) {
  if (fs::is_directory(folder, *ec)) return true;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !CreatePrivateFolders(parent, ec)) return false;
  if (!fs::create_directory(folder, *ec) && *ec) return false;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, *ec);
  ec->clear();  // a file system without modes is no failure
  return true;
}
#endif

}  // namespace

bool SettingsFilePath(const std::string& given, std::string* path, std::string* error) {
  if (!given.empty()) {
    *path = given;
    return true;
  }
#ifdef _WIN32
  // The window program's file: the current folder's, a portable copy's, or
  // the one in %APPDATA%\Fenwright\Ottervane.
  (void)error;
  *path = ChooseSettingsPath();
  return true;
#else
  std::string config;
  if (!UserConfigFolder(&config)) {
    *error = "no configuration folder: set HOME or XDG_CONFIG_HOME, or give --settings FILE";
    return false;
  }
  const fs::path folder = fs::path(config) / "ottervane";
  std::error_code ec;
  if (!CreatePrivateFolders(folder, &ec)) {
    *error = "cannot create the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  *path = (folder / kSettingsFileName).string();
  return true;
#endif
}

bool PrepareFolder(const std::string& given, std::string* folder, std::string* error) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(given), ec);
  if (ec) {
    *error = "the folder '" + given + "' cannot be used: " + ec.message();
    return false;
  }
  p = p.lexically_normal();
  p.make_preferred();
  std::string text = p.string();
  if (text.empty() || text.back() != kPathSeparator) text += kPathSeparator;
  if (text.size() >= static_cast<size_t>(kFolderCapacity)) {
    *error =
        "the folder '" + text + "' is longer than " + std::to_string(kFolderCapacity - 1) + " characters";
    return false;
  }
  if (!fs::is_directory(p, ec)) {
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p, ec)) {
      *error = "cannot create the folder " + text + ": " + (ec ? ec.message() : std::string("not a folder"));
      return false;
    }
  }
  if (!Writable(text)) {
    *error = "the folder " + text + " is not writable";
    return false;
  }
  *folder = text;
  return true;
}

namespace {

TerminalUiOptions UiOptionsFor(const CommandLine& cl, const CliStreams& io) {
  TerminalUiOptions o;
  o.out = io.err;
  o.in = io.in;
  o.quiet = cl.quiet;
  o.interactive = io.interactive;
  o.width = io.width;
  // Several tasks may run under the daemon: one line per event, named.
  o.live = io.errIsTerminal && cl.command != Command::Daemon;
  o.nameLines = cl.command == Command::Daemon;
  return o;
}

}  // namespace

CliApp::CliApp(const CommandLine& commandLine, const CliStreams& io)
    : cl_(commandLine), io_(io), ui_(UiOptionsFor(commandLine, io)) {}

CliApp::~CliApp() {
  if (scheduler_) scheduler_->Stop();
  if (settings_) settings_->Close();
  if (!snapshot_.empty()) {
    std::error_code ec;
    fs::remove(snapshot_, ec);
    fs::remove(snapshot_ + ".lock", ec);
  }
}

bool CliApp::Open(Use use, std::string* error) {
  std::string path;
  if (!SettingsFilePath(cl_.settingsPath, &path, error)) return false;
  settingsPath_ = path;
  std::error_code ec;
  const fs::path file(path);
  const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) {
    *error = "the folder of the settings file " + path + " does not exist";
    return false;
  }
  const bool exists = fs::exists(file, ec);
  if (use != kReadOnly && ((exists && !Writable(path)) || (!exists && !Writable(parent.string())))) {
    *error = "the settings file " + path + " is not writable";
    return false;
  }
  settings_ = std::make_unique<SettingsFile>(path.c_str());
  switch (settings_->openResult()) {
    case SettingsOpenResult::kOpened:
    case SettingsOpenResult::kCreated:
      break;
    case SettingsOpenResult::kReplacedDamaged:
      foundDamaged_ = true;
      if (use == kReadOnly) {
        *error = "the settings file " + path + " was damaged; it was kept as " + settings_->damagedPath() +
                 " and no tasks could be read from it";
        return false;
      }
      ui_.Error("the settings file " + path + " was damaged; it was kept as " + settings_->damagedPath() +
                " and a new one started");
      break;
    case SettingsOpenResult::kLocked:
      // Readers read what the holder last wrote; only writers must wait.
      if (use == kReadOnly) {
        if (OpenSnapshot(path, error)) break;
        if (error->empty()) *error = "the settings file " + path + " is in use and its copy could not be read";
        return false;
      }
      *error = "the settings file " + path + " is in use by another ottervane (a daemon?); this command " +
               "changes it, so it can run only when that one has ended";
      return false;
    case SettingsOpenResult::kFailed:
      *error = "cannot open or create the settings file " + path;
      return false;
  }

  ControllerServices services;
  services.ui = &ui_;
  services.window = &pump_;
  services.settings = settings_.get();
  if (use == kForRuns) {
    http_ = HttpSession::Open(HttpSessionOptions{});
    if (!http_) {
      *error = "the HTTP stack could not be started";
      return false;
    }
    scheduler_ = std::make_unique<Scheduler>();
    services.scheduler = scheduler_.get();
    services.session = http_.get();
  }
  control_ = std::make_unique<TaskController>(services);
  {
    auto lock = pump_.Lock();
    (void)settings_->LoadTaskSettings(&control_->defaults(), kDefaultConfigName);
  }
  if (scheduler_ && !scheduler_->Start(&pump_)) {
    *error = "the scheduler thread could not be started";
    return false;
  }
  return true;
}

int CliApp::Status(int status) const {
  return status == kExitOk && foundDamaged_ ? kExitFailed : status;
}

bool CliApp::OpenSnapshot(const std::string& path, std::string* error) {
  // The holder writes the file only by replacing it whole, so a copy is
  // always one whole state of it.
  std::string temp;
  if (!PrivateTempFolder(&temp)) return false;
  const fs::path copy = fs::path(temp) / ("ottervane-read-" + std::to_string(SystemClock().TickCount()) + ".cfg");
  std::error_code ec;
  if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec)) {
    *error = "the settings file " + path + " is in use and could not be read: " + ec.message();
    return false;
  }
  snapshot_ = copy.string();
  settings_ = std::make_unique<SettingsFile>(snapshot_.c_str());
  return settings_->openResult() == SettingsOpenResult::kOpened;
}

const std::string& CliApp::settingsPath() const {
  return settingsPath_;
}

int32_t CliApp::EndState(Task* task) const {
  auto it = endStates_.find(task);
  return it == endStates_.end() ? kStateIdle : it->second;
}

bool CliApp::FindStoredTask(const std::string& name, TaskSettings* out, std::string* error) {
  std::vector<TaskSettings> mission;
  settings_->LoadMission(&mission);
  for (const TaskSettings& t : mission) {
    if (EqualsNoCase(t.storageName, name)) {
      *out = t;
      return true;
    }
  }
  if (name.find_first_not_of("0123456789") == std::string::npos && name.size() < 9) {
    const size_t n = std::stoul(name);
    if (n >= 1 && n <= mission.size()) {
      *out = mission[n - 1];
      return true;
    }
  }
  *error = "no task '" + name + "' (see ottervane tasks)";
  return false;
}

intptr_t CliApp::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == WM_TASK_WORKER_ENDED && lParam != 0) {
    // The head's state when a thread ends is what the run ends in once the
    // last one has: the controller replaces it by the final state.
    Task* task = reinterpret_cast<TaskWorker*>(lParam)->task;
    endStates_[task] = task->state.load(std::memory_order_relaxed);
  }
  const intptr_t result = control_ ? control_->HandleMessage(message, wParam, lParam) : 0;
  // A thread's end is often handled on that thread itself; the main loop,
  // which waits to see the run end, looks at once instead of at its next tick.
  if (message == WM_TASK_WORKER_ENDED) pump_.Wake();
  return result;
}

}  // namespace ov::cli
