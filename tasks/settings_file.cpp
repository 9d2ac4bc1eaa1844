// Opening, writing and closing the settings file.
#include "tasks/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/random_access_file.h"
#include "platform/user_dirs.h"

namespace ov {

// The file on disk as the source of the compound file's stream bytes.
// Saving reads the many small streams in the order the last save wrote
// them, so small reads go through a read-ahead window.
class FileByteSource final : public ByteTarget {
 public:
  // Writable, for the appends in place; the file is this program's alone.
  bool Open(const std::string& path) {
    windowSize_ = 0;
    return file_.Open(path, true);
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    windowSize_ = 0;  // what the window holds may be written over
    return file_.WriteAt(offset, data, size);
  }
  bool Sync() override { return file_.Sync(); }
  void Close() {
    file_.Close();
    windowSize_ = 0;
  }
  uint64_t Size() const override { return file_.Size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const override {
    constexpr size_t kWindow = 256 * 1024;
    if (size > kWindow / 4) return file_.ReadAt(offset, buffer, size);
    if (offset < windowStart_ || offset + size > windowStart_ + windowSize_) {
      if (offset > file_.Size() || size > file_.Size() - offset) return false;
      window_.resize(kWindow);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kWindow, file_.Size() - offset));
      windowSize_ = 0;
      if (!file_.ReadAt(offset, window_.data(), n)) return false;
      windowStart_ = offset;
      windowSize_ = n;
    }
    std::memcpy(buffer, window_.data() + (offset - windowStart_), size);
    return true;
  }

 private:
  RandomAccessFile file_;
  mutable std::vector<char> window_;
  mutable uint64_t windowStart_ = 0;
  mutable size_t windowSize_ = 0;
};

namespace {

class WriterSink final : public ByteSink {
 public:
  explicit WriterSink(AtomicFileWriter* writer) : writer_(writer) {}
  bool Write(const void* data, size_t size) override { return writer_->Write(data, size); }

 private:
  AtomicFileWriter* writer_;
};

}  // namespace

SettingsFile::SettingsFile(const char* path, const SettingsFileOptions& options)
    : StorageNode(kModeReadWrite | kModeShareExclusive, nullptr, nullptr, CfNode(), std::string()),
      path_(path != nullptr ? path : ""),
      clock_(options.clock != nullptr ? options.clock : &SystemClock()),
      openDocument_(options.openDocument != nullptr ? options.openDocument : &OpenDocument),
      exportFolder_(options.exportFolder),
      logFlushDelayMs_(options.logFlushDelayMs),
      source_(std::make_unique<FileByteSource>()) {
  if (!path_.empty() && OpenFile()) {
    Reopen(&cf_, cf_.Root());
  } else {
    source_->Close();
    lock_.Unlock();
  }
}

SettingsFile::~SettingsFile() { SettingsFile::Close(); }

bool SettingsFile::OpenFile() {
  switch (lock_.TryLock(path_ + ".lock")) {
    case FileLockResult::kAcquired:
      break;
    case FileLockResult::kHeldElsewhere:
      openResult_ = SettingsOpenResult::kLocked;
      return false;
    case FileLockResult::kFailed:
      return false;
  }
  bool replaced = false;
  if (FileExistsAt(path_)) {
    const CfLoadResult r = source_->Open(path_) ? cf_.Load(source_.get()) : CfLoadResult::kReadFailed;
    if (r == CfLoadResult::kOk) {
      openResult_ = SettingsOpenResult::kOpened;
      // What was just read is what the disk holds, as after a write: log
      // lines of the first moments (a run starting at once, say) wait for
      // the next write instead of each start rewriting the whole file.
      lastWriteTick_ = clock_->TickCount();
      return true;
    }
    source_->Close();
    // Unreadable for now is not damaged: leave it for a later start.
    if (r == CfLoadResult::kReadFailed) return false;
    // Never overwrite what could not be read: keep it beside, start anew.
    const std::string aside = DamagedName();
    if (aside.empty() || !RenameFileNoReplace(path_, aside)) return false;
    damagedPath_ = aside;
    replaced = true;
  }
  cf_.Clear();
  if (!WriteNow()) return false;
  openResult_ = replaced ? SettingsOpenResult::kReplacedDamaged : SettingsOpenResult::kCreated;
  return true;
}

