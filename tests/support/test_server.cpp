#include "tests/support/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "common/text_helpers.h"
#include "tests/support/http_text.h"

namespace ov::testing {

struct TestServer::Listener {
  int fd = -1;
  uint16_t port = 0;
  TestTlsContext* tls = nullptr;
  std::thread thread;
};

struct TestServer::Connection {
  int fd = -1;             // guarded by the server's lock_; -1 once closed
  SSL* ssl = nullptr;
  uint32_t id = 0;
  uint16_t port = 0;
  bool reset = false;      // close with a reset instead of an orderly end
  std::thread thread;
  std::atomic<bool> finished{false};

  bool SendAll(const char* data, size_t size) {
    while (size > 0) {
      long n;
      if (ssl) {
        n = SSL_write(ssl, data, static_cast<int>(size));
      } else {
        n = ::send(fd, data, size, MSG_NOSIGNAL);
      }
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool SendAll(const std::string& s) { return SendAll(s.data(), s.size()); }
  long RecvSome(char* buf, size_t size) {
    if (ssl) return SSL_read(ssl, buf, static_cast<int>(size));
    return ::recv(fd, buf, size, 0);
  }
};

namespace {

void IgnoreSigpipeOnce() {
  // TLS writes to a client that has gone would otherwise end the process.
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

std::string Reason(uint32_t status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

std::string TypeByExtension(const std::string& path) {
  const std::string ext = FoldedCopy(ExtensionOf(path));
  if (ext == "htm" || ext == "html") return "text/html";
  if (ext == "css") return "text/css";
  if (ext == "js") return "application/javascript";
  if (ext == "txt") return "text/plain";
  if (ext == "gif") return "image/gif";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "zip") return "application/zip";
  return "application/octet-stream";
}

// The path of a target in origin form: the absolute form a proxy gets loses
// its scheme and host, and the query goes.
std::string PathOf(const std::string& target, bool withQuery) {
  std::string t = target;
  const size_t scheme = t.find("://");
  if (scheme != std::string::npos && t[0] != '/') {
    const size_t slash = t.find('/', scheme + 3);
    t = slash == std::string::npos ? "/" : t.substr(slash);
  }
  if (!withQuery) {
    const size_t q = t.find('?');
    if (q != std::string::npos) t.resize(q);
  }
  return t;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      std::string byte;
      if (HexDecode(s.substr(i + 1, 2), &byte)) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool ReadFileText(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  *out = std::move(text);
  return ok;
}

std::string HeaderValue(const LoggedRequest& r, std::string_view name) {
  const std::vector<std::string> lines = r.Lines(name);
  if (lines.empty()) return "";
  std::string_view v = lines[0];
  v.remove_prefix(v.find(':') + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return std::string(v);
}

// "bytes=N-" or "bytes=N-M"; false for anything else.
bool ParseRange(const std::string& value, uint64_t* first, uint64_t* last, bool* open) {
  if (value.compare(0, 6, "bytes=") != 0) return false;
  size_t i = 6;
  auto number = [&](uint64_t* out) {
    const size_t start = i;
    *out = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') *out = *out * 10 + (value[i++] - '0');
    return i > start;
  };
  if (!number(first) || i >= value.size() || value[i] != '-') return false;
  ++i;
  *open = i == value.size();
  if (*open) return true;
  return number(last) && i == value.size() && *last >= *first;
}

}  // namespace

TestServer::TestServer() {
  IgnoreSigpipeOnce();
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) wakeFds_[0] = wakeFds_[1] = -1;
}

TestServer::~TestServer() {
  Stop();
  if (wakeFds_[0] >= 0) ::close(wakeFds_[0]);
  if (wakeFds_[1] >= 0) ::close(wakeFds_[1]);
}

uint16_t TestServer::Listen(uint16_t port, TestTlsContext* tls) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return 0;
  }
  auto l = std::make_unique<Listener>();
  l->fd = fd;
  l->port = ntohs(addr.sin_port);
  l->tls = tls;
  Listener* raw = l.get();
  std::lock_guard<std::mutex> g(lock_);
  if (stopping_) {
    ::close(fd);
    return 0;
  }
  listeners_.push_back(std::move(l));
  raw->thread = std::thread([this, raw] { AcceptLoop(raw); });
  return raw->port;
}

void TestServer::SetRoot(std::string folder) {
  std::lock_guard<std::mutex> g(lock_);
  root_ = std::move(folder);
}

void TestServer::Put(const std::string& target, TestResource resource) {
  std::lock_guard<std::mutex> g(lock_);
  resources_[target] = std::move(resource);
}

void TestServer::Remove(const std::string& target) {
  std::lock_guard<std::mutex> g(lock_);
  resources_.erase(target);
}

void TestServer::SetHandler(Handler handler) {
  std::lock_guard<std::mutex> g(lock_);
  handler_ = std::move(handler);
}

std::vector<LoggedRequest> TestServer::Requests() {
  std::lock_guard<std::mutex> g(lock_);
  return log_;
}

void TestServer::ClearLog() {
  std::lock_guard<std::mutex> g(lock_);
  log_.clear();
}

void TestServer::Stop() {
  std::vector<std::unique_ptr<Listener>> listeners;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (stopping_ && listeners_.empty() && connections_list_.empty()) return;
    stopping_ = true;
    listeners.swap(listeners_);
  }
  stopped_.notify_all();
  if (wakeFds_[1] >= 0) {
    const char b = 1;
    (void)!::write(wakeFds_[1], &b, 1);
  }
  for (auto& l : listeners) {
    if (l->thread.joinable()) l->thread.join();
    ::close(l->fd);
  }
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& c : connections_list_)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    connections.swap(connections_list_);
  }
  for (auto& c : connections)
    if (c->thread.joinable()) c->thread.join();
}

