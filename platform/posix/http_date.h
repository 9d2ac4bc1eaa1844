// Dates of HTTP answers (Last-Modified) on Linux.
//
//   time_t t = ReadHttpDate("Sun, 06 Nov 1994 08:49:37 GMT");  // 784111777
//
// Servers send the fixed form of RFC 9110 nearly always; it is read here
// directly, because libcurl's general parser (curl_getdate) took a
// visible share of every probe.  Every other text goes to that
// parser, and the fixed form read here gives what it would give.
#pragma once

#include <ctime>

namespace ov {

// An HTTP date as seconds since 1970 (UTC), as curl_getdate reads it; -1
// when it is no date.
time_t ReadHttpDate(const char* text);

}  // namespace ov
