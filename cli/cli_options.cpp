#include "cli/cli_options.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/url_host.h"

namespace ov::cli {

namespace {

// Which commands take an option: one bit per Command.
constexpr uint32_t Bit(Command c) {
  return 1u << static_cast<uint32_t>(c);
}
constexpr uint32_t kTaskCommands = Bit(Command::Mirror) | Bit(Command::Add);
constexpr uint32_t kEveryCommand = 0xFFFFFFFFu;

enum class Opt {
  Help,
  Version,
  Quiet,
  Settings,
  Top,
  Depth,
  Threads,
  Priority,
  MaxFiles,
  MaxFileSize,
  MaxMirrorSize,
  AllFiles,
  Applications,
  Multimedia,
  AllPictures,
  SitePictures,
  NoRequisites,
  Keywords,
  TitleWords,
  TextWords,
  UrlWords,
  AlwaysDownload,
  AlwaysSkip,
  QueueTop,
  QueueBottom,
  Proxy,
  Login,
  Schedule,
  Clear,
  NoRobots,
  Tries,
  Wait,
  LimitRate,
  Timeout,
  UserAgent,
  CaCertificate,
  Cookies,
  NoCookies,
  Include,
  Exclude,
};

struct OptionSpec {
  const char* name;
  Opt id;
  bool takesValue;
  uint32_t commands;
};

// The limits have the ranges of the settings pages, so that what the tool
// stores reads back the same in the settings sheet.
constexpr int32_t kMaxLimit = 1024;

const OptionSpec kOptions[] = {
    {"--help", Opt::Help, false, kEveryCommand},
    {"--version", Opt::Version, false, kEveryCommand},
    {"--quiet", Opt::Quiet, false, kEveryCommand},
    {"--settings", Opt::Settings, true, kEveryCommand},
    {"--top", Opt::Top, true, kTaskCommands},
    {"--depth", Opt::Depth, true, kTaskCommands},
    {"--threads", Opt::Threads, true, kTaskCommands},
    {"--priority", Opt::Priority, true, kTaskCommands},
    {"--max-files", Opt::MaxFiles, true, kTaskCommands},
    {"--max-file-size", Opt::MaxFileSize, true, kTaskCommands},
    {"--max-mirror-size", Opt::MaxMirrorSize, true, kTaskCommands},
    {"--all-files", Opt::AllFiles, false, kTaskCommands},
    {"--applications", Opt::Applications, false, kTaskCommands},
    {"--multimedia", Opt::Multimedia, false, kTaskCommands},
    {"--all-pictures", Opt::AllPictures, false, kTaskCommands},
    {"--site-pictures", Opt::SitePictures, false, kTaskCommands},
    {"--no-requisites", Opt::NoRequisites, false, kTaskCommands},
    {"--keywords", Opt::Keywords, true, kTaskCommands},
    {"--title-words", Opt::TitleWords, true, kTaskCommands},
    {"--text-words", Opt::TextWords, true, kTaskCommands},
    {"--url-words", Opt::UrlWords, true, kTaskCommands},
    {"--always-download", Opt::AlwaysDownload, true, kTaskCommands},
    {"--always-skip", Opt::AlwaysSkip, true, kTaskCommands},
    {"--queue-top", Opt::QueueTop, true, kTaskCommands},
    {"--queue-bottom", Opt::QueueBottom, true, kTaskCommands},
    {"--proxy", Opt::Proxy, true, kTaskCommands},
    {"--login", Opt::Login, true, kTaskCommands},
    {"--no-robots", Opt::NoRobots, false, kTaskCommands},
    {"--tries", Opt::Tries, true, kTaskCommands},
    {"--wait", Opt::Wait, true, kTaskCommands},
    {"--limit-rate", Opt::LimitRate, true, kTaskCommands},
    {"--timeout", Opt::Timeout, true, kTaskCommands},
    {"--user-agent", Opt::UserAgent, true, kTaskCommands},
    {"--ca-certificate", Opt::CaCertificate, true, kTaskCommands},
    {"--cookies", Opt::Cookies, true, kTaskCommands},
    {"--no-cookies", Opt::NoCookies, false, kTaskCommands},
    {"--include", Opt::Include, true, kTaskCommands},
    {"--exclude", Opt::Exclude, true, kTaskCommands},
    {"--schedule", Opt::Schedule, true, Bit(Command::Add)},
    {"--clear", Opt::Clear, false, Bit(Command::History)},
};

struct CommandSpec {
  const char* name;
  Command command;
  int operands;  // URL FOLDER: 2; NAME: 1
};

const CommandSpec kCommands[] = {
    {"mirror", Command::Mirror, 2},   {"tasks", Command::Tasks, 0},   {"add", Command::Add, 2},
    {"run", Command::Run, 1},         {"remove", Command::Remove, 1}, {"log", Command::Log, 1},
    {"history", Command::History, 0}, {"daemon", Command::Daemon, 0},
};

const char* const kPriorityNames[kPriorityCount] = {"lowest", "low", "normal", "high", "highest"};
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

bool ParseRanged(std::string_view name, std::string_view text, int32_t lo, int32_t hi, int32_t* out,
                 std::string* error) {
  int32_t v = 0;
  if (!ParseDecimal(text, &v) || v < lo || v > hi) {
    return Fail(error, std::string(name) + ": expected a number from " + std::to_string(lo) + " to " +
                           std::to_string(hi) + ", got '" + std::string(text) + "'");
  }
  *out = v;
  return true;
}

bool ParseText(std::string_view name, std::string_view text, size_t capacity, std::optional<std::string>* out,
               std::string* error) {
  if (text.size() >= capacity)
    return Fail(error, std::string(name) + ": longer than " + std::to_string(capacity - 1) + " characters");
  *out = std::string(text);
  return true;
}

// "host:port" with a host and a port from 1 to 65535.
bool ValidProxy(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  int32_t port = 0;
  return ParseDecimal(text.substr(colon + 1), &port) && port >= 1 && port <= 65535;
}

// "200K", "2M", "5000": bytes per second, K = 1024 and M = 1024 * 1024.
bool ParseRate(std::string_view text, int32_t* out) {
  int64_t scale = 1;
  if (!text.empty()) {
    const char last = text.back();
    if (last == 'k' || last == 'K') scale = 1024;
    if (last == 'm' || last == 'M') scale = 1024 * 1024;
    if (scale != 1) text.remove_suffix(1);
  }
  int32_t n = 0;
  if (!ParseDecimal(text, &n) || n < 0) return false;
  const int64_t bytes = int64_t{n} * scale;
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(bytes);
  return true;
}

// A file that the run reads, as an absolute path (a task added now may run
// later from another folder); empty stays empty.
bool ParseFile(std::string_view name, std::string_view text, std::optional<std::string>* out, std::string* error) {
  if (text.empty()) {
    *out = std::string();
    return true;
  }
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(std::string(text)), ec);
  std::ifstream probe(path, std::ios::binary);
  if (ec || !probe || !std::filesystem::is_regular_file(path, ec))
    return Fail(error, std::string(name) + ": cannot read the file '" + std::string(text) + "'");
  return ParseText(name, path.string(), kFolderCapacity, out, error);
}

// One more pattern for a list; an empty one empties it.
bool AddPattern(std::string_view name, std::string_view pattern, std::optional<std::string>* list,
                std::string* error) {
  if (pattern.find_first_of("\r\n") != std::string_view::npos)
    return Fail(error, std::string(name) + ": a pattern is one line");
  if (pattern.empty()) {
    *list = std::string();
    return true;
  }
  std::string joined = list->value_or(std::string());
  if (!joined.empty()) joined += '\n';
  joined.append(pattern);
  if (joined.size() >= static_cast<size_t>(kPatternListCapacity))
    return Fail(error, std::string(name) + ": the patterns together are longer than " +
                           std::to_string(kPatternListCapacity - 1) + " characters");
  *list = std::move(joined);
  return true;
}

void SetList(const std::optional<std::string>& given, char* field, size_t capacity, int32_t bit,
             int32_t* flags) {
  if (!given) return;
  CopyField(field, capacity, *given);
  if (given->empty()) {
    *flags &= ~bit;
  } else {
    *flags |= bit;
  }
}

void SetExtensions(const std::optional<std::string>& given, char* field, size_t capacity, int32_t* enabled) {
  if (!given) return;
  CopyField(field, capacity, *given);
  *enabled = given->empty() ? 0 : 1;
}

// Applies one option to the record.
bool TakeOption(const OptionSpec& def, std::string_view value, CommandLine* cl, std::string* error) {
  TaskOptions& t = cl->task;
  const std::string_view name = def.name;
  int32_t n = 0;
  switch (def.id) {
    case Opt::Help:
      cl->help = true;
      return true;
    case Opt::Version:
      cl->version = true;
      return true;
    case Opt::Quiet:
      cl->quiet = true;
      return true;
    case Opt::Settings:
      if (value.empty()) return Fail(error, "--settings: the file name is empty");
      cl->settingsPath = std::string(value);
      return true;
    case Opt::Top: {
      std::string url;
      std::string why;
      if (!NormalizeUrl(value, &url, &why)) return Fail(error, "--top: " + why);
      t.topUrl = url;
      return true;
    }
    case Opt::Depth:
      if (!ParseRanged(name, value, 0, kMaxLimit, &n, error)) return false;
      t.maxDepth = n;
      return true;
    case Opt::Threads:
      if (!ParseRanged(name, value, 1, kMaxThreads, &n, error)) return false;
      t.threadCount = n;
      return true;
    case Opt::Priority:
      for (int i = 0; i < kPriorityCount; ++i) {
        if (EqualsNoCase(value, kPriorityNames[i])) {
          t.threadPriority = i;
          return true;
        }
      }
      return Fail(error, "--priority: expected lowest, low, normal, high or highest, got '" +
                             std::string(value) + "'");
    case Opt::MaxFiles:
      // The stored count is 32 bits wide: large sites need more than the
      // sheet's 1024.
      if (!ParseRanged(name, value, 0, std::numeric_limits<int32_t>::max(), &n, error)) return false;
      t.maxFileCount = n;
      return true;
    case Opt::MaxFileSize:
      if (!ParseRanged(name, value, 0, kMaxLimit, &n, error)) return false;
      t.maxFileSizeMb = n;
      return true;
    case Opt::MaxMirrorSize:
      if (!ParseRanged(name, value, 0, kMaxLimit, &n, error)) return false;
      t.maxMirrorSizeMb = n;
      return true;
    case Opt::AllFiles:
      t.filterBitsOn |= kFilterAllFiles;
      return true;
    case Opt::Applications:
      t.filterBitsOn |= kFilterApplications;
      return true;
    case Opt::Multimedia:
      t.filterBitsOn |= kFilterMultimedia;
      return true;
    case Opt::AllPictures:
      t.filterBitsOn |= kFilterAllPictures;
      return true;
    case Opt::SitePictures:
      t.filterBitsOn |= kFilterSitePictures;
      return true;
    case Opt::NoRequisites:
      t.filterBitsOff |= kFilterPageRequisites;
      return true;
    case Opt::Keywords:
      return ParseText(name, value, kListCapacity, &t.keywords, error);
    case Opt::TitleWords:
      return ParseText(name, value, kListCapacity, &t.titleWords, error);
    case Opt::TextWords:
      return ParseText(name, value, kListCapacity, &t.textWords, error);
    case Opt::UrlWords:
      return ParseText(name, value, kListCapacity, &t.urlWords, error);
    case Opt::AlwaysDownload:
      return ParseText(name, value, kListCapacity, &t.alwaysDownloadExts, error);
    case Opt::AlwaysSkip:
      return ParseText(name, value, kListCapacity, &t.alwaysSkipExts, error);
    case Opt::QueueTop:
      return ParseText(name, value, kListCapacity, &t.queueTopExts, error);
    case Opt::QueueBottom:
      return ParseText(name, value, kListCapacity, &t.queueBottomExts, error);
    case Opt::Proxy:
      if (!value.empty() && !ValidProxy(value))
        return Fail(error, "--proxy: expected HOST:PORT with a port from 1 to 65535, got '" +
                               std::string(value) + "'");
      return ParseText(name, value, kUrlCapacity, &t.proxy, error);
    case Opt::Login:
      return ParseText(name, value, kLoginCapacity, &t.login, error);
    case Opt::Schedule: {
      ScheduleOption s;
      std::string why;
      if (!ParseSchedule(value, &s, &why)) return Fail(error, "--schedule: " + why);
      t.schedule = s;
      return true;
    }
    case Opt::Clear:
      cl->clearHistory = true;
      return true;
    case Opt::NoRobots:
      t.noRobots = true;
      return true;
    case Opt::Tries:
      if (!ParseRanged(name, value, 0, kMaxRetries, &n, error)) return false;
      t.retries = n;
      return true;
    case Opt::Wait:
      if (!ParseRanged(name, value, 0, kMaxWaitSec, &n, error)) return false;
      t.waitSec = n;
      return true;
    case Opt::LimitRate:
      if (!ParseRate(value, &n))
        return Fail(error, "--limit-rate: expected bytes per second such as 50000, 200K or 2M (0: no limit, at most "
                           "2047M), got '" +
                               std::string(value) + "'");
      t.rateLimitBytes = n;
      return true;
    case Opt::Timeout:
      if (!ParseRanged(name, value, 1, kMaxTimeoutSec, &n, error)) return false;
      t.timeoutSec = n;
      return true;
    case Opt::UserAgent:
      if (value.find_first_of("\r\n") != std::string_view::npos)
        return Fail(error, "--user-agent: the agent is one line");
      return ParseText(name, value, kUrlCapacity, &t.userAgent, error);
    case Opt::CaCertificate:
      return ParseFile(name, value, &t.caCertificate, error);
    case Opt::Cookies:
      return ParseFile(name, value, &t.cookiesFile, error);
    case Opt::NoCookies:
      t.noCookies = true;
      return true;
    case Opt::Include:
      return AddPattern(name, value, &t.includePatterns, error);
    case Opt::Exclude:
      return AddPattern(name, value, &t.excludePatterns, error);
  }
  return true;
}

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// Why a text that has a scheme does not crack as a URL: its port, when it
// has one that is no port, else that it is not a URL.
std::string WhyNotAUrl(std::string_view url) {
  std::string_view authority = url.substr(url.find("://") + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    const bool digits = !port.empty() && port.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits && authority.find('[') == std::string_view::npos)
      return ": the port '" + std::string(port) + "' is not a number";
    if (digits) {
      // Leading zeros aside, more than five digits or a value past 65535.
      const size_t first = port.find_first_not_of('0');
      uint32_t value = 0;
      const bool zero = first == std::string_view::npos;
      const bool longer = !zero && port.size() - first > 5;
      if (!zero && !longer)
        for (char c : port.substr(first)) value = value * 10 + static_cast<uint32_t>(c - '0');
      if (zero || longer || value > 65535)
        return ": the port " + std::string(port) + " is out of range (1 to 65535)";
    }
  }
  return " is not a URL";
}

}  // namespace

