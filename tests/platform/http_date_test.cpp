// Dates of HTTP answers on Linux: the fixed form is read without libcurl's
// parser and must give what that parser gives; every other form goes to it.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "platform/posix/http_date.h"

namespace ov {
namespace {

TEST(HttpDate, ReadsAsLibcurlDoes) {
  const char* const texts[] = {
      "Thu, 01 Jan 1970 00:00:00 GMT",
      "Fri, 02 Jan 1970 00:00:01 GMT",
      "Thu, 29 Feb 2024 23:59:59 GMT",
      "Fri, 01 Mar 2024 00:00:00 GMT",
      "Tue, 29 Feb 2000 12:00:00 GMT",
      "Mon, 01 Mar 2100 00:00:00 GMT",
      "Tue, 19 Jan 2038 03:14:08 GMT",
      "Fri, 18 Dec 2026 23:55:47 GMT",
      "Fri, 31 Dec 9999 23:59:59 GMT",
      // Not the fixed form, or out of its range: libcurl decides.
      "Sat, 29 Feb 2025 00:00:00 GMT",
      "Wed, 31 Dec 1969 23:59:59 GMT",
      "Sunday, 06-Nov-94 08:49:37 GMT",
      "Sun Nov  6 08:49:37 1994",
      "sun, 06 nov 1994 08:49:37 gmt",
      "Sun, 6 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49:37 UTC",
      "Sun, 06 Nov 1994 08:49:37 +0100",
      "Sun, 06 Nov 1994 24:00:00 GMT",
      "Sun, 06 Nov 1994 08:49:60 GMT",
      "Sun, 06 Nov 1994 08:4a:37 GMT",
      "Xyz, 06 Nov 1994 08:49:37 GMT",
      "Sun, 06 Noo 1994 08:49:37 GMT",
      "Sun, 00 Nov 1994 08:49:37 GMT",
      "not a date",
      "",
  };
  for (const char* text : texts) EXPECT_EQ(ReadHttpDate(text), curl_getdate(text, nullptr)) << text;
}

TEST(HttpDate, KnownInstants) {
  const struct {
    const char* text;
    time_t seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thu, 29 Feb 2024 23:59:59 GMT", 1709251199},
      {"Sat, 01 Jan 2000 00:00:00 GMT", 946684800},
      {"Tue, 19 Jan 2038 03:14:08 GMT", 2147483648},
      {"Sat, 29 Feb 2025 00:00:00 GMT", 1740787200},  // libcurl's reading: 1 March
  };
  for (const auto& c : cases) EXPECT_EQ(ReadHttpDate(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace ov
