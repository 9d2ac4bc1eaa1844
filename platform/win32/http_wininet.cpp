// The HTTP seam on Windows, over WinINet.
//
// Requests are synchronous.  Every request reloads from the server and is
// kept out of the cache and the cookie store, so that WinINet answers as
// libcurl does on Linux.  Where WinINets differ among themselves this layer
// makes them answer alike (Wine's, on which the tests run, is the laxest):
//  - Redirects are followed here, at most 10, because not every WinINet
//    bounds them.  A redirect to the connection's own server goes over the
//    connection (with its login); one to any other server goes over a
//    connection of the request's own, without login, and with the stack's
//    own Host line instead of the caller's.
//  - A body that ends before its Content-Length is a failure (12030), not
//    an end of data; a request answered by nothing is 12152.
//  - A receive time-out is 12002 however the stack reports it (Wine: as
//    12030 while waiting for the answer, as WSAETIMEDOUT while reading).
//  - Reads take only what has arrived (InternetQueryDataAvailable), so data
//    received before a failure is never lost with it.
// Authentication challenges are answered by WinINet with the login of the
// connection.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/http.h"

namespace ov {
namespace {

constexpr int kMaxRedirects = 10;

// An open WinINet handle, closed with its owner.
class InternetHandle {
 public:
  InternetHandle() = default;
  ~InternetHandle() { reset(nullptr); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  void reset(HINTERNET h) {
    if (h_) InternetCloseHandle(h_);
    h_ = h;
  }

 private:
  HINTERNET h_ = nullptr;
};

// Set on every handle: not every WinINet passes them on from a parent.
void SetTimeouts(HINTERNET h, const HttpTimeouts& t) {
  DWORD connect = t.connectMs, receive = t.receiveMs;
  // Nothing at all over the slow-transfer window is slower than any floor.
  if (t.slowFloorBytesPerSec != 0)
    receive = std::min<DWORD>(receive, std::max<DWORD>(t.slowWindowSec, 1) * 1000);
  InternetSetOptionA(h, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionA(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
  InternetSetOptionA(h, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof receive);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Socket errors that some WinINets pass through, as WinINet codes.
uint32_t Normalized(DWORD err) {
  switch (err) {
    case 0:
      return kInternetInternalError;
    case WSAETIMEDOUT:
      return kInternetTimeout;
    case WSAECONNRESET:
      return kInternetConnectionReset;
    case WSAECONNABORTED:
      return kInternetConnectionAborted;
    case WSAENETDOWN:
    case WSAENETUNREACH:
      return kInternetDisconnected;
    default:
      return static_cast<uint32_t>(err);
  }
}

// The header lines without the caller's Host line.
std::string WithoutHostLine(const std::string& headers) {
  std::string out;
  for (size_t start = 0; start < headers.size();) {
    size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(start, end - start);
    if (line.size() < 5 || !EqualNoCase(line.substr(0, 5), "Host:")) {
      if (!out.empty()) out += "\r\n";
      out += line;
    }
    start = end + 2;
  }
  return out;
}

struct Target {
  bool secure = false;
  std::string host;
  uint16_t port = 0;
  std::string path;  // path and query
};

// Resolves a Location against the URL it answered; false when the result is
// no http or https URL.
bool ResolveLocation(const std::string& base, const std::string& location, Target* out, std::string* url) {
  DWORD size = static_cast<DWORD>(base.size() + location.size() + 64);
  std::vector<char> combined(size);
  if (!InternetCombineUrlA(base.c_str(), location.c_str(), combined.data(), &size, ICU_NO_ENCODE)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    combined.resize(size + 1);
    if (!InternetCombineUrlA(base.c_str(), location.c_str(), combined.data(), &size, ICU_NO_ENCODE))
      return false;
  }
  *url = combined.data();
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url->size() + 1), extra(url->size() + 1);
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!InternetCrackUrlA(url->c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  out->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out->host = host;
  out->port = parts.nPort;
  out->path = std::string(path.data()) + extra.data();
  if (out->path.empty() || out->path[0] != '/') out->path = "/" + out->path;
  // The fragment is not the server's.
  const size_t hash = out->path.find('#');
  if (hash != std::string::npos) out->path.resize(hash);
  return true;
}

}  // namespace

// --- Session -----------------------------------------------------------------

struct HttpSession::Impl {
  HttpSessionOptions options;
  InternetHandle session;
};

HttpSession::HttpSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpSession::~HttpSession() = default;

std::unique_ptr<HttpSession> HttpSession::Open(const HttpSessionOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  const bool proxied = !options.proxy.empty();
  HINTERNET h =
      InternetOpenA(options.agent.c_str(), proxied ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_PRECONFIG,
                    proxied ? options.proxy.c_str() : nullptr, nullptr, 0);
  if (!h) return nullptr;
  impl->session.reset(h);
  SetTimeouts(h, options.timeouts);
  return std::unique_ptr<HttpSession>(new HttpSession(std::move(impl)));
}

std::unique_ptr<HttpSession> HttpSession::OpenWithProxy(const char* proxyServer) const {
  if (!proxyServer || !*proxyServer) return nullptr;
  HttpSessionOptions options = impl_->options;
  options.proxy = proxyServer;
  return Open(options);
}

const HttpSessionOptions& HttpSession::options() const {
  return impl_->options;
}

// --- Connection --------------------------------------------------------------

struct HttpConnection::Impl {
  HttpSession::Impl* session = nullptr;  // outlives us
  HttpEndpoint endpoint;
  InternetHandle connection;
  std::atomic<const HttpDeadline*> deadline{nullptr};  // for the requests opened next

  // A connection for a server a redirect leads to: never with the login.
  HINTERNET ConnectTo(const Target& t) const {
    HINTERNET h = InternetConnectA(session->session.get(), t.host.c_str(), t.port, nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    if (h) SetTimeouts(h, session->options.timeouts);
    return h;
  }
  HINTERNET OpenOn(HINTERNET connection, const std::string& verb, const std::string& path,
                   bool secure) const {
    DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (secure) flags |= INTERNET_FLAG_SECURE;
    HINTERNET h =
        HttpOpenRequestA(connection, verb.c_str(), path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0);
    if (!h) return nullptr;
    SetTimeouts(h, session->options.timeouts);
    if (secure && session->options.ignoreRevocation) {
      DWORD security = 0, size = sizeof security;
      if (InternetQueryOptionA(h, INTERNET_OPTION_SECURITY_FLAGS, &security, &size)) {
        security |= SECURITY_FLAG_IGNORE_REVOCATION;
        InternetSetOptionA(h, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
      }
    }
    return h;
  }
};

HttpConnection::HttpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpConnection::~HttpConnection() = default;

std::unique_ptr<HttpConnection> HttpSession::Connect(const HttpEndpoint& endpoint) {
  if (endpoint.host.empty()) return nullptr;
  auto impl = std::make_unique<HttpConnection::Impl>();
  impl->session = impl_.get();
  impl->endpoint = endpoint;
  if (impl->endpoint.port == 0) impl->endpoint.port = endpoint.secure ? 443 : 80;
  HINTERNET h = InternetConnectA(impl_->session.get(), endpoint.host.c_str(), impl->endpoint.port,
                                 endpoint.login.empty() ? nullptr : endpoint.login.c_str(),
                                 endpoint.password.empty() ? nullptr : endpoint.password.c_str(),
                                 INTERNET_SERVICE_HTTP, 0, 0);
  if (!h) return nullptr;
  impl->connection.reset(h);
  SetTimeouts(h, impl_->options.timeouts);
  return std::unique_ptr<HttpConnection>(new HttpConnection(std::move(impl)));
}

const HttpEndpoint& HttpConnection::endpoint() const {
  return impl_->endpoint;
}

void HttpConnection::SetDeadline(const HttpDeadline* deadline) {
  impl_->deadline.store(deadline);
}

// --- Request -----------------------------------------------------------------

struct HttpRequest::Impl {
  HttpConnection::Impl* connection = nullptr;  // the one it was opened on
  std::string verb;
  std::string url;             // of the request now open
  InternetHandle otherServer;  // after a redirect to another server
  InternetHandle request;      // closed before otherServer (declared after it)
  bool sent = false;
  bool answered = false;  // Send succeeded
  bool lengthKnown = false;
  uint64_t length = 0, bodyRead = 0;
  uint32_t pendingError = 0;  // a read failure held back behind the data before it
  bool ranged = false;        // the request asks for a range
  const HttpDeadline* deadline = nullptr;
  bool DeadlinePassed() const { return deadline && deadline->Passed(); }
  // The slow-transfer floor: when the window began, and the body's bytes since.
  DWORD windowStart = 0;
  uint64_t windowBytes = 0;

  // After `n` more bytes of the body: true when the window has passed with
  // fewer bytes than the floor asks for (the transfer is too slow).
  bool TooSlow(DWORD n) {
    const HttpTimeouts& t = connection->session->options.timeouts;
    if (t.slowFloorBytesPerSec == 0) return false;
    windowBytes += n;
    const DWORD windowMs = std::max<DWORD>(t.slowWindowSec, 1) * 1000;
    const DWORD now = GetTickCount();
    if (now - windowStart < windowMs) return false;
    if (windowBytes < static_cast<uint64_t>(t.slowFloorBytesPerSec) * (windowMs / 1000)) return true;
    windowStart = now;
    windowBytes = 0;
    return false;
  }

  bool Query(DWORD info, void* buffer, DWORD* size) const {
    return HttpQueryInfoA(request.get(), info, buffer, size, nullptr) != 0;
  }
  uint32_t StatusNow() const {
    DWORD status = 0, size = sizeof status;
    return Query(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size) ? status : 0;
  }
  bool Location(std::string* out) const {
    std::vector<char> buf(2048);
    DWORD size = static_cast<DWORD>(buf.size());
    if (!Query(HTTP_QUERY_LOCATION, buf.data(), &size)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
      buf.resize(size + 1);
      if (!Query(HTTP_QUERY_LOCATION, buf.data(), &size)) return false;
    }
    *out = buf.data();
    return !out->empty();
  }

  // One exchange of the request now open.
  uint32_t SendOnce(const std::string& headers) {
    // Bodies come decoded, asked for or not (http.h); a range is read as it
    // comes, so that its Content-Encoding is seen (the stack hides it when
    // it decodes).
    BOOL decode = ranged ? FALSE : TRUE;
    InternetSetOptionA(request.get(), INTERNET_OPTION_HTTP_DECODING, &decode, sizeof decode);
    const DWORD started = GetTickCount();
    if (HttpSendRequestA(request.get(), headers.empty() ? nullptr : headers.c_str(),
                         static_cast<DWORD>(headers.size()), nullptr, 0))
      return 0;
    const uint32_t err = Normalized(GetLastError());
    // A server silent for the whole receive time-out has timed out, whatever
    // the stack calls it.
    if (err == kInternetConnectionAborted &&
        GetTickCount() - started >= connection->session->options.timeouts.receiveMs)
      return kInternetTimeout;
    return err;
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const char* verb, const char* path) {
  if (!verb || !*verb) return nullptr;
  const HttpEndpoint& e = impl_->endpoint;
  const std::string target = RequestTarget(path);
  HINTERNET h = impl_->OpenOn(impl_->connection.get(), verb, target, e.secure);
  if (!h) return nullptr;
  auto r = std::make_unique<HttpRequest::Impl>();
  r->connection = impl_.get();
  r->deadline = impl_->deadline.load();
  r->verb = verb;
  r->request.reset(h);
  const bool ipv6 = e.host.find(':') != std::string::npos;
  r->url = std::string(e.secure ? "https://" : "http://") + (ipv6 ? "[" : "") + e.host + (ipv6 ? "]" : "") +
           ":" + std::to_string(e.port) + target;
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(r)));
}

namespace {

bool EncodedAnswer(const HttpRequest& request) {
  std::string encoding;
  return request.Header("Content-Encoding", &encoding) && IsEncodedBody(encoding);
}

}  // namespace

// WinINet sends and waits in one call: Send does it all.
void HttpRequest::SendAhead(std::string_view) {}

uint32_t HttpRequest::Send(std::string_view headers) {
  Impl& r = *impl_;
  if (r.sent) return kInternetInternalError;
  r.sent = true;
  const HttpEndpoint& origin = r.connection->endpoint;
  std::string lines(headers);
  r.ranged = AcceptEncodingLine("GET", headers, "x") == "Accept-Encoding: identity";
  if (const std::string accept = AcceptEncodingLine(r.verb, headers, "gzip, deflate"); !accept.empty())
    lines += (lines.empty() ? "" : "\r\n") + accept;
  for (int redirects = 0;; ++redirects) {
    if (r.DeadlinePassed()) return kInternetOperationCancelled;
    if (const uint32_t err = r.SendOnce(lines)) return err;
    const uint32_t status = r.StatusNow();
    if (status == 0) return kInternetInvalidServerResponse;  // nothing came back
    std::string location;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || !r.Location(&location)) break;
    if (redirects == kMaxRedirects) return kInternetRedirectFailed;
    Target next;
    std::string url;
    if (!ResolveLocation(r.url, location, &next, &url)) return kInternetUnrecognizedScheme;
    r.request.reset(nullptr);
    const bool sameServer =
        EqualNoCase(next.host, origin.host) && next.port == origin.port && next.secure == origin.secure;
    HINTERNET on = r.connection->connection.get();
    if (!sameServer) {
      r.otherServer.reset(r.connection->ConnectTo(next));
      if (!r.otherServer.get()) return Normalized(GetLastError());
      on = r.otherServer.get();
    }
    // The caller's Host line names the first host; another host gets the stack's.
    if (!EqualNoCase(next.host, origin.host)) lines = WithoutHostLine(lines);
    if (status == 303 && r.verb != "HEAD") r.verb = "GET";
    r.request.reset(r.connection->OpenOn(on, r.verb, next.path, next.secure));
    if (!r.request.get()) return Normalized(GetLastError());
    r.url = url;
  }
  r.answered = true;
  r.windowStart = GetTickCount();
  r.windowBytes = 0;
  if (r.StatusNow() == 206 && EncodedAnswer(*this))
    return kInternetInvalidServerResponse;  // no range of the file
  uint64_t length = 0;
  r.lengthKnown = r.verb != "HEAD" && ContentLength(&length);
  r.length = length;
  return 0;
}

uint32_t HttpRequest::Status() const {
  return impl_->answered ? impl_->StatusNow() : 0;
}

std::string HttpRequest::FinalUrl() const {
  return impl_->answered ? impl_->url : std::string();
}

// Read as text: the stack's number form holds only 32 bits.
// An encoded body's length is not that of the body read (http.h).
bool HttpRequest::ContentLength(uint64_t* value) const {
  std::string text;
  if (EncodedAnswer(*this)) return false;
  return impl_->answered && Header("Content-Length", &text) && ParseContentLength(text, value);
}

bool HttpRequest::LastModified(SYSTEMTIME* value) const {
  ::SYSTEMTIME st;
  DWORD size = sizeof st;
  if (!impl_->answered || !impl_->Query(HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &st, &size))
    return false;
  value->wYear = st.wYear;
  value->wMonth = st.wMonth;
  value->wDayOfWeek = st.wDayOfWeek;
  value->wDay = st.wDay;
  value->wHour = st.wHour;
  value->wMinute = st.wMinute;
  value->wSecond = st.wSecond;
  value->wMilliseconds = st.wMilliseconds;
  return true;
}

bool HttpRequest::ContentType(char* buffer, uint32_t capacity) const {
  if (!impl_->answered || capacity == 0) return false;
  std::vector<char> text(capacity);
  DWORD size = capacity;
  if (!impl_->Query(HTTP_QUERY_CONTENT_TYPE, text.data(), &size)) return false;
  std::memcpy(buffer, text.data(), size + 1);
  return true;
}

bool HttpRequest::Header(const char* name, std::string* value) const {
  if (!impl_->answered || !name || !*name) return false;
  std::vector<char> buf(std::strlen(name) + 256);
  for (;;) {
    std::strcpy(buf.data(), name);  // HTTP_QUERY_CUSTOM takes the name in the buffer
    DWORD size = static_cast<DWORD>(buf.size());
    if (impl_->Query(HTTP_QUERY_CUSTOM, buf.data(), &size)) {
      value->assign(buf.data(), size);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buf.size()) return false;
    buf.resize(size + 1);
  }
}

uint32_t HttpRequest::Read(void* buffer, uint32_t size, uint32_t* read) {
  Impl& r = *impl_;
  *read = 0;
  if (!r.answered) return kInternetInternalError;
  if (r.pendingError) {
    const uint32_t err = r.pendingError;
    r.pendingError = 0;
    return err;
  }
  // Fill the buffer as the Linux stack does: a piece ends early only at the
  // end of the body or before a failure.
  char* out = static_cast<char*>(buffer);
  uint32_t got = 0;
  uint32_t failure = 0;
  while (got < size) {
    if (r.DeadlinePassed()) {
      failure = kInternetOperationCancelled;
      break;
    }
    DWORD available = 0;
    if (!InternetQueryDataAvailable(r.request.get(), &available, 0, 0)) {
      failure = Normalized(GetLastError());
      break;
    }
    if (available == 0) {
      if (r.lengthKnown && r.bodyRead + got < r.length) failure = kInternetConnectionAborted;
      break;
    }
    DWORD n = 0;
    const DWORD want = available < size - got ? available : size - got;
    if (!InternetReadFile(r.request.get(), out + got, want, &n)) {
      failure = Normalized(GetLastError());
      break;
    }
    if (n == 0) {
      if (r.lengthKnown && r.bodyRead + got < r.length) failure = kInternetConnectionAborted;
      break;
    }
    got += n;
    if (r.TooSlow(n)) {
      failure = kInternetTimeout;
      break;
    }
  }
  r.bodyRead += got;
  *read = got;
  if (failure) {
    if (got == 0) return failure;
    r.pendingError = failure;
  }
  return 0;
}

}  // namespace ov
