#include "platform/http.h"

#include "platform/percent.h"

namespace ov {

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
