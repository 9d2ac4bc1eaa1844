// The clock seam: the millisecond tick count, the current time and the
// conversions between UTC and local time.  Code that must be tested at a
// chosen moment takes a Clock; everything else uses SystemClock().
#pragma once

#include <cstdint>

#include "platform/time_types.h"

namespace ov {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the system started; wraps after 49.7 days.
  virtual uint32_t TickCount() = 0;
  // The current time as a UTC file time.
  virtual FILETIME NowUtc() = 0;
  // UTC file time to local file time and back, with the rules of the
  // machine's time zone at that moment.
  virtual FILETIME UtcToLocal(const FILETIME& utc) = 0;
  virtual FILETIME LocalToUtc(const FILETIME& local) = 0;

  FILETIME NowLocal() { return UtcToLocal(NowUtc()); }
  SYSTEMTIME LocalSystemTime();
  SYSTEMTIME UtcSystemTime();
};

// The machine's own clock.
Clock& SystemClock();

}  // namespace ov