const char* CommandName(Command command) {
  for (const CommandSpec& c : kCommands)
    if (c.command == command) return c.name;
  return "";
}

bool TaskOptions::Any() const {
  return topUrl || maxDepth || threadCount || threadPriority || maxFileCount || maxFileSizeMb ||
         maxMirrorSizeMb || filterBitsOn != 0 || filterBitsOff != 0 || keywords || titleWords || textWords || urlWords ||
         alwaysDownloadExts || alwaysSkipExts || queueTopExts || queueBottomExts || proxy || login ||
         schedule || noRobots || retries || waitSec || rateLimitBytes || timeoutSec || userAgent || caCertificate ||
         cookiesFile || noCookies || includePatterns || excludePatterns;
}

bool NormalizeUrl(std::string_view text, std::string* url, std::string* error) {
  std::string u(text);
  if (u.find("://") == std::string::npos) u.insert(0, "http://");
  // Built by appending: g++ 12 at -O3 warns wrongly about "x" + std::string.
  std::string quoted = "'";
  quoted.append(text);
  quoted += "'";
  // The host as links have theirs: an international name in its ASCII
  // form, lower case, no default port.
  if (HasPrefixNoCase(u, "http://") || HasPrefixNoCase(u, "https://")) {
    std::string normal;
    if (NormalizeWebUrlAuthority(u, HasPrefixNoCase(u, "https://") ? 443 : 80, &normal)) u = std::move(normal);
  }
  UrlParts parts;
  if (!CrackUrl(u, &parts)) return Fail(error, quoted + WhyNotAUrl(u));
  if (parts.kind == UrlScheme::Other)
    return Fail(error, quoted + ": only http:// and https:// URLs can be mirrored");
  if (parts.host.empty()) return Fail(error, quoted + " has no host");
  if (!parts.user.empty() || !parts.password.empty())
    return Fail(error,
                quoted + " holds a login: give it with --login and the password in OTTERVANE_PASSWORD");
  // Nothing after the host (and port): the path is "/".
  const std::string_view rest = std::string_view(u).substr(u.find("://") + 3);
  if (rest.find_first_of("/?#") == std::string_view::npos) u += "/";
  if (u.size() >= static_cast<size_t>(kUrlCapacity))
    return Fail(error, quoted + " is longer than " + std::to_string(kUrlCapacity - 1) + " characters");
  *url = u;
  return true;
}

