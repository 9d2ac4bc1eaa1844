// The command line of the `ottervane` tool, parsed into a plain record, and
// the task options applied to a task's settings.
//
//   CommandLine cl;
//   std::string error;
//   if (!ParseCommandLine(argc, argv, &cl, &error)) { print error; exit 2; }
//   ...
//   ApplyTaskOptions(cl.task, password, &settings);
//
// The parser checks everything that can be checked without the settings
// file: the command and its operands, every option's form and range, and
// which command an option belongs to.  Options may come before, between or
// after the operands, as "--name value" or "--name=value"; "--" ends them.
// It never sees a password: that comes from the environment or the terminal
// (see ReadPassword in console.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/schedule_option.h"
#include "tasks/task_settings.h"

namespace ov::cli {

enum class Command { None, Mirror, Tasks, Add, Run, Remove, Log, History, Daemon };

// "mirror", "tasks", ...; "" for None.
const char* CommandName(Command command);

// The exit statuses of the tool.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a run that failed or was aborted, or a run-time error
constexpr int kExitUsage = 2;   // bad usage: the message says what
constexpr int kExitSomeFailed = 3;  // the run ended, but some URLs could not be stored
constexpr int kExitInterrupted = 130;

// The options that change a task.  Only what was given changes it, so that a
// second `mirror` of a task keeps what the first one set.
struct TaskOptions {
  std::optional<std::string> topUrl;  // normalised like the start URL
  std::optional<int32_t> maxDepth;
  std::optional<int32_t> threadCount;
  std::optional<int32_t> threadPriority;  // PriorityIndex
  std::optional<int32_t> maxFileCount;
  std::optional<int32_t> maxFileSizeMb;
  std::optional<int32_t> maxMirrorSizeMb;
  int32_t filterBitsOn = 0;   // file kinds switched on (--all-files, ...)
  int32_t filterBitsOff = 0;  // switched off (--no-requisites)
  // Word lists; each switches its filter on, an empty list switches it off.
  std::optional<std::string> keywords, titleWords, textWords, urlWords;
  // Extension lists, the same way.
  std::optional<std::string> alwaysDownloadExts, alwaysSkipExts, queueTopExts, queueBottomExts;
  std::optional<std::string> proxy;        // "host:port"; empty: no proxy
  std::optional<std::string> login;        // empty: no login
  std::optional<ScheduleOption> schedule;  // `add` only
  // Politeness (TaskSettings::politeness).
  bool noRobots = false;                     // --no-robots
  std::optional<int32_t> retries;            // --tries: more tries after the first
  std::optional<int32_t> waitSec;            // --wait
  std::optional<int32_t> rateLimitBytes;     // --limit-rate, bytes per second; 0: no limit
  std::optional<int32_t> timeoutSec;         // --timeout
  std::optional<std::string> userAgent;      // --user-agent; empty: the built-in agent
  std::optional<std::string> caCertificate;  // --ca-certificate, an absolute path; empty: none
  std::optional<std::string> cookiesFile;    // --cookies, an absolute path; switches cookies on
  bool noCookies = false;                    // --no-cookies
  // --include / --exclude, one pattern a line; each option adds a line, an
  // empty value empties the list.
  std::optional<std::string> includePatterns, excludePatterns;

  bool Any() const;
};

struct CommandLine {
  Command command = Command::None;
  bool help = false;          // --help: for `command`, or for the tool when None
  bool version = false;       // --version
  bool quiet = false;         // --quiet: nothing but errors
  std::string settingsPath;   // --settings; empty: the default file
  std::string url;            // mirror, add: normalised start URL
  std::string folder;         // mirror, add: as given
  std::string name;           // run, remove, log: storage name or number
  bool clearHistory = false;  // history --clear
  TaskOptions task;
};

// Parses argv[1..argc-1].  False with a message naming the fault (unknown
// command or option, missing or extra operand, a value out of range, a URL
// without host, an option the command does not take).  With --help or
// --version the operands are not required.
[[nodiscard]] bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error);

// A URL as the tool takes it: "http://" is put in front of a text without a
// scheme, the scheme must be http or https, the host must not be empty, a
// login in the URL is refused (the password would be on the command line),
// and an empty path becomes "/".  False with a message.
[[nodiscard]] bool NormalizeUrl(std::string_view text, std::string* url, std::string* error);

// The top URL that a start URL implies when none is given: the start URL up
// to and including the last "/" of its path (query and fragment left out).
std::string DefaultTopUrl(const std::string& startUrl);

// Changes `settings` by what `options` gives.  `password` is used only with
// a login.
void ApplyTaskOptions(const TaskOptions& options, const std::string& password, TaskSettings* settings);

// The extensions named by both the always-download and the always-skip
// list (ignoring case), in the order of the first; always-download wins.
std::vector<std::string> ExtensionsInBothLists(const TaskSettings& settings);

// The help text of a command, or of the tool for None.
std::string UsageText(Command command);

}  // namespace ov::cli
