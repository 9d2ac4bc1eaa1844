// The HTTP seam on Linux, over libcurl's multi interface.
//
// A request is one easy handle, driven by curl_multi_perform only while the
// caller waits in Send or Read.  The body comes through a buffer of one
// libcurl write (at most CURLOPT_BUFFERSIZE bytes): while that buffer still
// holds data the write callback pauses the transfer, and Read resumes it when
// the buffer is empty, so no more than one piece of a body is ever held.
//
// A connection keeps a few multi handles; each owns a connection cache, so
// requests made one after the other on a connection reuse its keep-alive
// TCP connection, and requests made at once by several threads each take a
// multi handle of their own.
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/http.h"
#include "platform/posix/curl_codes.h"

namespace ov {
namespace {

using SteadyClock = std::chrono::steady_clock;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that libcurl does not take as they are in a URL path are escaped;
// everything else is sent as given.
std::string EscapePath(const char* path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (!path || *path != '/') out.push_back('/');
  for (const char* p = path ? path : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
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

const HttpSessionOptions& HttpSession::options() const { return impl_->options; }

// --- Connection --------------------------------------------------------------

struct HttpConnection::Impl {
  const HttpSessionOptions* options = nullptr;  // the session's; it outlives us
  HttpEndpoint endpoint;
  std::string origin;  // "http://host:port"

  std::mutex lock;
  std::vector<CURLM*> idle;  // guarded by lock: multi handles no request uses

  ~Impl() {
    for (CURLM* m : idle) curl_multi_cleanup(m);
  }
  CURLM* TakeMulti() {
    {
      std::lock_guard<std::mutex> g(lock);
      if (!idle.empty()) {
        CURLM* m = idle.back();
        idle.pop_back();
        return m;
      }
    }
    return curl_multi_init();
  }
  void GiveBack(CURLM* m) {
    std::lock_guard<std::mutex> g(lock);
    idle.push_back(m);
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

const HttpEndpoint& HttpConnection::endpoint() const { return impl_->endpoint; }

// --- Request -----------------------------------------------------------------

struct HttpRequest::Impl {
  HttpConnection::Impl* connection = nullptr;
  std::string verb, url;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  bool added = false;   // easy is in multi
  bool sent = false;

  // Transfer state, written by the callbacks while we drive.
  bool finalHeaders = false;  // the headers of the final answer are in
  bool done = false;          // the transfer has ended (doneResult says how)
  uint32_t doneResult = 0;    // 0 or a WinINet code
  bool connected = false;     // a connection was made; the no-data timer runs
  bool authTried = false;     // a 401 was answered with the login
  uint32_t blockStatus = 0;   // status line of the header block being read
  bool sawAnswer = false;     // a status line arrived
  uint32_t status = 0;        // of the final answer
  std::vector<std::pair<std::string, std::string>> blockHeaders, headers;
  curl_off_t lastDown = 0, lastUp = 0;
  SteadyClock::time_point lastActivity;

  // The body piece libcurl gave last, and how much of it was read.
  std::string piece;
  size_t piecePos = 0;
  bool paused = false;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Impl() {
    if (easy) {
      if (added) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (headerList) curl_slist_free_all(headerList);
    if (multi) connection->GiveBack(multi);
  }

  void Touch() { lastActivity = SteadyClock::now(); }

  // A header block is final unless libcurl goes on after it: a redirect it
  // follows, or a challenge it answers with the login.  Telling one apart
  // wrongly the safe way only means waiting for the first body byte.
  bool IsFinalBlock(uint32_t code) {
    if (code >= 300 && code < 400) {
      for (const auto& h : blockHeaders)
        if (SameNameNoCase(h.first, "Location")) {
          authTried = false;  // a new URL may challenge again
          return false;
        }
      return true;
    }
    if (code == 401 && !connection->endpoint.login.empty() && !authTried) {
      authTried = true;
      return false;
    }
    return true;
  }

  void OnHeaderLine(std::string_view line) {
    Touch();
    line = Trim(line);
    if (line.substr(0, 5) == "HTTP/") {
      sawAnswer = true;
      blockHeaders.clear();
      blockStatus = 0;
      const size_t sp = line.find(' ');
      if (sp != std::string_view::npos) {
        for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
          blockStatus = blockStatus * 10 + static_cast<uint32_t>(line[i] - '0');
      }
      return;
    }
    if (line.empty()) {
      if (blockStatus >= 200 && !finalHeaders && IsFinalBlock(blockStatus)) {
        finalHeaders = true;
        status = blockStatus;
        headers = std::move(blockHeaders);
      }
      blockHeaders.clear();
      return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    blockHeaders.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }

  size_t OnBody(const char* data, size_t len) {
    Touch();
    if (!finalHeaders) {
      // The body of an answer libcurl does not go past: its headers were final.
      finalHeaders = true;
      status = blockStatus;
      headers = blockHeaders;
    }
    if (piecePos < piece.size()) {
      paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    piece.assign(data, len);
    piecePos = 0;
    return len;
  }

  void Finish(uint32_t result) {
    done = true;
    doneResult = result;
    if (added) {
      curl_multi_remove_handle(multi, easy);
      added = false;
    }
  }

  void CollectDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy) continue;
      const CURLcode code = msg->data.result;
      if (code == CURLE_OK) {
        if (!finalHeaders) {
          long httpCode = 0;
          curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpCode);
          finalHeaders = true;
          status = static_cast<uint32_t>(httpCode);
          headers = blockHeaders;
        }
        Finish(0);
      } else {
        long verify = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        Finish(InternetErrorFromCurl(code, verify, sawAnswer));
      }
    }
  }

  bool PieceLeft() const { return piecePos < piece.size(); }

  // Runs the transfer until `ready` holds or it ends.  The no-data time-out
  // counts only while the caller waits here, and only once connected
  // (connecting has its own time-out inside libcurl).
  template <typename Ready>
  void Drive(Ready ready) {
    const auto receive = std::chrono::milliseconds(connection->options->timeouts.receiveMs);
    while (!ready() && !done) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        Finish(kInternetInternalError);
        break;
      }
      CollectDone();
      if (ready() || done) break;
      int waitMs = 1000;
      if (connected) {
        const auto idle = SteadyClock::now() - lastActivity;
        if (idle >= receive) {
          Finish(kInternetTimeout);
          break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(receive - idle).count() + 1;
        if (left < waitMs) waitMs = static_cast<int>(left);
      }
      curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
  }

  static size_t HeaderCallback(char* data, size_t size, size_t n, void* self) {
    static_cast<Impl*>(self)->OnHeaderLine(std::string_view(data, size * n));
    return size * n;
  }
  static size_t WriteCallback(char* data, size_t size, size_t n, void* self) {
    return static_cast<Impl*>(self)->OnBody(data, size * n);
  }
  static int ProgressCallback(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    Impl* r = static_cast<Impl*>(self);
    if (down != r->lastDown || up != r->lastUp) {
      r->lastDown = down;
      r->lastUp = up;
      r->Touch();
    }
    return 0;
  }
  static int ConnectedCallback(void* self, char*, char*, int, int) {
    Impl* r = static_cast<Impl*>(self);
    r->connected = true;
    r->Touch();
    return CURL_PREREQFUNC_OK;
  }

  bool Configure(std::string_view extraHeaders) {
    const HttpSessionOptions& o = *connection->options;
    const HttpEndpoint& e = connection->endpoint;
    for (size_t start = 0; start < extraHeaders.size();) {
      size_t end = extraHeaders.find("\r\n", start);
      if (end == std::string_view::npos) end = extraHeaders.size();
      const std::string line(extraHeaders.substr(start, end - start));
      if (!line.empty()) {
        curl_slist* grown = curl_slist_append(headerList, line.c_str());
        if (!grown) return false;
        headerList = grown;
      }
      start = end + 2;
    }
    bool ok = true;
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(easy, opt, value) == CURLE_OK; };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, o.agent.c_str());
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_UNRESTRICTED_AUTH, 0L);  // the login goes to this host only
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.timeouts.connectMs));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.caFile.empty()) set(CURLOPT_CAINFO, o.caFile.c_str());
    if (!o.proxy.empty()) {
      set(CURLOPT_PROXY, o.proxy.c_str());
      set(CURLOPT_NOPROXY, "");  // everything through it, whatever no_proxy says
    }
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!e.login.empty()) {
      set(CURLOPT_USERNAME, e.login.c_str());
      if (!e.password.empty()) set(CURLOPT_PASSWORD, e.password.c_str());
      // More than one method: libcurl waits for the server's challenge.
      set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
    if (verb == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else if (verb != "GET") {
      set(CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    if (headerList) set(CURLOPT_HTTPHEADER, headerList);
    set(CURLOPT_HEADERFUNCTION, &HeaderCallback);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &WriteCallback);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_PREREQFUNCTION, &ConnectedCallback);
    set(CURLOPT_PREREQDATA, this);
    return ok;
  }
};