std::string DefaultTopUrl(const std::string& startUrl) {
  const size_t hostStart = startUrl.find("://");
  const size_t from = hostStart == std::string::npos ? 0 : hostStart + 3;
  size_t end = startUrl.find_first_of("?#", from);
  if (end == std::string::npos) end = startUrl.size();
  const size_t slash = startUrl.rfind('/', end == 0 ? 0 : end - 1);
  if (slash == std::string::npos || slash < from) return startUrl.substr(0, end) + "/";
  return startUrl.substr(0, slash + 1);
}

void ApplyTaskOptions(const TaskOptions& o, const std::string& password, TaskSettings* s) {
  if (o.topUrl) CopyField(s->topUrl, *o.topUrl);
  if (o.maxDepth) s->maxDepth = *o.maxDepth;
  if (o.threadCount) s->threadCount = *o.threadCount;
  if (o.threadPriority) s->threadPriority = *o.threadPriority;
  if (o.maxFileCount) s->maxFileCount = *o.maxFileCount;
  if (o.maxFileSizeMb) s->maxFileSizeMb = *o.maxFileSizeMb;
  if (o.maxMirrorSizeMb) s->maxMirrorSizeMb = *o.maxMirrorSizeMb;
  s->filterFlags |= o.filterBitsOn;
  s->filterFlags &= ~o.filterBitsOff;
  SetList(o.keywords, s->keywords, sizeof s->keywords, kFilterKeywords, &s->filterFlags);
  SetList(o.titleWords, s->titleWords, sizeof s->titleWords, kFilterTitleWords, &s->filterFlags);
  SetList(o.textWords, s->textWords, sizeof s->textWords, kFilterTextWords, &s->filterFlags);
  SetList(o.urlWords, s->urlWords, sizeof s->urlWords, kFilterUrlWords, &s->filterFlags);
  SetList(o.alwaysDownloadExts, s->alwaysDownloadExts, sizeof s->alwaysDownloadExts, kFilterAlwaysDownload,
          &s->filterFlags);
  SetList(o.alwaysSkipExts, s->alwaysSkipExts, sizeof s->alwaysSkipExts, kFilterAlwaysSkip, &s->filterFlags);
  SetExtensions(o.queueTopExts, s->queueTopExts, sizeof s->queueTopExts, &s->queueTopEnabled);
  SetExtensions(o.queueBottomExts, s->queueBottomExts, sizeof s->queueBottomExts, &s->queueBottomEnabled);
  if (o.proxy) {
    CopyField(s->proxyServer, *o.proxy);
    s->useProxy = o.proxy->empty() ? 0 : 1;
  }
  if (o.login) {
    CopyField(s->login, *o.login);
    CopyField(s->password, o.login->empty() ? std::string() : password);
  }
  Politeness& p = s->politeness;
  if (o.noRobots) p.obeyRobots = 0;
  if (o.retries) p.retries = *o.retries;
  if (o.waitSec) p.waitSec = *o.waitSec;
  if (o.rateLimitBytes) p.rateLimitBytes = *o.rateLimitBytes;
  if (o.timeoutSec) p.timeoutSec = *o.timeoutSec;
  if (o.userAgent) CopyField(p.userAgent, *o.userAgent);
  if (o.caCertificate) CopyField(p.caCertificateFile, *o.caCertificate);
  if (o.cookiesFile) {
    CopyField(p.cookiesFile, *o.cookiesFile);
    if (!o.cookiesFile->empty()) p.cookiesEnabled = 1;
  }
  if (o.noCookies) p.cookiesEnabled = 0;
  if (o.includePatterns) CopyField(p.includePatterns, *o.includePatterns);
  if (o.excludePatterns) CopyField(p.excludePatterns, *o.excludePatterns);
  if (o.schedule) {
    s->scheduleFlags = o.schedule->flags;
    s->scheduleTime = o.schedule->time;
    s->scheduleDate = o.schedule->date;
    s->scheduleWeekday = o.schedule->weekday;
    s->scheduleMonthDay = o.schedule->monthDay;
  }
}

