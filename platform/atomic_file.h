// Replacing a file as a whole.  The new content goes to a file beside the
// target ("<target>.new"), is flushed to the disk and then renamed over the
// target, so a crash at any moment leaves either the old or the new file,
// never a mixture.  Also the few plain file operations that go with it.
//
//   AtomicFileWriter w;
//   if (w.Begin("storage.cfg") && w.Write(data, n) && w.Finish() && w.Commit()) ...
//
// Between Finish and Commit the new file may be opened for reading under
// tempPath(); such a reader keeps working after the rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ov {

// The moments of a replace at which a test may stop the process.
enum class AtomicFileStage {
  kWriting,       // after each write to the new file
  kBeforeRename,  // the new file is complete and on the disk
  kAfterRename,   // the new file has taken the target's name
};
using AtomicFileHook = void (*)(AtomicFileStage stage, uint64_t bytesWritten);
// Test seam: called at every stage of every replace of this process; null
// switches it off.
void SetAtomicFileHookForTesting(AtomicFileHook hook);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();  // Abandon() unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the new file beside `target`, replacing a leftover of an
  // earlier, interrupted replace.
  [[nodiscard]] bool Begin(const std::string& target);
  [[nodiscard]] bool Write(const void* data, size_t size);
  // Flushes the new file to the disk and closes it.
  [[nodiscard]] bool Finish();
  // Renames the finished file over the target.  A rename that fails for a
  // moment (on Windows another program, a virus scanner or an indexer,
  // holding the target open) is tried again for about a second.
  [[nodiscard]] bool Commit();
  // Closes and removes the new file; the target stays as it was.
  void Abandon();

  const std::string& tempPath() const { return temp_; }

 private:
  // The platform's half: creates temp_ for writing into handle_.
  bool OpenTemp();
  // One rename of temp_ over target_; *transient when trying again may
  // succeed.
  bool RenameOnce(bool* transient);
  static void Notify(AtomicFileStage stage, uint64_t written);

  std::string target_;
  std::string temp_;
  intptr_t handle_ = -1;  // descriptor or HANDLE of the new file while it is written
  uint64_t written_ = 0;
  bool finished_ = false;
  bool committed_ = false;
};

bool FileExistsAt(const std::string& path);
// Renames `from` to `to`; fails when `to` exists.
[[nodiscard]] bool RenameFileNoReplace(const std::string& from, const std::string& to);
// Removes a file (a link itself, never its target).  False when it could
// not be removed; a missing file counts as removed.
bool DeleteFileAt(const std::string& path);

}  // namespace ov
