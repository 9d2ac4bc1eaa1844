// Small pieces of HTTP text for the test server: the request head, HTTP
// dates and Base64 (for Basic authentication).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/test_resource.h"

namespace ov::testing {

// Fills requestLine, method, target and headerLines from a request head
// (without its final empty line).  False when there is no request line.
bool ParseRequestHead(std::string_view head, LoggedRequest* request);

// The value of the first header line named `name`, trimmed; empty when none.
std::string HeaderValue(const LoggedRequest& request, std::string_view name);

// "Sun, 06 Nov 1994 08:49:37 GMT" for Unix seconds.
std::string HttpDate(int64_t unixSeconds);

std::string Base64(std::string_view bytes);

}  // namespace ov::testing
