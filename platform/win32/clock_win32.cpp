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

  FILETIME UtcToLocal(const FILETIME& utc) override {
    ::FILETIME in = ToWin(utc), out;
    if (!FileTimeToLocalFileTime(&in, &out)) return utc;
    return FromWin(out);
  }

  FILETIME LocalToUtc(const FILETIME& local) override {
    ::FILETIME in = ToWin(local), out;
    if (!LocalFileTimeToFileTime(&in, &out)) return local;
    return FromWin(out);
  }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace ov
