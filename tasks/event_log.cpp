// The event log of a task: the stream "LogRecords" in the task's storage,
// one line per event ending in "\r\n", and its export for the user.
#include <cstring>
#include <memory>
#include <new>

#include "platform/plain_file_writer.h"
#include "tasks/settings_file.h"

namespace ov {
namespace {

constexpr size_t kExportBlockSize = 16384;
constexpr size_t kMaxTempFolderLength = 260;

}  // namespace

void SettingsFile::AppendLogLine(const char* line, const char* storageName) {
  if (!IsOpen() || line == nullptr || storageName == nullptr || storageName[0] == '\0') return;
  ElementOwner<StorageNode> storage = OpenStorage(storageName, false);
  if (storage == nullptr) storage = OpenStorage(storageName, true);
  if (storage == nullptr) return;
  ElementOwner<StreamNode> log = storage->OpenStream(kLogStreamName, false);
  if (log == nullptr) log = storage->OpenStream(kLogStreamName, true);
  if (log != nullptr) {
    log->SeekToEnd();
    if (log->Write(line, std::strlen(line))) (void)log->Write("\r\n", 2);
  }
  storage->Close();
  (void)Done(true);  // a failure stays in writeFailed(); the next write tries again
}

bool SettingsFile::ClearLog(const char* storageName) {
  if (!IsOpen() || storageName == nullptr) return false;
  ElementOwner<StorageNode> storage = OpenStorage(storageName, false);
  if (!storage) return true;
  (void)storage->DestroyElement(kLogStreamName);
  storage->Close();
  return Done(false);
}

ShowLogResult SettingsFile::ShowLog(const char* storageName, std::string* exportedPath) {
  if (exportedPath != nullptr) exportedPath->clear();
  if (!IsOpen() || storageName == nullptr) return ShowLogResult::kNoLog;
  // What the user is shown is on the disk as well.
  (void)Flush();
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kExportBlockSize]);
  if (!buffer) return ShowLogResult::kFailed;
  ElementOwner<StorageNode> storage = OpenStorage(storageName, false);
  if (storage == nullptr) return ShowLogResult::kNoLog;
  ElementOwner<StreamNode> log = storage->OpenStream(kLogStreamName, false);
  if (log == nullptr) {
    storage->Close();
    return ShowLogResult::kNoLog;
  }

  ShowLogResult result = ShowLogResult::kFailed;
  const std::string path = ExportedLogPath();
  const size_t folderLength = path.size() - std::strlen(kExportedLogName);
  PlainFileWriter out;
  if (!path.empty() && folderLength <= kMaxTempFolderLength && out.Create(path)) {
    bool written = true;
    for (;;) {
      size_t got = 0;
      if (!log->Read(buffer.get(), kExportBlockSize, &got) || got == 0) break;
      if (!out.Write(buffer.get(), got)) {
        written = false;
        break;
      }
    }
    written = out.Close() && written;
    if (written) {
      if (exportedPath != nullptr) *exportedPath = path;
      switch (openDocument_(path.c_str())) {
        case OpenDocumentResult::kOpened:
          result = ShowLogResult::kShown;
          break;
        case OpenDocumentResult::kNoViewer:
          result = ShowLogResult::kExported;
          break;
        case OpenDocumentResult::kFailed:
          result = ShowLogResult::kFailed;
          break;
      }
    }
  }
  storage->Close();
  return result;
}

}  // namespace ov
