// TaskSettings: everything the user decides about one task.  The same record
// serves a task of the mission, the default settings ("DefaultConfig") and
// a history entry.  It is a plain record of fixed-width fields, copied by
// value; it owns nothing.
#pragma once

#include <cstdint>

#include "platform/time_types.h"

namespace ov {

// scheduleFlags: the low six bits hold the kind (one of them, or none).
enum ScheduleFlag : int32_t {
  kScheduleAtStartup = 0x1,
  kScheduleOnceThisRun = 0x2,
  kScheduleOnceAtDate = 0x4,
  kScheduleDaily = 0x8,
  kScheduleWeekly = 0x10,
  kScheduleMonthly = 0x20,
  kScheduleKindMask = 0x3F,
  kScheduleTimeGiven = 0x400,
  kScheduleOnWeekday = 0x800,
  kScheduleOnMonthDay = 0x1000,
};

// filterFlags.
enum FilterFlag : int32_t {
  kFilterAllFiles = 0x1,
  kFilterApplications = 0x2,
  kFilterMultimedia = 0x4,
  kFilterAllPictures = 0x8,
  kFilterSitePictures = 0x10,
  kFilterRangePictures = 0x20,
  kFilterKeywords = 0x40,
  kFilterTitleWords = 0x80,
  kFilterTextWords = 0x100,
  kFilterUrlWords = 0x200,
  kFilterAlwaysDownload = 0x400,
  kFilterAlwaysSkip = 0x800,
  // Two switches in bits no page of the sheet uses, so a record stored
  // without them reads as "off" and keeps its old behaviour; a fresh default
  // record has them on (FreshDefaultSettings).
  kFilterBrowserNames = 0x1000,    // local names a browser opens as what they hold (engine/local_name.h)
  kFilterPageRequisites = 0x2000,  // what an in-range page needs to render comes from anywhere
};

// PriorityIndex: 0 "lowest" .. 4 "highest", thread priorities -2 .. +2.
constexpr int kPriorityCount = 5;
const char* PriorityName(int index);  // "lowest" .. "highest"; "normal" out of range

constexpr int kMaxThreads = 4;

// Capacities of the text fields, NUL included.
constexpr int kStorageNameCapacity = 33;
constexpr int kLoginCapacity = 64;
constexpr int kUrlCapacity = 256;
constexpr int kFolderCapacity = 260;
constexpr int kListCapacity = 1024;
// A compound-file element name holds at most 31 characters.
constexpr int kStorageNameMaxLength = 31;

// The default folder of a new task.
#ifdef _WIN32
constexpr const char* kDefaultStoreFolder = "c:\\download\\";
#else
constexpr const char* kDefaultStoreFolder = "download/";
#endif

constexpr int32_t kDefaultLogLimitBytes = 1 << 20;

// How a task behaves towards the sites it visits.  Each field has a stream of
// its own after "Param37"; a record stored before they existed reads with
// the constructor's values, which keep the behaviour such a task always had
// (nothing obeyed, no retry, no wait, the built-in agent, no cookies).  A
// fresh default record is polite (FreshDefaultSettings).
constexpr int32_t kDefaultTimeoutSec = 60;
constexpr int32_t kDefaultRetries = 2;
constexpr int32_t kMaxRetries = 20;
constexpr int32_t kMaxWaitSec = 3600;
constexpr int32_t kMaxTimeoutSec = 3600;
constexpr int kPatternListCapacity = kListCapacity;

struct Politeness {
  int32_t obeyRobots = 0;                        // Param38: robots.txt is fetched and obeyed
  int32_t retries = 0;                           // Param39: more tries of a URL after a failure that may pass
  int32_t waitSec = 0;                           // Param40: least pause between two requests to one host
  int32_t rateLimitBytes = 0;                    // Param41: most bytes per second of the task; 0 = no limit
  int32_t timeoutSec = kDefaultTimeoutSec;       // Param42: connect and idle-read time-out of one request
  char userAgent[kUrlCapacity] = {};             // Param43: empty = the built-in agent (kHttpAgent)
  char caCertificateFile[kFolderCapacity] = {};  // Param44: a CA added to the system's trust
  int32_t cookiesEnabled = 0;                    // Param45: cookies kept for the run and sent back
  char cookiesFile[kFolderCapacity] = {};        // Param46: a cookies.txt loaded before the run
  // Shell wildcards over a URL's path and query, one a line ("\n").
  char includePatterns[kPatternListCapacity] = {};  // Param47
  char excludePatterns[kPatternListCapacity] = {};  // Param48
};

struct TaskSettings {
  char storageName[kStorageNameCapacity] = {};  // element name; empty until made
  char login[kLoginCapacity] = {};               // Param5
  char password[kLoginCapacity] = {};            // Param6 (stored protected)
  int32_t useProxy = 0;                          // Param4
  char proxyServer[kUrlCapacity] = {};           // Param3
  char startUrl[kUrlCapacity] = {};              // Param1, "http://"
  char storeFolder[kFolderCapacity] = {};        // Param2, ends with the separator
  // Dial-up fields (Param7..Param12): a new Task gets no value of its own for
  // them; they come from the default record (see FreshDefaultSettings).
  int32_t redialEnabled = 0;
  int32_t redialIntervalSec = 0;
  int32_t connectTimeLimitEnabled = 0;
  int32_t connectTimeLimitMin = 0;
  int32_t connectIfOffline = 0;
  int32_t hangUpWhenDone = 0;
  char topUrl[kUrlCapacity] = {};                // Param13, "http://"
  int32_t scheduleFlags = kScheduleOnceThisRun;  // Param14
  SYSTEMTIME scheduleTime = {};                  // Param15, hour and minute used
  SYSTEMTIME scheduleDate = {};                  // Param16, year, month, day used
  int32_t scheduleWeekday = 0;                   // Param17, 0 = Sunday
  int32_t scheduleMonthDay = 0;                  // Param18, 1..31
  FILETIME lastSuccessTime = {};                 // Param19, UTC; low word 0 = never
  int32_t filterFlags = kFilterRangePictures;    // Param20
  int32_t maxFileSizeMb = 0;                     // Param21, 0 = unlimited
  int32_t maxDepth = 0;                          // Param22, 0 = unlimited
  int32_t maxFileCount = 0;                      // Param23, 0 = unlimited
  int32_t maxMirrorSizeMb = 0;                   // Param24, 0 = unlimited
  char keywords[kListCapacity] = {};             // Param25
  char titleWords[kListCapacity] = {};           // Param26
  char textWords[kListCapacity] = {};            // Param27
  char urlWords[kListCapacity] = {};             // Param28
  char alwaysDownloadExts[kListCapacity] = {};   // Param29
  char alwaysSkipExts[kListCapacity] = {};       // Param30
  int32_t threadCount = 4;                       // Param31, 1..4
  int32_t threadPriority = 2;                    // Param32, PriorityIndex
  int32_t queueTopEnabled = 0;                   // Param33
  char queueTopExts[kListCapacity] = {};         // Param34
  int32_t queueBottomEnabled = 0;                // Param35
  char queueBottomExts[kListCapacity] = {};      // Param36
  // The most bytes the task's event log keeps; the oldest whole lines go
  // first.  0 keeps everything.  Stored in a stream of its own, "Param37",
  // which readers of the 36 streams pass over.
  int32_t logLimitBytes = kDefaultLogLimitBytes;  // Param37
  Politeness politeness;                          // Param38..Param48

