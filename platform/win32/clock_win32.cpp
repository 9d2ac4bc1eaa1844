#include <windows.h>

#include <cstring>

#include "platform/clock.h"

namespace ov {
namespace {

::FILETIME ToWin(const FILETIME& ft) {
  ::FILETIME w;
  w.dwLowDateTime = ft.dwLowDateTime;
  w.dwHighDateTime = ft.dwHighDateTime;
  return w;
}
FILETIME FromWin(const ::FILETIME& w) {
  FILETIME ft;
  ft.dwLowDateTime = w.dwLowDateTime;
  ft.dwHighDateTime = w.dwHighDateTime;
  return ft;
}

class Win32Clock final : public Clock {
 public:
  uint32_t TickCount() override { return GetTickCount(); }

  FILETIME NowUtc() override {
    ::FILETIME w;
    GetSystemTimeAsFileTime(&w);
    return FromWin(w);
  }

  // Through SYSTEMTIME with the time zone's rules for that date (summer
  // time or not), not today's offset; the part below a millisecond that
  // SYSTEMTIME cannot hold is carried over.
  FILETIME UtcToLocal(const FILETIME& utc) override {
    ::SYSTEMTIME u, l;
    if (!ToSystemTime(utc, &u) || !::SystemTimeToTzSpecificLocalTime(nullptr, &u, &l)) return utc;
    return FromSystemTime(l, utc);
  }

  FILETIME LocalToUtc(const FILETIME& local) override {
    ::SYSTEMTIME l, u;
    if (!ToSystemTime(local, &l) || !::TzSpecificLocalTimeToSystemTime(nullptr, &l, &u)) return local;
    return FromSystemTime(u, local);
  }

 private:
  static bool ToSystemTime(const FILETIME& ft, ::SYSTEMTIME* st) {
    ::FILETIME w = ToWin(ft);
    return ::FileTimeToSystemTime(&w, st) != 0;
  }
  static FILETIME FromSystemTime(const ::SYSTEMTIME& st, const FILETIME& original) {
    ::FILETIME w;
    if (!::SystemTimeToFileTime(&st, &w)) return original;
    const uint64_t below = FileTimeToU64(original) % 10'000;
    return U64ToFileTime(FileTimeToU64(FromWin(w)) + below);
  }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace ov
