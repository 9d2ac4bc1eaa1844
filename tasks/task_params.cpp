// The task settings in the settings file: one stream per field, "Param1" to
// "Param36", "Param37" for the log's bound and "Param38" on for the
// politeness settings, which readers of the 36 pass over (a file without
// them reads as the record had it).  Integers are 4 bytes little-endian, the two SYSTEMTIMEs 16
// bytes, the FILETIME 8 bytes (low half first), texts their characters and
// a NUL; "Param6" holds the protected password (password_field.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/text_helpers.h"
#include "tasks/element_name.h"
#include "tasks/password_field.h"
#include "tasks/settings_file.h"

namespace ov {
namespace {

enum class ParamType { kText, kInt, kTime, kFileTime, kPassword };

struct ParamField {
  const char* stream;
  ParamType type;
  size_t offset;  // of the field in TaskSettings
  size_t width;   // text: the field's capacity, which is also what is read
};

#define OV_TEXT(n, f) {n, ParamType::kText, offsetof(TaskSettings, f), sizeof(TaskSettings::f)}
#define OV_INT(n, f) {n, ParamType::kInt, offsetof(TaskSettings, f), 4}
#define OV_POLITE_TEXT(n, f) \
  {n, ParamType::kText, offsetof(TaskSettings, politeness) + offsetof(Politeness, f), sizeof(Politeness::f)}
#define OV_POLITE_INT(n, f) {n, ParamType::kInt, offsetof(TaskSettings, politeness) + offsetof(Politeness, f), 4}

const ParamField kParams[] = {
    OV_TEXT("Param1", startUrl),
    OV_TEXT("Param2", storeFolder),
    OV_TEXT("Param3", proxyServer),
    OV_INT("Param4", useProxy),
    OV_TEXT("Param5", login),
    {"Param6", ParamType::kPassword, offsetof(TaskSettings, password), sizeof(TaskSettings::password)},
    OV_INT("Param7", redialEnabled),
    OV_INT("Param8", redialIntervalSec),
    OV_INT("Param9", connectTimeLimitEnabled),
    OV_INT("Param10", connectTimeLimitMin),
    OV_INT("Param11", connectIfOffline),
    OV_INT("Param12", hangUpWhenDone),
    OV_TEXT("Param13", topUrl),
    OV_INT("Param14", scheduleFlags),
    {"Param15", ParamType::kTime, offsetof(TaskSettings, scheduleTime), 16},
    {"Param16", ParamType::kTime, offsetof(TaskSettings, scheduleDate), 16},
    OV_INT("Param17", scheduleWeekday),
    OV_INT("Param18", scheduleMonthDay),
    {"Param19", ParamType::kFileTime, offsetof(TaskSettings, lastSuccessTime), 8},
    OV_INT("Param20", filterFlags),
    OV_INT("Param21", maxFileSizeMb),
    OV_INT("Param22", maxDepth),
    OV_INT("Param23", maxFileCount),
    OV_INT("Param24", maxMirrorSizeMb),
    OV_TEXT("Param25", keywords),
    OV_TEXT("Param26", titleWords),
    OV_TEXT("Param27", textWords),
    OV_TEXT("Param28", urlWords),
    OV_TEXT("Param29", alwaysDownloadExts),
    OV_TEXT("Param30", alwaysSkipExts),
    OV_INT("Param31", threadCount),
    OV_INT("Param32", threadPriority),
    OV_INT("Param33", queueTopEnabled),
    OV_TEXT("Param34", queueTopExts),
    OV_INT("Param35", queueBottomEnabled),
    OV_TEXT("Param36", queueBottomExts),
    OV_INT("Param37", logLimitBytes),
    OV_POLITE_INT("Param38", obeyRobots),
    OV_POLITE_INT("Param39", retries),
    OV_POLITE_INT("Param40", waitSec),
    OV_POLITE_INT("Param41", rateLimitBytes),
    OV_POLITE_INT("Param42", timeoutSec),
    OV_POLITE_TEXT("Param43", userAgent),
    OV_POLITE_TEXT("Param44", caCertificateFile),
    OV_POLITE_INT("Param45", cookiesEnabled),
    OV_POLITE_TEXT("Param46", cookiesFile),
    OV_POLITE_TEXT("Param47", includePatterns),
    OV_POLITE_TEXT("Param48", excludePatterns),
};
static_assert(sizeof kParams / sizeof kParams[0] == 48);

#undef OV_TEXT
#undef OV_INT
#undef OV_POLITE_TEXT
#undef OV_POLITE_INT

void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// The stored bytes of a fixed-width field, and back.  The stored form is
// little-endian whatever the machine.
void FieldToBytes(const ParamField& f, const char* record, uint8_t* out) {
  const char* field = record + f.offset;
  switch (f.type) {
    case ParamType::kInt: {
      int32_t v;
      std::memcpy(&v, field, 4);
      PutLe(out, static_cast<uint32_t>(v), 4);
      break;
    }
    case ParamType::kTime: {
      SYSTEMTIME t;
      std::memcpy(&t, field, sizeof t);
      const uint16_t parts[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
      for (int i = 0; i < 8; ++i) PutLe(out + 2 * i, parts[i], 2);
      break;
    }
    case ParamType::kFileTime: {
      FILETIME t;
      std::memcpy(&t, field, sizeof t);
      PutLe(out, t.dwLowDateTime, 4);
      PutLe(out + 4, t.dwHighDateTime, 4);
      break;
    }
    default:
      break;
  }
}

void BytesToField(const ParamField& f, const uint8_t* in, char* record) {
  char* field = record + f.offset;
  switch (f.type) {
    case ParamType::kInt: {
      const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(GetLe(in, 4)));
      std::memcpy(field, &v, 4);
      break;
    }
    case ParamType::kTime: {
      SYSTEMTIME t;
      uint16_t* parts[8] = {&t.wYear, &t.wMonth, &t.wDayOfWeek, &t.wDay, &t.wHour, &t.wMinute, &t.wSecond, &t.wMilliseconds};
      for (int i = 0; i < 8; ++i) *parts[i] = static_cast<uint16_t>(GetLe(in + 2 * i, 2));
      std::memcpy(field, &t, sizeof t);
      break;
    }
    case ParamType::kFileTime: {
      FILETIME t;
      t.dwLowDateTime = static_cast<uint32_t>(GetLe(in, 4));
      t.dwHighDateTime = static_cast<uint32_t>(GetLe(in + 4, 4));
      std::memcpy(field, &t, sizeof t);
      break;
    }
    default:
      break;
  }
}

void ReadStreams(StorageNode* storage, TaskSettings* record);

void ReadParams(StorageNode* storage, TaskSettings* record) {
  // A weekly or monthly day out of range is not taken (0 is the stored
  // default of a record without a monthly day, which this keeps too).
  const int32_t weekday = record->scheduleWeekday;
  const int32_t monthDay = record->scheduleMonthDay;
  const int32_t logLimit = record->logLimitBytes;
  const Politeness polite = record->politeness;
  ReadStreams(storage, record);
  if (!IsValidScheduleWeekday(record->scheduleWeekday)) record->scheduleWeekday = weekday;
  if (!IsValidScheduleMonthDay(record->scheduleMonthDay)) record->scheduleMonthDay = monthDay;
  if (record->logLimitBytes < 0) record->logLimitBytes = logLimit;
  // Counts out of the range the tool and the sheet accept are not taken.
  Politeness& p = record->politeness;
  if (p.retries < 0 || p.retries > kMaxRetries) p.retries = polite.retries;
  if (p.waitSec < 0 || p.waitSec > kMaxWaitSec) p.waitSec = polite.waitSec;
  if (p.rateLimitBytes < 0) p.rateLimitBytes = polite.rateLimitBytes;
  if (p.timeoutSec < 1 || p.timeoutSec > kMaxTimeoutSec) p.timeoutSec = polite.timeoutSec;
}

void ReadStreams(StorageNode* storage, TaskSettings* record) {
  char* base = reinterpret_cast<char*>(record);
  for (const ParamField& f : kParams) {
    switch (f.type) {
      case ParamType::kText: {
        // Cut to the field: at most width - 1 characters and a NUL.
        char text[kListCapacity] = {};
        if (storage->ReadStream(f.stream, text, f.width)) {
          text[f.width - 1] = '\0';
          std::memcpy(base + f.offset, text, f.width);
        }
        break;
      }
      case ParamType::kPassword: {
        std::string bytes(kPasswordFieldReadLimit, '\0');
        size_t got = 0;
        if (storage->ReadStream(f.stream, bytes.data(), bytes.size(), &got))
          DecodePasswordField(bytes.data(), got, base + f.offset, f.width);
        std::fill(bytes.begin(), bytes.end(), '\0');
        break;
      }
      default: {
        // A short stream replaces only the bytes it has, as a plain read would.
        uint8_t bytes[16];
        FieldToBytes(f, base, bytes);
        if (storage->ReadStream(f.stream, bytes, f.width)) BytesToField(f, bytes, base);
        break;
      }
    }
  }
}

// The bytes of a field's stream as a save writes them; false when the
// password cannot be protected (no stream is written for it then).
bool FieldStream(const ParamField& f, const TaskSettings& record, std::string* bytes) {
  const char* base = reinterpret_cast<const char*>(&record);
  switch (f.type) {
    case ParamType::kText: {
      // The characters and a NUL, even for a field that lost its own.
      const char* text = base + f.offset;
      bytes->assign(text, strnlen(text, f.width - 1));
      bytes->push_back('\0');
      return true;
    }
    case ParamType::kPassword:
      return EncodePasswordField(record.password, bytes);
    default: {
      uint8_t raw[16];
      FieldToBytes(f, base, raw);
      bytes->assign(reinterpret_cast<const char*>(raw), f.width);
      return true;
    }
  }
}

bool WriteParams(StorageNode* storage, const TaskSettings& record) {
  bool ok = true;
  std::string bytes;
  for (const ParamField& f : kParams) {
    // Never the plain text: when the password cannot be protected, none.
    if (!FieldStream(f, record, &bytes)) bytes.assign(1, '\0');
    ok = storage->WriteStream(f.stream, bytes.data(), bytes.size()) && ok;
  }
  std::fill(bytes.begin(), bytes.end(), '\0');
  return ok;
}

// Whether the storage already holds exactly the streams a save of the
// record would write (and the log, if any): then the save changes nothing
// and the file need not be written again.  The password is compared by
// what it protects, since its protected form differs on every save.
bool ParamsUnchanged(StorageNode* storage, const TaskSettings& record) {
  size_t streams = 0;
  for (const ElementInfo& e : storage->Enumerate()) {
    if (e.isStorage) return false;
    if (e.name != kLogStreamName) ++streams;
  }
  if (streams != sizeof kParams / sizeof kParams[0]) return false;
  std::string want, have;
  bool same = true;
  for (const ParamField& f : kParams) {
    ElementOwner<StreamNode> s = storage->OpenStream(f.stream, false);
    if (!s) return false;
    const uint64_t size = s->Size();
    if (size > 1u << 20) return false;
    have.assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    const bool read = s->Read(have.data(), have.size(), &got) && got == have.size();
    s->Close();
    if (!read) return false;
    if (f.type == ParamType::kPassword) {
      same = PasswordFieldHolds(have.data(), have.size(), record.password);
    } else {
      same = FieldStream(f, record, &want) && want == have;
    }
    std::fill(have.begin(), have.end(), '\0');
    if (!same) return false;
  }
  return true;
}

}  // namespace

bool SettingsFile::LoadTaskSettings(TaskSettings* record, const char* name, StorageNode* parent) {
  StorageNode* container = parent != nullptr ? parent : this;
  if (!IsOpen() || record == nullptr || name == nullptr) return false;
  ElementOwner<StorageNode> storage = container->OpenStorage(name, false);
  if (storage == nullptr) return false;
  ReadParams(storage.get(), record);
  storage->Close();
  return true;
}

bool SettingsFile::NameTaken(const std::string& name, StorageNode* container) const {
  if (container->HasElement(name.c_str())) return true;
  return container == this && madeNames_.count(ElementNameFromText(name)) > 0;
}

bool SettingsFile::MakeUniqueName(TaskSettings* record, StorageNode* parent) {
  StorageNode* container = parent != nullptr ? parent : this;
  if (!IsOpen() || record == nullptr) return false;
  // Names made in one millisecond for one host would be equal: take the
  // next tick counts until the name is free.
  const uint32_t tick = clock_->TickCount();
  TaskSettings probe;
  CopyField(probe.startUrl, record->startUrl);
  for (uint32_t i = 0; i < 100000; ++i) {
    MakeStorageName(&probe, tick + i);
    if (!NameTaken(probe.storageName, container)) {
      if (container == this) madeNames_.insert(ElementNameFromText(probe.storageName));
      CopyField(record->storageName, probe.storageName);
      return true;
    }
  }
  return false;
}

bool SettingsFile::SaveTaskSettings(TaskSettings* record, const char* name, StorageNode* parent) {
  return SaveParams(record, name, parent, false);
}

bool SettingsFile::SaveTaskSettingsIfChanged(TaskSettings* record, const char* name) {
  return SaveParams(record, name, nullptr, true);
}

bool SettingsFile::SaveParams(TaskSettings* record, const char* name, StorageNode* parent, bool ifChanged) {
  StorageNode* container = parent != nullptr ? parent : this;
  if (!IsOpen() || record == nullptr) return false;
  std::string elementName;
  if (name != nullptr && name[0] != '\0') {
    elementName = name;
  } else if (record->storageName[0] != '\0') {
    elementName = record->storageName;
  } else {
    if (!MakeUniqueName(record, container)) return false;
    elementName = record->storageName;
  }
  if (!IsValidElementName(ElementNameFromText(elementName))) return false;

  // An existing task storage keeps its log; everything else in it is
  // replaced by the streams written now.
  ElementOwner<StorageNode> storage = container->OpenStorage(elementName.c_str(), false);
  if (ifChanged && storage != nullptr && ParamsUnchanged(storage.get(), *record)) {
    storage->Close();
    return Done(false);
  }
  if (storage != nullptr) {
    for (const ElementInfo& e : storage->Enumerate()) {
      if (e.isStorage || e.name != kLogStreamName) storage->DestroyElement(e.name.c_str());
    }
  } else {
    storage = container->OpenStorage(elementName.c_str(), true);
  }
  if (storage == nullptr) return false;
  const bool ok = WriteParams(storage.get(), *record);
  storage->Close();
  const bool written = Done(false);
  return ok && written;
}

bool SettingsFile::RemoveTask(const TaskSettings& record) {
  if (!IsOpen() || record.storageName[0] == '\0') return false;
  (void)DestroyElement(record.storageName);
  return Done(false);
}

int SettingsFile::LoadMission(std::vector<TaskSettings>* out) {
  out->clear();
  if (!IsOpen()) return 0;
  out->reserve(100);
  for (const ElementInfo& e : Enumerate()) {
    if (!e.isStorage || e.name == kDefaultConfigName || e.name[0] == '*') continue;
    TaskSettings task;
    if (!LoadTaskSettings(&task, e.name.c_str())) continue;
    CopyField(task.storageName, e.name);
    out->push_back(task);
  }
  return static_cast<int>(out->size());
}

}  // namespace ov
