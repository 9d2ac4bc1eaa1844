// SettingsFile: the root storage of the settings file "storage.cfg", the one
// object through which the default settings, the tasks of the mission with
// their event logs, and the history list are read and written.  All of it
// runs on the user-interface thread.
//
//   SettingsFile settings("storage.cfg");
//   TaskSettings defaults = FreshDefaultSettings();
//   settings.LoadTaskSettings(&defaults, kDefaultConfigName);
//   std::vector<TaskSettings> mission;
//   settings.LoadMission(&mission);
//   ...
//   {
//     SettingsFile::UpdateScope shutdown(&settings);   // one replace for all
//     settings.SaveTaskSettings(&defaults, kDefaultConfigName);
//     for (TaskSettings& t : mission) ... SaveTaskSettings / RemoveTask
//   }
//
// Layout: "DefaultConfig" and one storage per task, each with the streams
// "Param1" to "Param36" ("Param37": the bound of its log; "Param38" to
// "Param48": the politeness settings of task_settings.h), and "LogRecords"
// for a task that has logged, and
// "*History" with one storage per ended run.
//
// The file on disk changes by an atomic replace: a new file is written
// beside it, flushed and renamed over it, so a crash leaves the old or the
// new file whole.  Lines added to a log that already lies in whole sectors
// (4096 bytes and more) are written into the file in place instead: after
// the log's old end, then the allocation table, then the log's size, with
// the disk synced between, so a crash leaves every log at its old or its
// new length and the rest untouched.  Changes are gathered in memory and written at the end of
// every operation; inside an UpdateScope (or Begin/EndUpdate) only when the
// outermost scope ends.  Log lines are written within logFlushDelayMs of
// the last write or of the opening: a line that comes sooner waits for the next operation,
// Flush, FlushIfDue (the owner calls it from a timer of about a second),
// ShowLog or Close.
//
// Sharing: the file is locked through "<path>.lock" while it is open; a
// second SettingsFile on the same path, in this process or another, stays
// closed.  A closed SettingsFile does nothing: loads find nothing, saves
// write nothing.
//
// A file that is not a compound file, or whose structure is damaged, is
// moved aside to "<path>.damaged-YYYYMMDD-HHMMSS" and a new empty file is
// started; a file that cannot be read at all (no access, I/O error) is left
// alone and the SettingsFile stays closed.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/open_document.h"
#include "tasks/compound_file.h"
#include "tasks/storage_element.h"
#include "tasks/task_settings.h"

namespace ov {

constexpr const char* kSettingsFileName = "storage.cfg";
constexpr const char* kDefaultConfigName = "DefaultConfig";
constexpr const char* kHistoryName = "*History";
constexpr const char* kLogStreamName = "LogRecords";
constexpr const char* kRunResultStreamName = "RunResult";
constexpr const char* kExportedLogName = "ottervanelog.txt";

enum class SettingsOpenResult {
  kOpened,           // an existing file was read
  kCreated,          // there was none: a new empty file
  kReplacedDamaged,  // the old file was moved to damagedPath(); a new empty file
  kLocked,           // another SettingsFile has it open: closed
  kFailed,           // could not be read or created: closed
};

enum class ShowLogResult {
  kShown,     // exported and handed to the viewer
  kExported,  // exported; no viewer here, the caller says where the file is
  kNoLog,     // the task has no log: nothing written, nothing shown
  kFailed,    // the export could not be written, or the viewer not started
};

using DocumentOpener = OpenDocumentResult (*)(const char* path);

struct SettingsFileOptions {
  Clock* clock = nullptr;                 // SystemClock() when null
  DocumentOpener openDocument = nullptr;  // OpenDocument() when null
  std::string exportFolder;               // PrivateTempFolder() when empty; ends with the separator
  uint32_t logFlushDelayMs = 1000;
};

class FileByteSource;

class SettingsFile : public StorageNode {
 public:
  explicit SettingsFile(const char* path, const SettingsFileOptions& options = SettingsFileOptions());
  ~SettingsFile() override;

  SettingsOpenResult openResult() const { return openResult_; }
  const std::string& path() const { return path_; }
  const std::string& damagedPath() const { return damagedPath_; }

  // Writes what is pending, removes the exported log, releases the file.
  // False when what was pending could not be written (it is lost).
  [[nodiscard]] bool CloseFile();
  void Close() override { (void)CloseFile(); }

  // --- Writing to the disk ---------------------------------------------------
  // Every operation that changes the content returns true only when the
  // change has reached the disk (or, inside an update, is held for its
  // end), false when the file is closed or the write failed.  A failed
  // write keeps the content in memory and the file open: the next write
  // tries again, and writeFailed() says so until one succeeds.
  //
  // Between BeginUpdate and the matching EndUpdate nothing is written; the
  // outermost EndUpdate writes everything in one replace.
  void BeginUpdate() { ++updateDepth_; }
  [[nodiscard]] bool EndUpdate();
  class UpdateScope {
   public:
    explicit UpdateScope(SettingsFile* file) : file_(file) { file_->BeginUpdate(); }
    // A scope left without End() still ends the update; its result is
    // then only in writeFailed().
    ~UpdateScope() {
      if (!ended_) (void)file_->EndUpdate();
    }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;
    // Ends the update now: true when everything reached the disk.
    [[nodiscard]] bool End() {
      if (ended_) return !file_->writeFailed();
      ended_ = true;
      return file_->EndUpdate();
    }