std::string SettingsFile::DamagedName() const {
  const SYSTEMTIME t = clock_->LocalSystemTime();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  const std::string base = path_ + ".damaged-" + stamp;
  if (!FileExistsAt(base)) return base;
  for (int i = 2; i < 1000; ++i) {
    const std::string name = base + "-" + std::to_string(i);
    if (!FileExistsAt(name)) return name;
  }
  return std::string();
}

bool SettingsFile::Fail(std::string why) {
  writeError_ = std::move(why);
  return false;
}

bool SettingsFile::WriteNow() {
  lastWriteTick_ = clock_->TickCount();
  // Lines added to logs that lie in whole sectors go into the file as it
  // is; anything else is written as a new file that replaces it.
  if (cf_.CanAppendInPlace() && cf_.AppendInPlace(source_.get())) {
    ++appendCount_;
    writeError_.clear();
    return true;
  }
  AtomicFileWriter writer;
  if (!writer.Begin(path_)) return Fail("could not create " + writer.tempPath());
  WriterSink sink(&writer);
  std::vector<CfPlacement> placements;
  CfLayout layout;
  // The writer removes its file when it is not committed.
  if (!cf_.Save(&sink, &placements, &layout) || !writer.Finish()) return Fail("could not write " + writer.tempPath());
  auto fresh = std::make_unique<FileByteSource>();
  if (!fresh->Open(writer.tempPath())) return Fail("could not read back " + writer.tempPath());
  // Windows replaces a file only while nobody holds it open.
  source_->Close();
  if (!writer.Commit()) {
    // The old file may be gone or changed; the content must not depend on
    // it.  The new file holds all of it: take it into memory and let the
    // next write try again.
    cf_.Rebase(fresh.get(), placements);
    const bool kept = cf_.DetachFromSource();
    fresh->Close();
    writer.Abandon();
    if (!kept) {
      // Neither file can be read back: nothing is left to write from.
      StorageNode::Close();
      cf_.Clear();
      openResult_ = SettingsOpenResult::kFailed;
      return Fail("could not replace " + path_ + ", and its content could not be read back; it is closed");
    }
    return Fail("could not replace " + path_ + " by " + writer.tempPath());
  }
  source_ = std::move(fresh);
  cf_.Rebase(source_.get(), placements, std::move(layout));
  ++replaceCount_;
  writeError_.clear();
  return true;
}

bool SettingsFile::LogWriteDue() const {
  return static_cast<uint32_t>(clock_->TickCount() - lastWriteTick_) >= logFlushDelayMs_;
}

bool SettingsFile::Done(bool logLine) {
  if (!IsOpen()) return false;
  if (!cf_.modified() || updateDepth_ > 0) return true;
  if (logLine && !LogWriteDue()) return true;
  return WriteNow();
}

bool SettingsFile::EndUpdate() {
  if (updateDepth_ > 0) --updateDepth_;
  if (!IsOpen()) return false;
  if (updateDepth_ > 0 || !cf_.modified()) return !writeFailed();
  return WriteNow();
}

bool SettingsFile::Flush() {
  if (!IsOpen()) return false;
  if (!cf_.modified()) return true;
  return WriteNow();
}

bool SettingsFile::FlushIfDue() {
  if (!IsOpen() || !cf_.modified() || updateDepth_ > 0) return true;
  if (!LogWriteDue()) return false;
  return WriteNow();
}

std::string SettingsFile::ExportedLogPath() const {
  std::string folder = exportFolder_;
  if (folder.empty() && !PrivateTempFolder(&folder)) return std::string();
  return folder + kExportedLogName;
}

bool SettingsFile::CloseFile() {
  bool written = true;
  if (IsOpen()) {
    written = Flush();
    // The exported log belongs to this run of the program.
    const std::string exported = ExportedLogPath();
    if (!exported.empty()) (void)DeleteFileAt(exported);
  }
  StorageNode::Close();
  cf_.Clear();
  source_->Close();
  lock_.Unlock();
  return written;
}

}  // namespace ov
