/*
 * Encrypts and decrypts small secrets with the Windows data protection API, under the current
 * user's credentials. Both directions share one routine, which copies the system's result into the
 * caller's string.
 */
#include <windows.h>
// wincrypt.h and dpapi.h follow windows.h.
#include <dpapi.h>
#include <wincrypt.h>

#include "platform/secret.h"

namespace ov {
namespace {

bool Run(bool protect, const void* in, size_t size, std::string* out) {
  if (size > 0x7FFFFFFF) return false;
  DATA_BLOB input;
  input.pbData = static_cast<BYTE*>(const_cast<void*>(in));
  input.cbData = static_cast<DWORD>(size);
  DATA_BLOB result = {};
  // With UI forbidden, a call that would need to prompt the user fails instead.
  const BOOL ok = protect ? CryptProtectData(&input, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result)
                          : CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                               &result);
  if (!ok) return false;
  out->assign(reinterpret_cast<const char*>(result.pbData), result.cbData);
  // The system allocated this buffer, and after decryption it holds the plain secret, so it is
  // wiped before LocalFree returns it to the heap.
  SecureZeroMemory(result.pbData, result.cbData);
  LocalFree(result.pbData);
  return true;
}

}  // namespace

bool ProtectSecret(const void* data, size_t size, std::string* blob) { return Run(true, data, size, blob); }

bool UnprotectSecret(const void* blob, size_t size, std::string* data) { return Run(false, blob, size, data); }

}  // namespace ov
