// Secrets under libsodium's secretbox (XSalsa20-Poly1305) with a random key
// of this user.  Blob: nonce, then the sealed data with its tag.
#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/secret.h"
#include "platform/user_dirs.h"

namespace ov {
namespace {

constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

// UserKey makes a new key only after kMissing; kUnusable stops it, so a damaged or foreign key
// file is never taken for an absent one.
enum class KeyFile { kRead, kMissing, kUnusable };

// Only kRead leaves a whole key in `key`; a read that fails midway may have filled part of it.
KeyFile ReadKeyFile(const std::string& path, unsigned char* key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? KeyFile::kMissing : KeyFile::kUnusable;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            st.st_size == static_cast<off_t>(kKeySize);
  size_t got = 0;
  while (ok && got < kKeySize) {
    const ssize_t r = ::read(fd, key + got, kKeySize - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ok = false;
    else got += static_cast<size_t>(r);
  }
  ::close(fd);
  return ok ? KeyFile::kRead : KeyFile::kUnusable;
}

// Makes a new key file without ever replacing one: the key is written to a
// private temporary file and linked to its name, which fails when another
// process made the key first (that key is then read).
bool CreateKeyFile(const std::string& folder, const std::string& path, unsigned char* key) {
  // The temporary file sits in the key's own folder because a hard link cannot cross file systems.
  // mkstemp replaces the X's in place, so temp then holds the real name.
  std::string temp = folder + "secret.key.XXXXXX";
  const int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  unsigned char fresh[kKeySize];
  randombytes_buf(fresh, sizeof fresh);
  // The key reaches the disk before it gets its final name, so that name never stands for a
  // half-written key.
  bool ok = ::write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even when the write failed.
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
      std::copy(fresh, fresh + kKeySize, key);
    } else {
      // errno is still the one link set; a call placed before this test could overwrite it.
      ok = errno == EEXIST && ReadKeyFile(path, key) == KeyFile::kRead;
    }
  }
  // These two steps run on success too: the key file lives on under its linked name after the
  // temporary one is removed.
  sodium_memzero(fresh, sizeof fresh);
  ::unlink(temp.c_str());
  return ok;
}

bool UserKey(bool create, unsigned char* key) {
  // sodium_init returns 1 when it was already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return false;
  std::string config;
  if (!UserConfigFolder(&config)) return false;
  const std::string folder = config + "ottervane/";
  const std::string path = folder + "secret.key";
  const KeyFile existing = ReadKeyFile(path, key);
  if (existing == KeyFile::kRead) return true;
  if (!create || existing != KeyFile::kMissing) return false;
  ::mkdir(config.c_str(), 0700);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return CreateKeyFile(folder, path, key);
}

}  // namespace

bool ProtectSecret(const void* data, size_t size, std::string* blob) {
  unsigned char key[kKeySize];
  if (!UserKey(true, key)) return false;
  // With a 24-byte nonce and a 16-byte tag, a 5-byte secret gives a 45-byte blob.
  blob->assign(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob->data());
  // A fresh nonce for each blob is essential, as repeating one under the same key would break the
  // encryption. It is not secret and travels in front.
  randombytes_buf(out, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, static_cast<const unsigned char*>(data), size, out, key);
  sodium_memzero(key, sizeof key);
  return true;
}

bool UnprotectSecret(const void* blob, size_t size, std::string* data) {
  // A shorter blob would make the subtraction for plain's size wrap around.
  if (size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return false;
  unsigned char key[kKeySize];
  // No key is created here, since a new one could not open an existing blob.
  if (!UserKey(false, key)) return false;
  const auto* in = static_cast<const unsigned char*>(blob);
  std::string plain(size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                             in + crypto_secretbox_NONCEBYTES,
                                             size - crypto_secretbox_NONCEBYTES, in, key) == 0;
  sodium_memzero(key, sizeof key);
  // The caller's string changes only on success; plain then holds its former contents, which are
  // wiped below.
  if (ok) data->swap(plain);
  sodium_memzero(plain.data(), plain.size());
  return ok;
}

}  // namespace ov
