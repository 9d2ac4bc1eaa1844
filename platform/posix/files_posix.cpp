// Local files on Linux.  "Without sharing" is an exclusive flock taken at
// open without waiting: flock locks belong to the open file, so a second
// LocalFile on the same path is refused even within this process, as a
// second handle would be on Windows.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace ov {
namespace {

// FILETIME counts in 100 ns steps, so a tv_nsec of 123,456,789 adds 1,234,567 and the last 89 ns
// are dropped.
FILETIME FromTimespec(const timespec& ts) {
  uint64_t v = FileTimeToU64(UnixSecondsToFileTime(ts.tv_sec));
  v += static_cast<uint64_t>(ts.tv_nsec) / 100;
  return U64ToFileTime(v);
}

// Notes why the call that set errno failed; false, for the caller's return.
bool Failed(int error) {
  LocalFileError e = LocalFileError::Other;
  if (error == ENOSPC || error == EDQUOT) e = LocalFileError::NoSpace;
  if (error == EROFS) e = LocalFileError::ReadOnly;
  if (error == EACCES || error == EPERM) e = LocalFileError::Denied;
  files_detail::NoteError(e);
  return false;
}

// Opens a regular file and takes its lock; *st is what the file is with the
// lock held.  A symlink is never followed: one where a file to be written
// is (made by someone else in the mirror) is removed and the file made in
// its place.
int OpenLocked(const char* path, int flags, struct stat* st) {
  if (!path || !*path) return -1;
  int fd;
  for (int tries = 0;; ++tries) {
    fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0 || errno == EINTR) {
      if (fd >= 0) break;
      continue;
    }
    struct stat link;
    if (errno != ELOOP || !(flags & O_CREAT) || tries > 0 || lstat(path, &link) != 0 ||
        !S_ISLNK(link.st_mode) || ::unlink(path) != 0) {
      (void)Failed(errno == ELOOP ? EACCES : errno);
      return -1;
    }
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    (void)Failed(errno == EWOULDBLOCK ? EBUSY : errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LocalFile::~LocalFile() {
  Close();
}

// Keeps the content of an existing file and starts at offset 0. Truncating at open would empty a
// file that someone else has locked, because the lock comes after the open; TruncateHere does the
// cutting later.
bool LocalFile::OpenForWriting(const char* path) {
  Close();
  struct stat st;
  fd_ = OpenLocked(path, O_WRONLY | O_CREAT, &st);
  if (fd_ < 0) return false;
  position_ = 0;
  size_ = static_cast<uint64_t>(st.st_size);
  lastWrite_ = FileTimeToU64(FromTimespec(st.st_mtim));
  return true;
}

bool LocalFile::OpenForReading(const char* path) {
  Close();
  struct stat st;
  fd_ = OpenLocked(path, O_RDONLY, &st);
  if (fd_ < 0) return false;
  position_ = 0;
  size_ = static_cast<uint64_t>(st.st_size);
  lastWrite_ = FileTimeToU64(FromTimespec(st.st_mtim));
  return true;
}

bool LocalFile::IsOpen() const {
  return fd_ >= 0;
}

bool LocalFile::Close() {
  bool ok = true;
  if (fd_ >= 0) {
    ok = ::close(fd_) == 0 || Failed(errno);  // releases the lock
    fd_ = -1;
  }
  Forget();
  return ok;
}

bool LocalFile::Seek(uint64_t offset) {
  if (fd_ < 0 || offset > static_cast<uint64_t>(LLONG_MAX)) return false;
  if (offset == position_) return true;
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    // The cached offset can no longer be relied on, so the next Seek must not take the shortcut
    // above and TruncateHere has to ask the kernel.
    position_ = kUnknown;
    return false;
  }
  position_ = offset;
  return true;
}

bool LocalFile::Write(const void* data, uint32_t size) {
  if (fd_ < 0) return false;
  lastWrite_ = kUnknown;
  if (files_detail::WriteFaultHits(size)) {
    position_ = size_ = kUnknown;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      position_ = size_ = kUnknown;
      return Failed(n == 0 ? ENOSPC : errno);
    }
    p += n;
    size -= static_cast<uint32_t>(n);
    if (position_ != kUnknown) position_ += static_cast<uint64_t>(n);
  }
  if (position_ == kUnknown) {
    size_ = kUnknown;
  } else if (size_ != kUnknown && position_ > size_) {
    size_ = position_;
  }
  return true;
}

// Makes one successful read call, so *read may be less than size; true with *read at 0 means the
// end of the file when size is not 0.
bool LocalFile::Read(void* data, uint32_t size, uint32_t* read) {
  *read = 0;
  if (fd_ < 0) return false;
  ssize_t n;
  do {
    n = ::read(fd_, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    position_ = kUnknown;
    return false;
  }
  *read = static_cast<uint32_t>(n);
  if (position_ != kUnknown) position_ += static_cast<uint64_t>(n);
  return true;
}

bool LocalFile::TruncateHere() {
  if (fd_ < 0) return false;
  lastWrite_ = kUnknown;
  if (position_ == kUnknown) {
    const off_t here = lseek(fd_, 0, SEEK_CUR);
    if (here < 0) return false;
    position_ = static_cast<uint64_t>(here);
  }
  if (ftruncate(fd_, static_cast<off_t>(position_)) != 0) {
    size_ = kUnknown;
    return Failed(errno);
  }
  size_ = position_;
  return true;
}

// Refreshes from the open file the size and time that Write, TruncateHere or SetLastWriteTime may
// have marked kUnknown; the position is not touched.
bool LocalFile::Examine() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  size_ = static_cast<uint64_t>(st.st_size);
  lastWrite_ = FileTimeToU64(FromTimespec(st.st_mtim));
  return true;
}

bool LocalFile::SetLastWriteTime(const FILETIME& utc) {
  if (fd_ < 0) return false;
  lastWrite_ = kUnknown;  // as the file system keeps it, which may be coarser
  const uint64_t v = FileTimeToU64(utc);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = static_cast<time_t>(FileTimeToUnixSeconds(utc));
  // The remainder is the part of a second in 100 ns steps, so times 100 gives nanoseconds.
  times[1].tv_nsec = static_cast<long>((v % kFileTimeSecond) * 100);
  return futimens(fd_, times) == 0;
}

bool DeleteLocalFile(const char* path) {
  return path && ::unlink(path) == 0;
}

bool ReplaceLocalFile(const char* from, const char* to) {
  return from && to && (::rename(from, to) == 0 || Failed(errno));
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool LocalPathExists(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0;
}

bool IsLocalFile(const char* path) {
  struct stat st;
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// One writev for as many pieces as it takes (IOV_MAX), each one that came
// short resumed where it stopped.
bool WriteNewFile(const char* path, const std::string_view* pieces, size_t count) {
  if (!path || !*path) return false;
  int fd;
  struct stat link;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A link at the name is replaced by the file, never written through.
    if (fd < 0 && errno == ELOOP && lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && ::unlink(path) == 0)
      errno = EINTR;
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(errno);
  std::vector<iovec> batch;
  batch.reserve(count < IOV_MAX ? count : IOV_MAX);
  bool ok = true;
  size_t next = 0;
  while (ok && next < count) {
    batch.clear();
    for (; next < count && batch.size() < IOV_MAX; ++next) {
      if (pieces[next].empty()) continue;
      batch.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
    }
    iovec* at = batch.data();
    size_t left = batch.size();
    while (left > 0) {
      const ssize_t n = ::writev(fd, at, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      auto done = static_cast<size_t>(n);
      while (left > 0 && done >= at->iov_len) {
        done -= at->iov_len;
        ++at;
        --left;
      }
      if (left > 0) {
        at->iov_base = static_cast<char*>(at->iov_base) + done;
        at->iov_len -= done;
      }
    }
  }
  return ::close(fd) == 0 && ok;
}

// Walks the folders of localPath below root, each opened relative to the
// one above it without following a link: a missing folder is made, a link
// standing where a folder should be is removed and a folder made in its
// place.
bool MakeFoldersBelow(const char* root, const char* localPath) {
  if (!root || !localPath) return false;
  const std::string_view path = localPath;
  std::string_view base = root;
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0 || path[base.size()] != '/')
    return true;  // not below root: nothing of the mirror to guard
  // The root and the folders above it are the user's, links and all.
  const std::string top(base);
  int at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0 && errno == ENOENT && CreateFolders((top + "/-").c_str()))
    at = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return Failed(errno);
  size_t from = base.size() + 1;
  bool ok = true;
  for (size_t slash; ok && (slash = path.find('/', from)) != std::string_view::npos; from = slash + 1) {
    if (slash == from) continue;
    const std::string name(path.substr(from, slash - from));
    int next = -1;
    for (int tries = 0; next < 0 && tries < 3; ++tries) {
      next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next >= 0) break;
      const int error = errno;
      struct stat st;
      if (error == ENOENT) {
        if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) break;
      } else if ((error == ELOOP || error == ENOTDIR) && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(st.st_mode)) {
        // A link of someone else's where the mirror has a folder: the
        // link goes, never what it leads to.
        if (::unlinkat(at, name.c_str(), 0) != 0) break;
      } else {
        errno = error;
        break;
      }
    }
    if (next < 0) ok = Failed(errno);
    ::close(at);
    at = next;
  }
  if (at >= 0) ::close(at);
  return ok;
}

FolderResult CreateFolder(const char* path) {
  if (!path) return FolderResult::Failed;
  if (::mkdir(path, 0755) == 0) return FolderResult::Created;
  // EEXIST says only that the name is taken, whether by a folder or by something else.
  return errno == EEXIST ? FolderResult::AlreadyExists : FolderResult::Failed;
}

}  // namespace ov
