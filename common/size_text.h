// The size, rate and percent texts of the statistics window and the
// command-line tool, one formatter for both.
#pragma once

#include <cstdint>
#include <string>

namespace ov {

// A size: "%u B" below 1024 bytes, else the whole units of 1024 (K, M, then
// G and T for the tool's totals) and the hundredths of the unit, truncated:
// 1030 bytes read "1.00 K", 1 048 575 read "1023.99 K".
std::string SizeText(uint64_t bytes);

// A transfer rate: "%u B/sec" below 1024, "%3.2f K/sec" below 1 M, else
// "%3.2f M/sec".
std::string RateText(uint32_t bytesPerSecond);

// received × 100 / expected, truncated, without overflow for any two values;
// 0 when expected is 0.
uint64_t PercentOf(uint64_t received, uint64_t expected);

}  // namespace ov