  // A record with the constructor's defaults.
  TaskSettings();

  // Every field but storageName from `source`; lastSuccessTime becomes 0.
  void CopySettingsFrom(const TaskSettings& source);

  int32_t ScheduleKind() const { return scheduleFlags & kScheduleKindMask; }
  // Set the weekly day (0 = Sunday .. 6) and the monthly day (1..31); a
  // value out of range is refused and the field keeps what it had.
  [[nodiscard]] bool SetScheduleWeekday(int32_t day);
  [[nodiscard]] bool SetScheduleMonthDay(int32_t day);
  bool HasSucceeded() const { return lastSuccessTime.dwLowDateTime != 0; }
  // A once-only task (kind 2 or 4) that has run to its end.
  bool IsDoneOnce() const;
};

// The default record of a fresh installation, before "DefaultConfig"
// exists: the constructor's defaults with every dial-up switch off, 60 s
// between redials and no connection time limit, robots.txt obeyed, two more
// tries, cookies kept and the program's own agent (DefaultUserAgent).
TaskSettings FreshDefaultSettings();

// "Ottervane/VERSION (+PROJECT PAGE)": the agent of a new task.
const char* DefaultUserAgent();

// Makes a storage name for a record: the host of startUrl (or "unknown")
// followed by the tick count written with "%d".  The host is cut so that the
// name never exceeds 31 characters.
constexpr bool IsValidScheduleWeekday(int32_t day) { return day >= 0 && day <= 6; }
constexpr bool IsValidScheduleMonthDay(int32_t day) { return day >= 1 && day <= 31; }

void MakeStorageName(TaskSettings* settings, uint32_t tickCount);

}  // namespace ov
