/*
 * Sets and advances a hand-moved clock whose time is UTC in 100 ns units, 10,000 per millisecond.
 */
#include "tests/support/fake_clock.h"

namespace ov::testing {

void FakeClock::SetLocal(const SYSTEMTIME& local) {
  FILETIME ft;
  if (SystemTimeToFileTime(local, &ft)) SetUtc(LocalToUtc(ft));
}

void FakeClock::Advance(uint32_t ms) {
  tick_ += ms;
  utc_ += static_cast<uint64_t>(ms) * 10'000ULL;
}

}  // namespace ov::testing
