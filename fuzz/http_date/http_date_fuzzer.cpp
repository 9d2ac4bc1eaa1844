// Feeds arbitrary bytes to the date reader of HTTP answers (Linux).
//
// Invariants:
// - any text (up to its first NUL, as a header value is read) reads as
//   libcurl's own parser reads it: the fixed form read directly never
//   gives another instant than curl_getdate;
// - an instant from 1970 to 9999 (taken from the input's first bytes),
//   written in the fixed form with its weekday by the C library's calendar,
//   reads back as that instant.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/http_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  if (ov::ReadHttpDate(text.c_str()) != curl_getdate(text.c_str(), nullptr)) __builtin_trap();

  uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const time_t instant = static_cast<time_t>(bits % 253402300800u);  // up to 9999-12-31 23:59:59
  tm parts{};
  if (!gmtime_r(&instant, &parts)) __builtin_trap();
  char fixed[64];
  if (strftime(fixed, sizeof fixed, "%a, %d %b %Y %H:%M:%S GMT", &parts) != 29) __builtin_trap();
  if (ov::ReadHttpDate(fixed) != instant) __builtin_trap();
  return 0;
}