   private:
    SettingsFile* file_;
    bool ended_ = false;
  };
  // Writes what is pending now.  True when nothing is left pending.
  [[nodiscard]] bool Flush();
  // Writes what is pending once logFlushDelayMs have passed since the last
  // write.  True when nothing is left pending.
  bool FlushIfDue();
  // Changes not yet on the disk (log lines waiting for the delay, or a
  // write that failed).
  bool HasPendingChanges() const { return IsOpen() && cf_.modified(); }
  // The last write failed and its changes are not on the disk.
  bool writeFailed() const { return !writeError_.empty(); }
  // Why, for the user ("could not replace storage.cfg ..."); empty when
  // the last write succeeded.
  const std::string& writeError() const { return writeError_; }
  // Replaces of the file done so far, and writes in place (lines appended
  // to logs that lie in whole sectors).
  uint64_t replaceCount() const { return replaceCount_; }
  uint64_t appendCount() const { return appendCount_; }

  // --- Task settings -----------------------------------------------------------
  // Reads "Param1".."Param36" of the storage `name` in `parent` (the root
  // when null) into `record`.  False, record untouched, when there is no
  // such storage.  Missing streams leave their fields as they are; texts
  // are cut to their field.  storageName is not set.
  bool LoadTaskSettings(TaskSettings* record, const char* name, StorageNode* parent = nullptr);
  // Writes the record into the storage `name` of `parent` (the root when
  // null): `name` when given, else record->storageName, else a new unique
  // name (MakeUniqueName), which is copied into record->storageName.  An
  // existing storage keeps its "LogRecords"; everything else in it is
  // replaced by the 36 streams.  False when nothing could be written.
  [[nodiscard]] bool SaveTaskSettings(TaskSettings* record, const char* name = nullptr,
                                      StorageNode* parent = nullptr);
  // As SaveTaskSettings, but a storage that already holds what the record
  // would write is left as it is, and the file is not written for it: for
  // saves of everything, where most tasks have not changed.
  [[nodiscard]] bool SaveTaskSettingsIfChanged(TaskSettings* record, const char* name = nullptr);
  // Destroys the root element record.storageName with its log.  True when
  // it is gone from the disk (also when there was none).
  [[nodiscard]] bool RemoveTask(const TaskSettings& record);
  // Every task of the mission, in the file's order: each root storage but
  // "DefaultConfig" and names that begin with "*", with storageName set.
  int LoadMission(std::vector<TaskSettings>* out);
  // Makes record->storageName from its start URL and the tick count, unique
  // among the elements of `parent` (the root when null) and, for the root,
  // among the names this object made before.
  bool MakeUniqueName(TaskSettings* record, StorageNode* parent = nullptr);

  // --- Event log -----------------------------------------------------------------
  // Adds `line` and "\r\n" to the task's "LogRecords", creating the storage
  // and the stream when needed.  Nothing happens when either is null.  A
  // log that grows past the task's bound (its saved logLimitBytes, else the
  // default) loses its oldest whole lines, down to seven eighths of the
  // bound; a single line longer than that is kept alone.  The log stays
  // plain lines.
  void AppendLogLine(const char* line, const char* storageName);
  // Destroys the task's "LogRecords".  True when that reached the disk.
  [[nodiscard]] bool ClearLog(const char* storageName);
  // Exports the task's log to "ottervanelog.txt" in the export folder in
  // blocks of 16384 bytes and shows it.  *exportedPath (when given)
  // receives the file's path.
  ShowLogResult ShowLog(const char* storageName, std::string* exportedPath = nullptr);
  // Where ShowLog writes; empty when there is no private folder.
  std::string ExportedLogPath() const;

  // --- History -------------------------------------------------------------------
  // Adds a snapshot of `settings` to "*History" under a new unique name.
  // `runResult`, when given, is kept beside the settings in the stream
  // "RunResult": how the run ended, in words.
  [[nodiscard]] bool AddToHistory(const TaskSettings& settings, std::string_view runResult = {});
  // The entry at `index` (storages of "*History" in the file's order, from
  // 0), with the defaults for missing streams and an empty storageName.
  bool LoadHistoryEntry(int index, TaskSettings* out);
  [[nodiscard]] bool DeleteHistoryEntry(int index);
  [[nodiscard]] bool ClearHistory();
  // Every entry, in index order.
  // With `results`, also each entry's "RunResult" ("" when it has none).
  int LoadHistory(std::vector<TaskSettings>* out, std::vector<std::string>* results = nullptr);

 private:
  bool OpenFile();
  bool WriteNow();
  bool Fail(std::string why);
  // The end of an operation that may have changed the content: false when
  // a write was due and failed.
  bool Done(bool logLine);
  bool LogWriteDue() const;
  std::string DamagedName() const;
  // The name of the history entry at `index`; empty when there is none.
  std::string HistoryEntryName(StorageNode* history, int index) const;
  bool NameTaken(const std::string& name, StorageNode* container) const;
  bool SaveParams(TaskSettings* record, const char* name, StorageNode* parent, bool ifChanged);

  std::string path_;
  Clock* clock_;
  DocumentOpener openDocument_;
  std::string exportFolder_;
  uint32_t logFlushDelayMs_;

  SettingsOpenResult openResult_ = SettingsOpenResult::kFailed;
  std::string damagedPath_;
  FileLock lock_;
  CompoundFile cf_;
  std::unique_ptr<FileByteSource> source_;
  int updateDepth_ = 0;
  uint32_t lastWriteTick_ = 0;
  uint64_t replaceCount_ = 0;
  uint64_t appendCount_ = 0;
  std::string writeError_;
  // Root names made by MakeUniqueName (compared as the file compares
  // names), so that two tasks named before either is saved still differ.
  std::set<std::u16string, ElementNameLess> madeNames_;
};

}  // namespace ov
