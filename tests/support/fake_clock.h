// A clock that stands still until the test moves it, in a time zone with a
// fixed offset from UTC.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace ov::testing {

class FakeClock final : public Clock {
 public:
  // Local time = UTC + offsetMinutes.
  explicit FakeClock(int offsetMinutes = 0) : offsetMinutes_(offsetMinutes) {}

  uint32_t TickCount() override { return tick_.load(); }
  FILETIME NowUtc() override { return U64ToFileTime(utc_.load()); }
  FILETIME UtcToLocal(const FILETIME& utc) override {
    return U64ToFileTime(FileTimeToU64(utc) + static_cast<int64_t>(offsetMinutes_) * static_cast<int64_t>(kFileTimeMinute));
  }
  FILETIME LocalToUtc(const FILETIME& local) override {
    return U64ToFileTime(FileTimeToU64(local) - static_cast<int64_t>(offsetMinutes_) * static_cast<int64_t>(kFileTimeMinute));
  }

  void SetTick(uint32_t tick) { tick_ = tick; }
  void SetUtc(const FILETIME& utc) { utc_ = FileTimeToU64(utc); }
  // Sets the local time from a calendar time.
  void SetLocal(const SYSTEMTIME& local);
  // Moves both the tick count and the time forward.
  void Advance(uint32_t ms);

 private:
  const int offsetMinutes_;
  std::atomic<uint32_t> tick_{1000};
  std::atomic<uint64_t> utc_{0};
};

}  // namespace ov::testing
