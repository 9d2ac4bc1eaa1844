// What the loopback test server answers for a path, and what it records of
// every request it gets.  Shared by the in-process server (test_server.h),
// the sites that tests open (test_site.h) and the wire between a Windows
// test under Wine and a native ottervane-testserver.
//
//   TestResource page = TestPage("<html>...</html>");
//   page.lastModified = 1700000000;           // adds Last-Modified
//   TestResource slow = TestPage("x");
//   slow.fault = TestFault::StallAfterHeaders;  // for time-outs
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov::testing {

enum class TestFault : uint8_t {
  None,
  StallBeforeAnswer,   // read the request, then send nothing until the server stops
  StallAfterHeaders,   // send the headers, then nothing
  StallInBody,         // send `faultAfter` bytes of the body, then nothing
  ResetInBody,         // send `faultAfter` bytes of the body, wait a moment, reset the connection
  CloseInBody,         // send `faultAfter` bytes of the body, then close it normally
  CloseWithoutAnswer,  // close the connection after reading the request
  Garbage,             // answer with bytes that are not HTTP, then close
  Trickle,             // send `faultAfter` bytes of the body, then a byte every 200 ms
};

// How the server encodes a body (Content-Encoding).
enum class TestEncoding : uint8_t {
  None,
  Gzip,           // always gzip, asked for or not
  GzipWhenAsked,  // gzip when the request's Accept-Encoding names it
};

struct TestResource {
  uint32_t status = 200;
  std::string body;
  std::string contentType = "text/html";  // empty: no Content-Type line
  int64_t lastModified = 0;               // Unix seconds; 0: no Last-Modified line
  bool chunked = false;                   // Transfer-Encoding: chunked instead of Content-Length
  bool ranges = true;                     // answer "Range: bytes=N-" and "bytes=N-M" with 206
  std::string location;                   // Location line (for redirects)
  std::string login, password;            // login set: 401 with a Basic challenge unless sent
  uint32_t headStatus = 0;                // non-zero: HEAD gets this status instead (e.g. 405)
  uint64_t headLength = 0;                // non-zero: HEAD announces this Content-Length (a large file, cheaply)
  uint32_t delayMs = 0;                   // wait this long before answering
  uint32_t pieceDelayMs = 0;              // a slow link: wait this long after each piece of the body
  TestFault fault = TestFault::None;
  uint32_t faultAfter = 0;                // body bytes sent before the fault
  uint32_t pauseAfter = 0;                // with pauseMs: body bytes sent before a pause
  uint32_t pauseMs = 0;                   // then wait this long and send the rest
  bool closeAfter = false;                // "Connection: close" and close after the answer
  std::vector<std::string> extraHeaders;  // "Name: value" lines added to the answer
  TestEncoding encoding = TestEncoding::None;  // the whole body encoded; a range is one of the encoded bytes
};

TestResource TestPage(std::string body, std::string contentType = "text/html");
TestResource TestRedirect(uint32_t status, std::string location);
TestResource TestStatus(uint32_t status);

// One request as the server received it.
struct LoggedRequest {
  uint32_t connection = 0;               // numbers the TCP connections of a server from 1
  uint16_t port = 0;                     // the listener that took it
  std::string requestLine;               // "GET /a.htm HTTP/1.1"
  std::vector<std::string> headerLines;  // every header line as sent, without CR LF
  std::string method, target;

  // The whole lines whose header name is `name` (ASCII case ignored).
  std::vector<std::string> Lines(std::string_view name) const;
};

// The wire form: one line of text without line feeds.
std::string EncodeResource(const TestResource& r);
bool DecodeResource(std::string_view text, TestResource* r);
std::string EncodeRequest(const LoggedRequest& r);
bool DecodeRequest(std::string_view text, LoggedRequest* r);
std::string HexEncode(std::string_view bytes);
bool HexDecode(std::string_view hex, std::string* bytes);

}  // namespace ov::testing
