#include "common/size_text.h"

#include <cinttypes>
#include <cstdio>

namespace ov {

std::string SizeText(uint64_t bytes) {
  char buf[40];
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%u B", static_cast<unsigned>(bytes));
    return buf;
  }
  static constexpr char kUnits[] = "KMGT";
  int unit = 0;
  uint64_t size = 1024;
  while (unit < 3 && bytes >= size * 1024) {
    size *= 1024;
    ++unit;
  }
  const uint64_t whole = bytes / size;
  // The rest is below the unit (at most 2^40), so times 100 cannot overflow.
  const uint64_t fraction = (bytes % size) * 100 / size;
  std::snprintf(buf, sizeof buf, "%" PRIu64 ".%02u %c", whole, static_cast<unsigned>(fraction), kUnits[unit]);
  return buf;
}

std::string RateText(uint32_t bytesPerSecond) {
  char buf[32];
  if (bytesPerSecond < 1024) {
    std::snprintf(buf, sizeof buf, "%u B/sec", bytesPerSecond);
  } else if (bytesPerSecond < 1048576) {
    std::snprintf(buf, sizeof buf, "%3.2f K/sec", bytesPerSecond / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%3.2f M/sec", bytesPerSecond / 1048576.0);
  }
  return buf;
}

uint64_t PercentOf(uint64_t received, uint64_t expected) {
  if (expected == 0) return 0;
  // received × 100 = whole × expected × 100 + rest × 100; the second part is
  // divided bit by bit, its remainder kept below `expected`, so no step
  // overflows even for lengths near 2^64.
  const uint64_t whole = received / expected, rest = received % expected;
  if (whole > UINT64_MAX / 100u) return UINT64_MAX;
  uint64_t quotient = 0, remainder = 0;
  auto add = [&](uint64_t v) {  // remainder += v, v < expected
    if (remainder >= expected - v) {
      remainder -= expected - v;
      ++quotient;
    } else {
      remainder += v;
    }
  };
  for (int bit = 6; bit >= 0; --bit) {  // 100 = 0b1100100
    quotient *= 2;
    add(remainder);
    if ((100u >> bit) & 1u) add(rest);
  }
  return whole * 100u + quotient;
}

}  // namespace ov
