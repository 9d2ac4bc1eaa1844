// Local files as the download engine uses them: one file open at a time per
// LocalFile, never shared while it is open.
//
//   LocalFile f;
//   if (!f.OpenForWriting(path)) return kFetchFileFailed;  // held by someone else
//   f.Seek(1000);
//   f.Write(data, n);
//   f.TruncateHere();
//
// "Without sharing" means: on Windows the file is opened with share mode 0,
// so no other handle, in this process or another, can open it meanwhile; on
// Linux an open file also holds an exclusive advisory lock (flock), so every
// opener that asks for the lock (every LocalFile) is refused meanwhile.
// Programs that take no lock are not kept out on Linux.
//
// Because nobody else writes the file while it is open, a LocalFile keeps
// what it has learnt of it (its position, its size, its last-write time) and
// asks the system again only after its own writes made that stale: a seek
// to where the file is already, or a second look at its size, costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/time_types.h"

namespace ov {

class LocalFile {
 public:
  LocalFile() = default;
  ~LocalFile();  // closes
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // Opens for writing, creating the file when it does not exist and keeping
  // its content when it does; the position is at the beginning.  False when
  // it cannot be created or opened, or is open elsewhere.
  [[nodiscard]] bool OpenForWriting(const char* path);
  // Opens an existing file for reading.  False when it does not exist,
  // cannot be opened, or is open elsewhere.
  [[nodiscard]] bool OpenForReading(const char* path);
  bool IsOpen() const;
  // Closes; false when the close failed (what was written may not all be
  // in the file), with LastLocalFileError saying why.
  bool Close();

  [[nodiscard]] bool Seek(uint64_t offset);
  // Writes all `size` bytes at the position and moves past them.
  [[nodiscard]] bool Write(const void* data, uint32_t size);
  // Reads up to `size` bytes; *read is 0 at the end of the file.
  [[nodiscard]] bool Read(void* data, uint32_t size, uint32_t* read);
  // Ends the file at the current position.
  [[nodiscard]] bool TruncateHere();

  // The size: as the file was opened, then as this LocalFile's writes and
  // truncations made it.
  [[nodiscard]] bool Size(uint64_t* size) const;
  // The last-write time as a UTC file time.
  [[nodiscard]] bool LastWriteTime(FILETIME* utc) const;
  [[nodiscard]] bool SetLastWriteTime(const FILETIME& utc);

 private:
  static constexpr uint64_t kUnknown = ~uint64_t{0};
  // Asks the system for the size and the last-write time.
  bool Examine() const;
  void Forget();

#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE; null when closed
#else
  int fd_ = -1;
#endif
  // What is known of the open file, kUnknown where it must be asked for.
  // Mutable: a look at the file fills them in; a LocalFile belongs to one
  // thread.
  uint64_t position_ = kUnknown;           // unknown after a failed seek, read or write
  mutable uint64_t size_ = kUnknown;       // unknown after a failed write
  mutable uint64_t lastWrite_ = kUnknown;  // a file time; unknown after any change
};

// Why a local-file call failed, as far as the program tells causes apart.
enum class LocalFileError : uint8_t {
  None,
  NoSpace,   // the disk (or the user's quota) is full
  ReadOnly,  // the file system is mounted read-only
  Denied,    // permission denied (also an immutable file or folder)
  Other,     // anything else: held by another program, missing folder, ...
};
// The reason of the last failing LocalFile call (open, write, truncate,
// close) or ReplaceLocalFile of this thread.
LocalFileError LastLocalFileError();

// Tests: from now on, every LocalFile write in any thread fails with
// `error` once `afterBytes` more bytes were written, and every write after
// it (None: no fault).  A
// file layer that fails where the test says, on every platform.
void SetLocalWriteFault(LocalFileError error, uint64_t afterBytes = 0);

namespace files_detail {
// The platform files note why a call failed.
void NoteError(LocalFileError error);
// True when the fault set by SetLocalWriteFault hits a write of `size`
// bytes (then noted as the reason); counts the bytes otherwise.
bool WriteFaultHits(uint32_t size);
}  // namespace files_detail

// Removes a file.  False when it does not exist or cannot be removed.
bool DeleteLocalFile(const char* path);

// Gives the file `from` the name `to` in one step, replacing a file `to`
// that exists (a reader of the old file keeps it).  Both are in one folder.
// False when it cannot be done; then both stay as they were.
[[nodiscard]] bool ReplaceLocalFile(const char* from, const char* to);

// True when the path names an existing file or folder.
bool LocalPathExists(const char* path);
// True when the path names an existing file (not a folder).
bool IsLocalFile(const char* path);

enum class FolderResult { Created, AlreadyExists, Failed };
// Creates one folder whose parent exists.  A file or folder of that name
// already there gives AlreadyExists, as the platform reports it.
FolderResult CreateFolder(const char* path);

// Creates every folder that localPath names before its last component, with
// the platform's separator.  The first component (the drive, or the empty
// text before a leading "/") is where the walk starts.  A folder that exists
// already is no failure; any other failure stops the walk and gives false.
bool CreateFolders(const char* localPath);

// Makes every folder that localPath names below `root` (a folder that
// exists; localPath begins with it) a real folder: a missing one is made,
// and a symbolic link (on Windows any reparse point) standing where one
// should be is removed and a folder made in its place, so that a file
// below root is never written through a link that leads out of it.  A path
// not below root is left alone.  False when a folder cannot be made.
// Files themselves are opened for writing without following a link at
// their name: one there is removed and the file made in its place.
bool MakeFoldersBelow(const char* root, const char* localPath);

// The size and last-write time (UTC) of a local file, opened for reading
// without sharing.  False when it cannot be opened; then *lastWrite is all
// zero.
bool GetLocalFileInfo(const char* localPath, uint64_t* size, SYSTEMTIME* lastWrite);
// The same, leaving the file open in `file` (at its start) when it could be
// opened, so the caller can read it without opening it again.
bool GetLocalFileInfo(const char* localPath, uint64_t* size, SYSTEMTIME* lastWrite, LocalFile* file);

// Creates the file anew, replacing one of that name, shared as a stream's
// file is, and writes the pieces into it in order, in as few calls as the
// platform allows (each write call is a trip to the file system).  False
// when it cannot be created or written whole.
[[nodiscard]] bool WriteNewFile(const char* path, const std::string_view* pieces, size_t count);

// Reads a whole file into *text (which is replaced).  False when the file
// cannot be opened or read, or is open elsewhere.
[[nodiscard]] bool ReadWholeFile(const char* path, std::string* text);

}  // namespace ov
