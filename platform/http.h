// The HTTP seam: sessions, connections to one server, and requests.
//
//   std::unique_ptr<HttpSession> session = HttpSession::Open(HttpSessionOptions{});
//   HttpEndpoint server{"example.org", 443, /*secure=*/true};
//   std::unique_ptr<HttpConnection> c = session->Connect(server);
//   std::unique_ptr<HttpRequest> r = c->OpenRequest("GET", "/index.htm");
//   uint32_t err = r->Send("Host: example.org\r\nAccept: */*");
//   if (err == 0 && r->Status() == 200) {
//     char buf[512];
//     uint32_t n;
//     while ((err = r->Read(buf, sizeof buf, &n)) == 0 && n > 0) Use(buf, n);
//   }
//
// Windows implements it with WinINet, Linux with libcurl; both give the same
// results for the same server behaviour.  Redirects are followed within Send
// (at most 10, between http and https too; the 11th fails with 12156) and
// the final answer is what a request reports.  A login is given only in
// answer to an authentication challenge (Basic or Digest) of the endpoint's
// own server, never to a server a redirect leads to.  Certificates are
// always verified.  Answers never come from a cache and no cookies are kept.
// A body that ends before its Content-Length fails with 12030.
//
// Results of Send and Read are 0 for success or one of the WinINet error
// codes below.  On Linux the failures of libcurl are turned into these codes
// by one table (posix/curl_codes.cpp).
//
// Where WinINet cannot tell (seen with Wine's): a chunked body cut short
// ends as if complete; an answer that is not HTTP at all counts as a bare
// HTTP/0.9 answer with status 200 (libcurl: 12152); and Wine does not apply
// the connect time-out (its system's, about two minutes, then 12029).
//
// Threads: a session and a connection may be used by several threads at
// once; a request belongs to the thread that uses it.  A session outlives
// its connections, a connection its requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/time_types.h"

namespace ov {

// The agent name every session announces.
inline constexpr char kHttpAgent[] = "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95/NT)";

// WinINet's error codes, as results of Send and Read.
enum InternetError : uint32_t {
  kInternetOutOfMemory = 8,
  kInternetTimeout = 12002,
  kInternetInternalError = 12004,
  kInternetInvalidUrl = 12005,
  kInternetUnrecognizedScheme = 12006,
  kInternetNameNotResolved = 12007,
  kInternetOperationCancelled = 12017,
  kInternetCannotConnect = 12029,
  kInternetConnectionAborted = 12030,
  kInternetConnectionReset = 12031,
  kInternetCertDateInvalid = 12037,  // expired or not yet valid
  kInternetCertNameInvalid = 12038,  // the certificate names another host
  kInternetInvalidCa = 12045,        // not issued by a trusted authority
  kInternetInvalidServerResponse = 12152,
  kInternetRedirectFailed = 12156,  // too many redirects
  kInternetSecurityChannelError = 12157,
  kInternetDisconnected = 12163,
  kInternetInvalidCertificate = 12169,
  kInternetCertRevoked = 12170,
};

// The slowest transfer that is let go on: one that brings fewer than
// kSlowTransferFloorBytesPerSec bytes a second over kSlowTransferWindowSec
// seconds ends as kInternetTimeout, so a server that trickles its answer
// never holds a run.
inline constexpr uint32_t kSlowTransferFloorBytesPerSec = 10;
inline constexpr uint32_t kSlowTransferWindowSec = 30;

struct HttpTimeouts {
  uint32_t connectMs = 60000;  // no connection within this time: kInternetTimeout
  uint32_t receiveMs = 60000;  // no data for this long: kInternetTimeout
  // Slower than this over slowWindowSec, once connected: kInternetTimeout.
  // 0: no floor.
  uint32_t slowFloorBytesPerSec = kSlowTransferFloorBytesPerSec;
  uint32_t slowWindowSec = kSlowTransferWindowSec;  // at least 1
};

struct HttpSessionOptions {
  std::string agent = kHttpAgent;
  // Empty: the system's proxy settings (Windows: the preconfigured ones;
  // Linux: http_proxy, https_proxy and no_proxy of the environment).
  // Otherwise every request goes through this proxy server ("host:port").
  std::string proxy;
  HttpTimeouts timeouts;
  // Linux: a PEM file of the authorities to trust instead of the system's
  // (tests name their own authority here).  Windows: unused; trust is the
  // system store's.
  std::string caFile;
  // Windows: do not require a revocation check of server certificates
  // (a test authority has no revocation list).  Linux never checks.
  bool ignoreRevocation = false;
};

struct HttpEndpoint {
  std::string host;
  uint16_t port = 0;    // 0: 443 when secure, else 80
  bool secure = false;  // https
  std::string login;    // empty: none
  std::string password;
};

class HttpConnection;
class HttpRequest;

// When a connection's transfers are to end, set from any thread (a stop
// that waited long enough).  Once the moment has come, Send and Read of the
// connection's requests fail with kInternetOperationCancelled: at once when
// called, and while they wait within a quarter of a second (Linux) or at
// the next data or the receive time-out (Windows).  What a transfer wrote
// so far stays where it was written.
class HttpDeadline {
 public:
  // From `fromNowMs` on (0: now); an earlier moment set already stays.
  void EndIn(uint32_t fromNowMs);
  void Clear() { set_.store(false); }
  bool Passed() const;

