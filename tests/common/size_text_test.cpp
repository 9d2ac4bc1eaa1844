#include "common/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace ov {
namespace {

TEST(SizeText, SizesShowHundredthsOfTheirUnitAndRatesTwoDecimals) {
  const std::pair<uint64_t, const char*> sizes[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 K"},
      {1030, "1.00 K"},       // hundredths, not tens of bytes in a padded field
      {1536, "1.50 K"},
      {1048575, "1023.99 K"},  // truncated, never "1024.00 K" nor "1023.102 K"
      {1048576, "1.00 M"},
      {1572864, "1.50 M"},
      {104857599, "99.99 M"},
      {3221225472ULL, "3.00 G"},  // past 2^31: no negative size
      {5ULL << 40, "5.00 T"},
      {(5ULL << 50) + (1ULL << 39), "5120.50 T"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(SizeText(bytes), text) << bytes;

  const std::pair<uint32_t, const char*> rates[] = {
      {0, "0 B/sec"},
      {1023, "1023 B/sec"},
      {1024, "1.00 K/sec"},
      {1536, "1.50 K/sec"},
      {1048575, "1024.00 K/sec"},
      {1048576, "1.00 M/sec"},
      {0xFFFFFFFFu, "4096.00 M/sec"},
  };
  for (const auto& [rate, text] : rates) EXPECT_EQ(RateText(rate), text) << rate;
}

}  // namespace
}  // namespace ov
