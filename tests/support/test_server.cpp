/*
 * Runs the listener and connection threads of an in-process HTTP server. Listen opens a socket and
 * starts an AcceptLoop thread on it; an accepted client becomes a Connection whose own thread runs
 * Serve, which reads requests one after another, logs them and passes them to Answer until one
 * side ends the connection. The threads share their lists, content and log under lock_, and
 * stopping_, read under that lock, decides whether a new thread may still start. Stop has a fixed
 * order: accept threads end first, so that no connection can be added while the existing ones are
 * shut down and joined.
 */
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
#include "tests/support/test_server_connection.h"

namespace ov::testing {

struct TestServer::Listener {
  int fd = -1;
  uint16_t port = 0;
  TestTlsContext* tls = nullptr;
  std::thread thread;
};

namespace {

void IgnoreSigpipeOnce() {
  // TLS writes to a client that has gone would otherwise end the process.
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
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

int ListenOnLoopback(uint16_t port, int backlog, uint16_t* bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  // Lets a fixed port be bound again at once while old connections on it are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // With port 0 the kernel picks the port at bind, so the address is read back to learn which one.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(addr.sin_port);
  return fd;
}

uint16_t TestServer::Listen(uint16_t port, TestTlsContext* tls) {
  uint16_t bound = 0;
  const int fd = ListenOnLoopback(port, 64, &bound);
  if (fd < 0) return 0;
  auto l = std::make_unique<Listener>();
  l->fd = fd;
  l->port = bound;
  l->tls = tls;
  // The Listener stays where it is when the unique_ptr moves or the vector grows, so the thread
  // can keep this pointer.
  Listener* raw = l.get();
  std::lock_guard<std::mutex> g(lock_);
  // Stop sets stopping_ under the same lock, so a listener is either in the list that Stop takes
  // over or is refused here.
  if (stopping_) {
    ::close(fd);
    return 0;
  }
  listeners_.push_back(std::move(l));
  // Started with lock_ still held, so Stop cannot take the listener out before its thread can be
  // joined.
  raw->thread = std::thread([this, raw] { AcceptLoop(raw); });
  return raw->port;
}

void TestServer::SetRoot(std::string folder) {
  std::lock_guard<std::mutex> g(lock_);
  root_ = std::move(folder);
}

void TestServer::SetRootDelay(uint32_t ms) {
  std::lock_guard<std::mutex> g(lock_);
  rootDelayMs_ = ms;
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
  // The lists are swapped out under lock_ and joined without it: the threads take lock_ themselves
  // before they end, and joining with it held would deadlock.
  std::vector<std::unique_ptr<Listener>> listeners;
  {
    std::lock_guard<std::mutex> g(lock_);
    // A repeated call finds nothing left to do, as when the destructor runs after an explicit
    // Stop.
    if (stopping_ && listeners_.empty() && connections_list_.empty()) return;
    stopping_ = true;
    listeners.swap(listeners_);
  }
  stopped_.notify_all();
  // Nobody reads the byte, so the pipe stays readable and this one write wakes the accept loops of
  // all listeners.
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
    // Shutdown makes a blocked read in Serve return. Serve closes the socket and sets fd to -1
    // under this lock, so a descriptor number already reused elsewhere is not hit.
    std::lock_guard<std::mutex> g(lock_);
    for (auto& c : connections_list_)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    connections.swap(connections_list_);
  }
  for (auto& c : connections)
    if (c->thread.joinable()) c->thread.join();
}

// Joins connection threads that have ended, so that a long run does not pile them up. It runs at
// each accept, hence finished connections may stay in the list until the next client arrives.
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
    // Looked at before the listening socket, so a waiting client cannot delay Stop.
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
    // Ids start at 1 and run across all listeners; a connection dropped below for want of TLS
    // state still counts.
    c->id = ++connections_;
    c->port = l->port;
    if (l->tls) {
      c->ssl = SSL_new(l->tls->get());
      // Only prepares TLS. The handshake is left to Serve, so a slow client does not hold up other
      // accepts.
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

// Waits ms milliseconds, or without limit for 0xFFFFFFFF, and wakes early once stopping_ is set.
// The predicate also covers a server that was stopping before the wait began.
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
    // Whatever arrives past the blank line stays in `in`: first the body, then perhaps the start
    // of the next request.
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
      // Logged before the answer goes out, so a test that has its answer also finds the request in
      // the log.
      std::lock_guard<std::mutex> g(lock_);
      log_.push_back(req);
    }
    if (echo_) std::printf("%u %s\n", c->port, req.requestLine.c_str());
    bool keepAlive = true;
    if (!Answer(c, req, &keepAlive) || !keepAlive) break;
  }
  if (c->reset) {
    // Linger on with zero seconds makes close send a reset and discard unsent data. No TLS close
    // message is sent in this case.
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
  // Must come last: after this ReapFinished may join the thread and destroy the Connection.
  c->finished = true;
}

}  // namespace ov::testing
