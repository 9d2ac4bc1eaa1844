// Times in log lines: the RFC 1123 form ("Thu, 17 Dec 2026 10:58:00 GMT")
// with the zone suffix and everything after it cut, so the text ends with a
// space.  The time given is local time; the suffix would be wrong anyway.
#pragma once

#include <string>

#include "platform/time_types.h"

namespace ov {

// "Thu, 17 Dec 2026 10:58:00 GMT".  Empty for a time out of range.
std::string Rfc1123Time(const SYSTEMTIME& st);
// The same without "GMT": "Thu, 17 Dec 2026 10:58:00 ".
std::string LogTime(const SYSTEMTIME& st);

}  // namespace ov
