// The history list: "*History" in the root, one storage per ended run with
// the run's settings.  Entries are addressed by their index among the
// storages of "*History" in the file's order.
#include "common/text_helpers.h"
#include "tasks/settings_file.h"

namespace ov {

bool SettingsFile::AddToHistory(const TaskSettings& settings, std::string_view runResult) {
  if (!IsOpen()) return false;
  UpdateScope one(this);
  ElementOwner<StorageNode> history = OpenStorage(kHistoryName, false);
  if (history == nullptr) history = OpenStorage(kHistoryName, true);
  if (history == nullptr) return false;
  // The entry has a name of its own; the task's storageName stays as it is.
  TaskSettings entry = settings;
  entry.storageName[0] = '\0';
  bool ok = MakeUniqueName(&entry, history.get());
  if (ok) {
    const std::string name = entry.storageName;
    ok = SaveTaskSettings(&entry, name.c_str(), history.get());
    if (ok && !runResult.empty()) {
      ElementOwner<StorageNode> saved = history->OpenStorage(name.c_str(), false);
      ok = saved != nullptr && saved->WriteStream(kRunResultStreamName, runResult.data(), runResult.size());
      if (saved != nullptr) saved->Close();
    }
  }
  history->Close();
  return one.End() && ok;
}

std::string SettingsFile::HistoryEntryName(StorageNode* history, int index) const {
  if (index < 0) return std::string();
  int count = -1;
  for (const ElementInfo& e : history->Enumerate()) {
    if (!e.isStorage) continue;
    if (++count == index) return e.name;
  }
  return std::string();
}

bool SettingsFile::LoadHistoryEntry(int index, TaskSettings* out) {
  if (!IsOpen() || out == nullptr) return false;
  ElementOwner<StorageNode> history = OpenStorage(kHistoryName, false);
  if (history == nullptr) return false;
  const std::string name = HistoryEntryName(history.get(), index);
  TaskSettings entry;
  const bool found = !name.empty() && LoadTaskSettings(&entry, name.c_str(), history.get());
  history->Close();
  if (found) *out = entry;
  return found;
}

bool SettingsFile::DeleteHistoryEntry(int index) {
  if (!IsOpen()) return false;
  ElementOwner<StorageNode> history = OpenStorage(kHistoryName, false);
  if (history == nullptr) return false;
  const std::string name = HistoryEntryName(history.get(), index);
  const bool deleted = !name.empty() && history->DestroyElement(name.c_str());
  history->Close();
  return Done(false) && deleted;
}

bool SettingsFile::ClearHistory() {
  if (!IsOpen()) return false;
  (void)DestroyElement(kHistoryName);
  return Done(false);
}

int SettingsFile::LoadHistory(std::vector<TaskSettings>* out, std::vector<std::string>* results) {
  out->clear();
  if (results != nullptr) results->clear();
  if (!IsOpen()) return 0;
  ElementOwner<StorageNode> history = OpenStorage(kHistoryName, false);
  if (history == nullptr) return 0;
  for (const ElementInfo& e : history->Enumerate()) {
    if (!e.isStorage) continue;
    TaskSettings entry;
    if (!LoadTaskSettings(&entry, e.name.c_str(), history.get())) continue;
    out->push_back(entry);
    if (results == nullptr) continue;
    std::string result;
    if (ElementOwner<StorageNode> saved = history->OpenStorage(e.name.c_str(), false)) {
      char text[512];
      size_t got = 0;
      if (saved->ReadStream(kRunResultStreamName, text, sizeof text, &got)) result.assign(text, got);
      saved->Close();
    }
    results->push_back(result);
  }
  history->Close();
  return static_cast<int>(out->size());
}

}  // namespace ov