std::vector<std::string> ExtensionsInBothLists(const TaskSettings& s) {
  std::vector<std::string> both;
  const std::vector<std::string> skipped = SplitWordList(s.alwaysSkipExts);
  for (const std::string& ext : SplitWordList(s.alwaysDownloadExts)) {
    const bool inSkip =
        std::any_of(skipped.begin(), skipped.end(), [&](const std::string& e) { return EqualsNoCase(e, ext); });
    const bool said =
        std::any_of(both.begin(), both.end(), [&](const std::string& e) { return EqualsNoCase(e, ext); });
    if (inSkip && !said) both.push_back(ext);
  }
  return both;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* out, std::string* error) {
  CommandLine cl;
  std::vector<std::string_view> operands;
  // Options are checked against the command once it is known.
  std::vector<std::pair<const OptionSpec*, std::string_view>> given;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h") {
      given.emplace_back(FindOption("--help"), std::string_view{});
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionSpec* def = FindOption(name);
    if (!def) return Fail(error, "unknown option '" + std::string(name) + "' (see ottervane --help)");
    std::string_view value;
    if (def->takesValue) {
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return Fail(error, std::string(name) + " needs a value");
      }
    } else if (eq != std::string_view::npos) {
      return Fail(error, std::string(name) + " takes no value");
    }
    given.emplace_back(def, value);
  }

  const CommandSpec* command = nullptr;
  if (!operands.empty()) {
    for (const CommandSpec& c : kCommands)
      if (operands.front() == c.name) command = &c;
    if (!command)
      return Fail(error, "unknown command '" + std::string(operands.front()) + "' (see ottervane --help)");
    cl.command = command->command;
    operands.erase(operands.begin());
  }
  for (const auto& [def, value] : given) {
    if (cl.command != Command::None && !(def->commands & Bit(cl.command)))
      return Fail(error, std::string(def->name) + " is not an option of '" + CommandName(cl.command) + "'");
    if (cl.command == Command::None && def->id != Opt::Help && def->id != Opt::Version)
      return Fail(error, std::string(def->name) + " needs a command (see ottervane --help)");
    if (!TakeOption(*def, value, &cl, error)) return false;
  }
  if (cl.task.noCookies && cl.task.cookiesFile && !cl.task.cookiesFile->empty())
    return Fail(error, "--cookies and --no-cookies exclude each other");
  if (cl.help || cl.version) {
    *out = cl;
    return true;
  }
  if (!command) return Fail(error, "no command given (see ottervane --help)");
  if (static_cast<int>(operands.size()) != command->operands) {
    const char* form = command->operands == 2 ? " URL FOLDER" : command->operands == 1 ? " NAME" : "";
    return Fail(error,
                std::string("usage: ottervane ") + command->name + form + " [options]" +
                    (operands.size() > static_cast<size_t>(command->operands) ? " (too many operands)" : ""));
  }
  if (command->operands == 2) {
    std::string why;
    if (!NormalizeUrl(operands[0], &cl.url, &why)) return Fail(error, why);
    if (operands[1].empty()) return Fail(error, "the folder is empty");
    cl.folder = std::string(operands[1]);
  } else if (command->operands == 1) {
    if (operands[0].empty()) return Fail(error, "the task name is empty");
    cl.name = std::string(operands[0]);
  }
  *out = cl;
  return true;
}

}  // namespace ov::cli
