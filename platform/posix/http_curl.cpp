// The HTTP seam on Linux, over libcurl's multi interface.  A request is one
// CurlTransfer (curl_transfer.h), which the caller drives from Send and Read
// through the multi handle's driver (curl_multi_driver.h).
//
// A connection keeps a few multi handles; each owns a connection cache, so
// requests made one after another on a connection reuse its keep-alive TCP
// connection, and requests made at once by several threads each take a multi
// handle of their own.  Each multi handle keeps the easy handle of its last
// request that ended cleanly, with the options every request shares already
// set, so a request sets only its own.  Not for an endpoint with a login:
// a used handle would remember the server's challenge and send the login
// before it is asked for.
#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/http.h"
#include "platform/posix/curl_multi_driver.h"
#include "platform/posix/curl_transfer.h"
#include "platform/posix/header_block.h"
#include "platform/posix/http_date.h"

namespace ov {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// --- Session -----------------------------------------------------------------

struct HttpSession::Impl {
  HttpSessionOptions options;
};

HttpSession::HttpSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpSession::~HttpSession() = default;

std::unique_ptr<HttpSession> HttpSession::Open(const HttpSessionOptions& options) {
  InitCurlOnce();
  auto impl = std::make_unique<Impl>();
  impl->options = options;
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
  const HttpSessionOptions* options = nullptr;  // the session's; it outlives us
  HttpEndpoint endpoint;
  std::atomic<const HttpDeadline*> deadline{nullptr};  // for the requests opened next
  std::string origin;  // "http://host:port"

  // A multi handle with what it waits for and, when a request left one
  // behind, its easy handle.
  struct Slot {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    CurlMultiDriver driver;  // libcurl calls into it until multi is cleaned up

    ~Slot() {
      if (easy) curl_easy_cleanup(easy);
      if (multi) curl_multi_cleanup(multi);
    }
  };
  std::mutex lock;
  std::vector<std::unique_ptr<Slot>> idle;  // guarded by lock: slots no request uses

  std::unique_ptr<Slot> Take() {
    {
      std::lock_guard<std::mutex> g(lock);
      if (!idle.empty()) {
        std::unique_ptr<Slot> s = std::move(idle.back());
        idle.pop_back();
        return s;
      }
    }
    auto s = std::make_unique<Slot>();
    s->multi = curl_multi_init();
    if (!s->multi || !s->driver.Attach(s->multi)) return nullptr;
    return s;
  }
  // The easy handle is kept only when `reusable`.
  void GiveBack(std::unique_ptr<Slot> s, bool reusable) {
    if (s->easy && (!reusable || !endpoint.login.empty())) {
      curl_easy_cleanup(s->easy);
      s->easy = nullptr;
    }
    std::lock_guard<std::mutex> g(lock);
    idle.push_back(std::move(s));
  }
};

HttpConnection::HttpConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpConnection::~HttpConnection() = default;

std::unique_ptr<HttpConnection> HttpSession::Connect(const HttpEndpoint& endpoint) {
  if (endpoint.host.empty()) return nullptr;
  auto impl = std::make_unique<HttpConnection::Impl>();
  impl->options = &impl_->options;
  impl->endpoint = endpoint;
  if (impl->endpoint.port == 0) impl->endpoint.port = endpoint.secure ? 443 : 80;
  const bool ipv6 = endpoint.host.find(':') != std::string::npos;
  impl->origin = std::string(endpoint.secure ? "https://" : "http://") + (ipv6 ? "[" : "") + endpoint.host +
                 (ipv6 ? "]" : "") + ":" + std::to_string(impl->endpoint.port);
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
  HttpConnection::Impl* connection = nullptr;
  std::unique_ptr<HttpConnection::Impl::Slot> slot;
  std::optional<CurlTransfer> transfer;
  bool sent = false;

  ~Impl() {
    if (!slot) return;
    const bool reusable = transfer && transfer->EndedCleanly();
    transfer.reset();  // leaves the multi handle before it goes back
    connection->GiveBack(std::move(slot), reusable);
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const char* verb, const char* path) {
  if (!verb || !*verb) return nullptr;
  auto r = std::make_unique<HttpRequest::Impl>();
  r->connection = impl_.get();
  r->slot = impl_->Take();
  if (!r->slot) return nullptr;
  HttpConnection::Impl::Slot& slot = *r->slot;
  const bool fresh = slot.easy == nullptr;
  if (fresh && !(slot.easy = curl_easy_init())) return nullptr;
  r->transfer.emplace(slot.driver, slot.easy, fresh, *impl_->options, impl_->endpoint, verb,
                      impl_->origin + RequestTarget(path), impl_->deadline.load());
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(r)));
}

uint32_t HttpRequest::Send(std::string_view headers) {
  if (impl_->sent) return kInternetInternalError;
  impl_->sent = true;
  if (const uint32_t err = impl_->transfer->Start(headers)) return err;
  // An encoded 206 is no range of the file (http.h).
  std::string encoding;
  if (Status() == 206 && Header("Content-Encoding", &encoding) && IsEncodedBody(encoding))
    return kInternetInvalidServerResponse;
  return 0;
}

void HttpRequest::SendAhead(std::string_view headers) {
  if (!impl_->sent) impl_->transfer->SendAhead(headers);
}

uint32_t HttpRequest::Status() const {
  return impl_->transfer->Answered() ? impl_->transfer->Status() : 0;
}

bool HttpRequest::Header(const char* name, std::string* value) const {
  if (!impl_->transfer->Answered() || !name) return false;
  for (const auto& h : impl_->transfer->Headers()) {
    if (SameHeaderName(h.first, name)) {
      *value = h.second;
      return true;
    }
  }
  return false;
}

std::string HttpRequest::FinalUrl() const {
  return impl_->transfer->Answered() ? impl_->transfer->EffectiveUrl() : std::string();
}

// An encoded body's length is not that of the body read (http.h).
bool HttpRequest::ContentLength(uint64_t* value) const {
  std::string text;
  if (Header("Content-Encoding", &text) && IsEncodedBody(text)) return false;
  return Header("Content-Length", &text) && ParseContentLength(text, value);
}

bool HttpRequest::LastModified(SYSTEMTIME* value) const {
  std::string text;
  if (!Header("Last-Modified", &text)) return false;
  const time_t t = ReadHttpDate(text.c_str());
  if (t == static_cast<time_t>(-1)) return false;
  return FileTimeToSystemTime(UnixSecondsToFileTime(t), value);
}

bool HttpRequest::ContentType(char* buffer, uint32_t capacity) const {
  std::string text;
  if (!Header("Content-Type", &text) || text.size() + 1 > capacity) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

uint32_t HttpRequest::Read(void* buffer, uint32_t size, uint32_t* read) {
  *read = 0;
  if (!impl_->sent) return kInternetInternalError;
  return impl_->transfer->Read(buffer, size, read);
}

}  // namespace ov
