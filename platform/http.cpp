#include "platform/http.h"

#include "platform/clock.h"
#include "platform/percent.h"

namespace ov {

void HttpDeadline::EndIn(uint32_t fromNowMs) {
  const uint32_t at = SystemClock().TickCount() + fromNowMs;
  // Ticks wrap: a moment is earlier when the difference, signed, is negative.
  if (set_.load() && static_cast<int32_t>(atTick_.load() - at) <= 0) return;
  atTick_.store(at);
  set_.store(true);
}

bool HttpDeadline::Passed() const {
  return set_.load() && static_cast<int32_t>(SystemClock().TickCount() - atTick_.load()) >= 0;
}

std::string RequestTarget(const char* path) {
  std::string out;
  if (!path || *path != '/') out.push_back('/');
  AppendPercentEncoded(&out, path ? path : "", PercentSet::RequestTarget);
  return out;
}

bool ParseContentLength(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

namespace {

// Whether one of the CR LF separated `headers` is named `name` (with ":").
bool HasHeaderLine(std::string_view headers, std::string_view name) {
  for (size_t start = 0; start < headers.size();) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    if (line.size() > name.size() && line[name.size()] == ':') {
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i) {
        const char a = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] + 32) : line[i];
        const char b = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
        same = a == b;
      }
      if (same) return true;
    }
    start = end + 2;
  }
  return false;
}

}  // namespace

bool IsEncodedBody(std::string_view contentEncoding) {
  while (!contentEncoding.empty() && (contentEncoding.front() == ' ' || contentEncoding.front() == '\t'))
    contentEncoding.remove_prefix(1);
  while (!contentEncoding.empty() && (contentEncoding.back() == ' ' || contentEncoding.back() == '\t'))
    contentEncoding.remove_suffix(1);
  if (contentEncoding.empty()) return false;
  static constexpr std::string_view kIdentity = "identity";
  if (contentEncoding.size() != kIdentity.size()) return true;
  for (size_t i = 0; i < kIdentity.size(); ++i) {
    const char c = contentEncoding[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != kIdentity[i]) return true;
  }
  return false;
}

std::string AcceptEncodingLine(std::string_view verb, std::string_view headers, std::string_view decoded) {
  if (HasHeaderLine(headers, "accept-encoding")) return {};
  const bool whole = verb == "GET" && !HasHeaderLine(headers, "range");
  if (!whole) return "Accept-Encoding: identity";
  return decoded.empty() ? std::string() : "Accept-Encoding: " + std::string(decoded);
}

const char* InternetErrorText(uint32_t code) {
  switch (code) {
    case kInternetOutOfMemory:
      return "not enough memory";
    case kInternetTimeout:
      return "time-out";
    case kInternetInternalError:
      return "internal error";
    case kInternetInvalidUrl:
      return "invalid URL";
    case kInternetUnrecognizedScheme:
      return "unrecognized scheme";
    case kInternetNameNotResolved:
      return "host name not resolved";
    case kInternetOperationCancelled:
      return "operation cancelled";
    case kInternetCannotConnect:
      return "cannot connect";
    case kInternetConnectionAborted:
      return "connection aborted";
    case kInternetConnectionReset:
      return "connection reset";
    case kInternetCertDateInvalid:
      return "certificate expired or not yet valid";
    case kInternetCertNameInvalid:
      return "certificate for another host";
    case kInternetInvalidCa:
      return "certificate from an untrusted authority";
    case kInternetInvalidServerResponse:
      return "invalid server response";
    case kInternetRedirectFailed:
      return "redirect failed";
    case kInternetSecurityChannelError:
      return "secure channel error";
    case kInternetDisconnected:
      return "disconnected";
    case kInternetInvalidCertificate:
      return "invalid certificate";
    case kInternetCertRevoked:
      return "certificate revoked";
    default:
      return "error";
  }
}

}  // namespace ov
