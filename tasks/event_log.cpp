// The event log of a task: the stream "LogRecords" in the task's storage,
// one line per event ending in "\r\n", and its export for the user.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/plain_file_writer.h"
#include "tasks/settings_file.h"

namespace ov {
namespace {

constexpr size_t kExportBlockSize = 16384;
constexpr size_t kMaxTempFolderLength = 260;
constexpr const char* kLogLimitStream = "Param37";

// The task's saved bound, or the default for a task never saved with one.
uint64_t LogLimitOf(StorageNode* storage) {
  uint8_t bytes[4];
  size_t got = 0;
  if (!storage->ReadStream(kLogLimitStream, bytes, sizeof bytes, &got) || got != sizeof bytes)
    return kDefaultLogLimitBytes;
  const int32_t limit = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24);
  return limit < 0 ? kDefaultLogLimitBytes : static_cast<uint64_t>(limit);
}

// Drops the oldest whole lines of a log longer than `limit`, down to seven
// eighths of it, so that trimming comes once in a while and not at every
// line.
void TrimLog(StreamNode* log, uint64_t limit) {
  const uint64_t size = log->Size();
  if (limit == 0 || size <= limit) return;
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  log->Seek(0);
  if (!log->Read(text.data(), text.size(), &got) || got != text.size()) return;
  const size_t keep = static_cast<size_t>(limit - limit / 8);
  // The first line that begins at or after the point that leaves `keep`
  // bytes; the last line alone when none does.
  size_t cut = text.find('\n', text.size() - keep - 1);
  cut = cut == std::string::npos ? text.size() : cut + 1;
  if (cut >= text.size()) {
    const size_t lastEnd = text.size() - 1;  // a log ends with a line's "\n"
    const size_t before = lastEnd == 0 ? std::string::npos : text.rfind('\n', lastEnd - 1);
    cut = before == std::string::npos ? 0 : before + 1;
  }
  if (cut == 0) return;
  log->Seek(0);
  if (log->SetSize(0)) (void)log->Write(text.data() + cut, text.size() - cut);
}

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
    if (log->Write(line, std::strlen(line)) && log->Write("\r\n", 2)) TrimLog(log.get(), LogLimitOf(storage.get()));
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
