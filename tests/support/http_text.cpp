/*
 * Turns a raw request head into the fields of a LoggedRequest, reads single header values back
 * from it, and formats dates and Base64 text. The functions keep no state between calls.
 */
#include "tests/support/http_text.h"

#include <cstdio>

#include "platform/time_types.h"

namespace ov::testing {

bool ParseRequestHead(std::string_view head, LoggedRequest* request) {
  bool first = true;
  // The test of `first` lets an empty head through once, so it fails for want of a request line
  // instead of passing.
  while (!head.empty() || first) {
    size_t end = head.find("\r\n");
    if (end == std::string_view::npos) end = head.size();
    const std::string line(head.substr(0, end));
    head.remove_prefix(end < head.size() ? end + 2 : end);
    if (first) {
      first = false;
      const size_t a = line.find(' ');
      // A missing first space carries over into b, so one check covers both. For "GET /a HTTP/1.1"
      // a is 3 and b is 6, which gives the target "/a".
      const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b == std::string::npos) return false;
      request->requestLine = line;
      request->method = line.substr(0, a);
      request->target = line.substr(a + 1, b - a - 1);
    } else {
      request->headerLines.push_back(line);
    }
  }
  return true;
}

std::string HeaderValue(const LoggedRequest& r, std::string_view name) {
  const std::vector<std::string> lines = r.Lines(name);
  if (lines.empty()) return "";
  std::string_view v = lines[0];
  // With no colon, npos + 1 wraps to 0 and the whole line is kept.
  v.remove_prefix(v.find(':') + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return std::string(v);
}

std::string HttpDate(int64_t unixSeconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(UnixSecondsToFileTime(unixSeconds), &st)) return "";
  char text[64];
  // wMonth counts from 1, so January gives (1 + 11) % 12 = 0. The names come from the tables
  // because HTTP dates are in English whatever the locale.
  std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[st.wDayOfWeek % 7], st.wDay,
                kMonths[(st.wMonth + 11) % 12], st.wYear, st.wHour, st.wMinute, st.wSecond);
  return text;
}

std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The uint8_t casts keep bytes above 127 from being sign-extended over their neighbours. "Man"
    // becomes 0x4D616E and gives "TWFu".
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (two ? uint8_t(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace ov::testing
