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

uint64_t PercentOf(uint32_t received, uint32_t expected) {
  if (expected == 0) return 0;
  return uint64_t{received} * 100u / expected;
}

}  // namespace ov