HttpRequest::HttpRequest(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const char* verb, const char* path) {
  if (!verb || !*verb) return nullptr;
  auto r = std::make_unique<HttpRequest::Impl>();
  r->connection = impl_.get();
  r->verb = verb;
  r->url = impl_->origin + EscapePath(path);
  r->multi = impl_->TakeMulti();
  if (!r->multi) return nullptr;
  r->easy = curl_easy_init();
  if (!r->easy) return nullptr;
  return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(r)));
}

uint32_t HttpRequest::Send(std::string_view headers) {
  Impl& r = *impl_;
  if (r.sent) return kInternetInternalError;
  r.sent = true;
  if (!r.Configure(headers)) return kInternetInternalError;
  if (curl_multi_add_handle(r.multi, r.easy) != CURLM_OK) return kInternetInternalError;
  r.added = true;
  r.Touch();
  r.Drive([&r] { return r.finalHeaders; });
  if (r.finalHeaders) return 0;
  return r.doneResult ? r.doneResult : kInternetInternalError;
}

uint32_t HttpRequest::Status() const { return impl_->finalHeaders ? impl_->status : 0; }

bool HttpRequest::Header(const char* name, std::string* value) const {
  if (!impl_->finalHeaders || !name) return false;
  for (const auto& h : impl_->headers) {
    if (SameNameNoCase(h.first, name)) {
      *value = h.second;
      return true;
    }
  }
  return false;
}

