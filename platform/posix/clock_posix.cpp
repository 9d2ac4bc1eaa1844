/*
 * Reads the system's monotonic and real-time clocks and converts FILETIME values between UTC and
 * local time by the C library's time zone rules, handing back the input when a conversion fails.
 */
#include <time.h>

#include "platform/clock.h"

namespace ov {
namespace {

class PosixClock final : public Clock {
 public:
  uint32_t TickCount() override {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(ms);
  }

  FILETIME NowUtc() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t v = FileTimeToU64(UnixSecondsToFileTime(ts.tv_sec));
    // FILETIME counts 100 ns units: 250,000,000 ns adds 2,500,000.
    v += static_cast<uint64_t>(ts.tv_nsec) / 100;
    return U64ToFileTime(v);
  }

  FILETIME UtcToLocal(const FILETIME& utc) override {
    const uint64_t v = FileTimeToU64(utc);
    const time_t secs = static_cast<time_t>(FileTimeToUnixSeconds(utc));
    tm local;
    if (localtime_r(&secs, &local) == nullptr) return utc;
    // Shifting the full value, not the whole seconds, keeps the fraction.
    const int64_t shifted = static_cast<int64_t>(v) + static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kFileTimeSecond);
    return U64ToFileTime(shifted < 0 ? 0 : static_cast<uint64_t>(shifted));
  }

  FILETIME LocalToUtc(const FILETIME& local) override {
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(local, &st)) return local;
    tm t{};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    // Negative lets mktime decide whether summer time applies.
    t.tm_isdst = -1;
    const time_t secs = mktime(&t);
    if (secs == static_cast<time_t>(-1)) return local;
    uint64_t v = FileTimeToU64(UnixSecondsToFileTime(secs));
    // tm holds whole seconds only, so the fraction is added back.
    v += FileTimeToU64(local) % kFileTimeSecond;
    return U64ToFileTime(v);
  }
};

}  // namespace

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace ov
