/*
 * Turns a UTF-8 host name into lower-case ASCII in two steps, UTF-8 to UTF-16 and then IdnToAscii,
 * because the system's converter takes only wide text. Malformed UTF-8 is refused in the first
 * step.
 */
#include <windows.h>

#include <string>

#include "platform/idna.h"

namespace ov {

bool HostToAscii(std::string_view utf8Host, std::string* ascii) {
  if (utf8Host.empty()) return false;
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Host.data(), static_cast<int>(utf8Host.size()), nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Host.data(), static_cast<int>(utf8Host.size()), wide.data(),
                      wideLength);
  wchar_t out[256];
  const int n = IdnToAscii(IDN_ALLOW_UNASSIGNED, wide.c_str(), wideLength, out, 256);
  if (n <= 0) return false;
  ascii->clear();
  for (int i = 0; i < n; ++i) {
    const wchar_t c = out[i];
    if (c == 0) break;
    if (c > 0x7F) return false;
    // Folds only A to Z, whatever the locale: 'B' becomes 'b', while digits, dots and hyphens pass
    // unchanged.
    ascii->push_back(static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
  }
  return true;
}

}  // namespace ov
