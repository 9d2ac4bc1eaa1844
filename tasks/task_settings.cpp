#include "tasks/task_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "packaging/version.h"

namespace ov {

const char* PriorityName(int index) {
  static const char* const kNames[kPriorityCount] = {"lowest", "low", "normal", "high", "highest"};
  if (index < 0 || index >= kPriorityCount) return "normal";
  return kNames[index];
}

TaskSettings::TaskSettings() {
  CopyField(startUrl, "http://");
  CopyField(topUrl, "http://");
  CopyField(storeFolder, kDefaultStoreFolder);
}

void TaskSettings::CopySettingsFrom(const TaskSettings& source) {
  char keep[kStorageNameCapacity];
  std::memcpy(keep, storageName, sizeof keep);
  *this = source;
  std::memcpy(storageName, keep, sizeof keep);
  lastSuccessTime = FILETIME{};
}

bool TaskSettings::IsDoneOnce() const {
  const int32_t kind = ScheduleKind();
  return (kind == kScheduleOnceThisRun || kind == kScheduleOnceAtDate) && HasSucceeded();
}

TaskSettings FreshDefaultSettings() {
  TaskSettings s;
  s.redialEnabled = 0;
  s.redialIntervalSec = 60;
  s.connectTimeLimitEnabled = 0;
  s.connectTimeLimitMin = 0;
  s.connectIfOffline = 0;
  s.hangUpWhenDone = 0;
  s.filterFlags |= kFilterBrowserNames | kFilterPageRequisites;
  s.politeness.obeyRobots = 1;
  s.politeness.retries = kDefaultRetries;
  s.politeness.cookiesEnabled = 1;
  CopyField(s.politeness.userAgent, DefaultUserAgent());
  return s;
}

const char* DefaultUserAgent() {
  static const std::string agent = std::string("Ottervane/") + kVersionText + " (+" + kProjectPage + ")";
  return agent.c_str();
}

void MakeStorageName(TaskSettings* settings, uint32_t tickCount) {
  char tick[16];
  std::snprintf(tick, sizeof tick, "%d", static_cast<int32_t>(tickCount));
  const size_t tickLength = std::strlen(tick);

  UrlParts parts;
  std::string host;
  if (CrackUrl(settings->startUrl, &parts)) host = parts.host;
  if (host.empty()) host = "unknown";
  size_t hostLength = host.size() < 26 ? host.size() : 26;
  if (hostLength + tickLength > static_cast<size_t>(kStorageNameMaxLength))
    hostLength = kStorageNameMaxLength - tickLength;
  const std::string name = host.substr(0, hostLength) + tick;
  CopyField(settings->storageName, name);
}

bool TaskSettings::SetScheduleWeekday(int32_t day) {
  if (!IsValidScheduleWeekday(day)) return false;
  scheduleWeekday = day;
  return true;
}

bool TaskSettings::SetScheduleMonthDay(int32_t day) {
  if (!IsValidScheduleMonthDay(day)) return false;
  scheduleMonthDay = day;
  return true;
}

}  // namespace ov