 private:
  std::atomic<bool> set_{false};
  std::atomic<uint32_t> atTick_{0};  // SystemClock().TickCount() when set_
};

class HttpSession {
 public:
  // Null when the HTTP stack cannot be started.
  static std::unique_ptr<HttpSession> Open(const HttpSessionOptions& options);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // A session of its own that sends everything through `proxyServer`, with
  // this session's agent, time-outs and trust.  Null on failure.
  std::unique_ptr<HttpSession> OpenWithProxy(const char* proxyServer) const;

  // A connection to one server.  Nothing is sent yet, so an unknown host is
  // only found out by the first request.  Null on failure.
  std::unique_ptr<HttpConnection> Connect(const HttpEndpoint& endpoint);

  const HttpSessionOptions& options() const;

  struct Impl;

 private:
  explicit HttpSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class HttpConnection {
 public:
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // A request with `verb` ("HEAD", "GET") for `path` (path and query, sent
  // as RequestTarget gives it).  Null when it cannot be made.
  std::unique_ptr<HttpRequest> OpenRequest(const char* verb, const char* path);

  const HttpEndpoint& endpoint() const;

  // Every request opened on the connection from now on ends when
  // `deadline` has passed (null: never).  The deadline outlives them.
  void SetDeadline(const HttpDeadline* deadline);

  struct Impl;

 private:
  friend class HttpSession;
  explicit HttpConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class HttpRequest {
 public:
  ~HttpRequest();  // closes the request; an unread body is dropped
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Sends the request with the extra header lines `headers` (separated by
  // CR LF; may be empty) and waits for the headers of the final answer.
  // A line given here replaces the stack's own line of that name.
  [[nodiscard]] uint32_t Send(std::string_view headers);

  // Writes the request at once where the stack can (Linux, over a kept
  // connection), so the server answers while the caller does other work;
  // the Send that follows with the same lines then only waits for the
  // answer.  Where the stack cannot (Windows, a new connection), or when
  // Send is given other lines, Send works as without it.  A request
  // dropped after this without Send takes its connection with it.
  void SendAhead(std::string_view headers);

  // The final answer's status code; 0 before a successful Send.
  uint32_t Status() const;
  // Content-Length as a number (ParseContentLength); false when absent or
  // not a number.
  bool ContentLength(uint64_t* value) const;
  // Last-Modified as a UTC calendar time; false when absent or not a date.
  bool LastModified(SYSTEMTIME* value) const;
  // Content-Type into `buffer`, NUL-terminated; false (buffer untouched)
  // when absent or when it needs more than `capacity` bytes with its NUL.
  bool ContentType(char* buffer, uint32_t capacity) const;
  // Any header of the final answer by name (first occurrence).
  bool Header(const char* name, std::string* value) const;
  // The absolute URL the final answer came from: the request's own URL
  // ("scheme://host:port/path") or, after redirects, the last one's target.
  // Empty before a successful Send.
  std::string FinalUrl() const;

  // Reads up to `size` bytes of the body; *read is 0 at its end.  Data that
  // arrived before a failure is read first, then the failure is returned.
  [[nodiscard]] uint32_t Read(void* buffer, uint32_t size, uint32_t* read);

  struct Impl;

 private:
  friend class HttpConnection;
  explicit HttpRequest(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The request target as both stacks send it: with a leading "/", and with
// the bytes that may not stand in one (controls, space, "#", 0x7F and up)
// %-escaped.  Dot segments are then removed by the stack.
std::string RequestTarget(const char* path);

// Compression.  A GET asks for the encodings the stack decodes (libcurl:
// all it was built with; WinINet: gzip and deflate), and every stack
// decodes what comes encoded, asked for or not, so a body is read as a
// browser shows it.  A HEAD, and a GET with a Range line, ask for the body
// as it is ("identity"): a range counts bytes of the file itself, and a
// probe's Content-Length is the file's.  An encoded answer has no length
// that the body read has (ContentLength is false), and an encoded 206 is
// no range of the file: Send fails with 12152.
//
// Whether a Content-Encoding value says the body is encoded: anything but
// empty or "identity".
bool IsEncodedBody(std::string_view contentEncoding);
// The Accept-Encoding line the stack adds to `headers` for a request with
// `verb`, given the encodings it decodes ("gzip, deflate"; empty when the
// stack writes that line itself); empty when no line is to be added.
std::string AcceptEncodingLine(std::string_view verb, std::string_view headers, std::string_view decoded);

// A Content-Length value as both stacks read it: decimal digits only, any
// length up to 2^64 - 1 (a file may pass 4 GiB).  False when empty, not a
// number or too large.
bool ParseContentLength(std::string_view text, uint64_t* value);

// Text of an error code for logs ("time-out", "connection reset", ...).
const char* InternetErrorText(uint32_t code);

}  // namespace ov