bool HttpRequest::ContentLength(uint32_t* value) const {
  std::string text;
  if (!Header("Content-Length", &text) || text.empty()) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool HttpRequest::LastModified(SYSTEMTIME* value) const {
  std::string text;
  if (!Header("Last-Modified", &text)) return false;
  const time_t t = curl_getdate(text.c_str(), nullptr);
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
  Impl& r = *impl_;
  *read = 0;
  if (!r.sent || !r.finalHeaders) return kInternetInternalError;
  char* out = static_cast<char*>(buffer);
  uint32_t got = 0;
  while (got < size) {
    if (r.PieceLeft()) {
      const size_t n = std::min<size_t>(size - got, r.piece.size() - r.piecePos);
      std::memcpy(out + got, r.piece.data() + r.piecePos, n);
      r.piecePos += n;
      got += static_cast<uint32_t>(n);
      continue;
    }
    if (r.done) break;
    if (r.paused) {
      // The piece is empty: take the one libcurl held back.
      r.paused = false;
      curl_easy_pause(r.easy, CURLPAUSE_CONT);
      if (r.PieceLeft()) continue;
    }
    r.Drive([&r] { return r.PieceLeft(); });
  }
  *read = got;
  // A failure is reported once the data before it has been read.
  if (got == 0 && r.done) return r.doneResult;
  return 0;
}

}  // namespace ov