void TestServer::ReapFinished() {
  std::vector<std::unique_ptr<Connection>> done;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = connections_list_.begin(); it != connections_list_.end();) {
      if ((*it)->finished.load()) {
        done.push_back(std::move(*it));
        it = connections_list_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : done) c->thread.join();
}

void TestServer::AcceptLoop(Listener* l) {
  for (;;) {
    pollfd fds[2] = {{l->fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(l->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Heads and bodies go out in separate writes; without this each answer
    // would wait for the client's delayed acknowledgement.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ReapFinished();
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->id = ++connections_;
    c->port = l->port;
    if (l->tls) {
      c->ssl = SSL_new(l->tls->get());
      if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
        if (c->ssl) SSL_free(c->ssl);
        ::close(fd);
        continue;
      }
    }
    Connection* raw = c.get();
    std::lock_guard<std::mutex> g(lock_);
    if (stopping_) {
      if (raw->ssl) SSL_free(raw->ssl);
      ::close(fd);
      return;
    }
    connections_list_.push_back(std::move(c));
    raw->thread = std::thread([this, raw] { Serve(raw); });
  }
}

bool TestServer::Pause(uint32_t ms) {
  std::unique_lock<std::mutex> g(lock_);
  if (ms == 0xFFFFFFFFu) {
    stopped_.wait(g, [this] { return stopping_; });
  } else {
    stopped_.wait_for(g, std::chrono::milliseconds(ms), [this] { return stopping_; });
  }
  return !stopping_;
}

void TestServer::Serve(Connection* c) {
  bool ok = !c->ssl || SSL_accept(c->ssl) == 1;
  std::string in;
  char buf[8192];
  while (ok) {
    // The request head.
    size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
      if (in.size() > 65536) break;
      const long n = c->RecvSome(buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    if (end == std::string::npos) break;
    LoggedRequest req;
    req.connection = c->id;
    req.port = c->port;
    if (!ParseRequestHead(std::string_view(in).substr(0, end), &req)) break;
    in.erase(0, end + 4);
    // A body sent with the request is read and dropped.
    const std::string lengthText = HeaderValue(req, "Content-Length");
    const size_t bodySize = lengthText.empty() ? 0 : std::strtoul(lengthText.c_str(), nullptr, 10);
    while (in.size() < bodySize) {
      const long n = c->RecvSome(buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    if (in.size() < bodySize) break;
    in.erase(0, bodySize);
    {
      std::lock_guard<std::mutex> g(lock_);
      log_.push_back(req);
    }
    if (echo_) std::printf("%u %s\n", c->port, req.requestLine.c_str());
    bool keepAlive = true;
    if (!Answer(c, req, &keepAlive) || !keepAlive) break;
  }
  if (c->reset) {
    const linger hard{1, 0};
    setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  } else if (c->ssl && ok) {
    SSL_shutdown(c->ssl);
  }
  if (c->ssl) SSL_free(c->ssl);
  {
    std::lock_guard<std::mutex> g(lock_);
    ::close(c->fd);
    c->fd = -1;
  }
  c->finished = true;
}

bool TestServer::Lookup(const LoggedRequest& request, TestResource* answer) {
  Handler handler;
  {
    std::lock_guard<std::mutex> g(lock_);
    handler = handler_;
  }
  if (handler && handler(request, answer)) return true;
  std::string root;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (const std::string& key : {PathOf(request.target, true), PathOf(request.target, false)}) {
      auto it = resources_.find(key);
      if (it != resources_.end()) {
        *answer = it->second;
        return true;
      }
    }
    root = root_;
  }
  if (root.empty()) return false;
  const std::string path = PercentDecoded(PathOf(request.target, false));
  if (path.find("..") != std::string::npos) return false;
  std::string file = root + path;
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    file += file.back() == '/' ? "index.html" : "/index.html";
    if (::stat(file.c_str(), &st) != 0) return false;
  }
  if (!S_ISREG(st.st_mode) || !ReadFileText(file, &answer->body)) return false;
  answer->contentType = TypeByExtension(file);
  answer->lastModified = st.st_mtime;
  return true;
}

bool TestServer::Answer(Connection* c, const LoggedRequest& req, bool* keepAlive) {
  TestResource r;
  if (!Lookup(req, &r)) r = TestStatus(404);
  if (r.delayMs && !Pause(r.delayMs)) return false;
  switch (r.fault) {
    case TestFault::StallBeforeAnswer:
      Pause(0xFFFFFFFFu);
      return false;
    case TestFault::CloseWithoutAnswer:
      return false;
    case TestFault::Garbage:
      c->SendAll("this is no answer\r\nat all\r\n\r\n");
      return false;
    default:
      break;
  }
  const bool head = req.method == "HEAD";
  std::vector<std::string> lines;
  if (!r.login.empty() && HeaderValue(req, "Authorization") != "Basic " + Base64(r.login + ":" + r.password)) {
    r = TestStatus(401);
    lines.push_back("WWW-Authenticate: Basic realm=\"ottervane-test\"");
  }
  if (head && r.headStatus) r.status = r.headStatus;
  std::string body = std::move(r.body);
  uint64_t first = 0, last = 0;
  bool open = false;
  if (r.status == 200 && r.ranges && ParseRange(HeaderValue(req, "Range"), &first, &last, &open)) {
    const uint64_t size = body.size();
    if (first >= size) {
      r.status = 416;
      lines.push_back("Content-Range: bytes */" + std::to_string(size));
      body.clear();
    } else {
      if (open || last >= size) last = size - 1;
      r.status = 206;
      lines.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(size));
      body = body.substr(first, last - first + 1);
    }
  }
  const std::string connection = FoldedCopy(HeaderValue(req, "Connection"));
  if (r.closeAfter || connection == "close" ||
      (req.requestLine.size() >= 8 && req.requestLine.compare(req.requestLine.size() - 8, 8, "HTTP/1.0") == 0 &&
       connection != "keep-alive"))
    *keepAlive = false;

  const bool noBody = head || r.status == 204 || r.status == 304 || (r.status >= 100 && r.status < 200);
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  if (!r.contentType.empty()) out += "Content-Type: " + r.contentType + "\r\n";
  if (r.lastModified) out += "Last-Modified: " + HttpDate(r.lastModified) + "\r\n";
  if (r.chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else if (r.status != 204 && r.status != 304) {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  for (const std::string& l : r.extraHeaders) out += l + "\r\n";
  if (!*keepAlive) out += "Connection: close\r\n";
  out += "\r\n";
  if (!c->SendAll(out)) return false;
  if (r.fault == TestFault::StallAfterHeaders) {
    Pause(0xFFFFFFFFu);
    return false;
  }
  if (noBody) return true;

  const bool bodyFault = r.fault == TestFault::StallInBody || r.fault == TestFault::ResetInBody ||
                         r.fault == TestFault::CloseInBody;
  const size_t limit = bodyFault ? std::min<size_t>(r.faultAfter, body.size()) : body.size();
  // Chunks of 700 bytes, so that chunk ends and 512-byte reads do not meet.
  constexpr size_t kChunk = 700;
  for (size_t at = 0; at < limit; at += kChunk) {
    const size_t n = std::min(kChunk, limit - at);
    if (r.chunked) {
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!c->SendAll(size) || !c->SendAll(body.data() + at, n) || !c->SendAll("\r\n", 2)) return false;
    } else if (!c->SendAll(body.data() + at, n)) {
      return false;
    }
  }
  if (bodyFault) {
    if (r.fault == TestFault::StallInBody) Pause(0xFFFFFFFFu);
    if (r.fault == TestFault::ResetInBody) c->reset = true;
    return false;
  }
  if (r.chunked && !c->SendAll("0\r\n\r\n", 5)) return false;
  return true;
}

}  // namespace ov::testing
