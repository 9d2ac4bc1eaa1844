/*
 * Runs one accept thread plus one thread per control connection, each with a TestServer on its own
 * stack that it drives from text commands. AcceptLoop registers a client under lock_ and starts
 * Serve, which answers line by line until the connection ends. Stop wakes the blocked threads
 * through socket shutdowns and a pipe, then joins the accept thread before the client threads.
 */
#include "tests/support/test_control.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "tests/support/test_server.h"

namespace ov::testing {

// Serve closes the socket and sets fd to -1; the entry itself stays in clients_ until Stop joins
// its thread.
struct TestControlServer::Client {
  int fd = -1;  // guarded by the control server's lock_
  std::thread thread;
};

namespace {

bool SendText(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a vanished peer into
    // an error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TestControlServer::TestControlServer(const TestCertificates* certs) : certs_(certs) {
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) wakeFds_[0] = wakeFds_[1] = -1;
}

TestControlServer::~TestControlServer() {
  Stop();
  if (wakeFds_[0] >= 0) ::close(wakeFds_[0]);
  if (wakeFds_[1] >= 0) ::close(wakeFds_[1]);
}

uint16_t TestControlServer::Listen(uint16_t port) {
  uint16_t bound = 0;
  const int fd = ListenOnLoopback(port, 16, &bound);
  if (fd < 0) return 0;
  listenFd_ = fd;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return bound;
}

void TestControlServer::Stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
    // Shutdown makes a blocked recv in Serve return, but leaves closing the descriptor to Serve.
    for (auto& c : clients_)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  // The byte is never read, so the pipe stays readable and AcceptLoop sees it however late it
  // polls.
  if (wakeFds_[1] >= 0) {
    const char b = 1;
    (void)!::write(wakeFds_[1], &b, 1);
  }
  // Joined before listenFd_ is closed, because the loop still polls it; afterwards no new client
  // can appear.
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
  // The clients are joined without lock_ held: Serve takes it on its way out, and holding it here
  // would deadlock.
  std::vector<std::unique_ptr<Client>> clients;
  {
    std::lock_guard<std::mutex> g(lock_);
    clients.swap(clients_);
  }
  for (auto& c : clients)
    if (c->thread.joinable()) c->thread.join();
}

void TestControlServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_unique<Client>();
    c->fd = fd;
    Client* raw = c.get();
    // Held from the stopping_ check until the thread is stored, so either Stop finds this client
    // in the list or this loop sees stopping_.
    std::lock_guard<std::mutex> g(lock_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    clients_.push_back(std::move(c));
    raw->thread = std::thread([this, raw] { Serve(raw); });
  }
}

void TestControlServer::Serve(Client* client) {
  const int fd = client->fd;
  TestServer server;
  std::string ports = "PORTS " + std::to_string(server.Listen());
  // The order is part of the protocol: the PORTS line names its HTTPS ports by position alone.
  const TestIdentity identities[] = {TestIdentity::Trusted, TestIdentity::Untrusted, TestIdentity::WrongName,
                                     TestIdentity::Expired};
  for (TestIdentity id : identities) ports += " " + std::to_string(server.Listen(0, certs_->Context(id)));
  bool ok = SendText(fd, ports + "\n");
  // Keeps bytes received beyond the current line, so several commands may arrive in one packet or
  // one command in many.
  std::string in;
  char buf[65536];
  while (ok) {
    size_t end;
    while ((end = in.find('\n')) == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    if (end == std::string::npos) break;
    const std::string line = in.substr(0, end);
    in.erase(0, end + 1);
    std::string reply = "ERR\n";
    // In "PUT 2f61 status=200" the second space is at 8, so the target is the hex from 4 to 7,
    // "/a", and the resource text starts at 9.
    if (line.compare(0, 4, "PUT ") == 0) {
      const size_t sp = line.find(' ', 4);
      std::string target;
      TestResource r;
      if (sp != std::string::npos && HexDecode(line.substr(4, sp - 4), &target) &&
          DecodeResource(line.substr(sp + 1), &r)) {
        server.Put(target, std::move(r));
        reply = "OK\n";
      }
    } else if (line == "LOG") {
      const std::vector<LoggedRequest> log = server.Requests();
      reply = "LOG " + std::to_string(log.size()) + "\n";
      for (const LoggedRequest& r : log) reply += EncodeRequest(r) + "\n";
    } else if (line == "CLEAR") {
      server.ClearLog();
      reply = "OK\n";
    }
    ok = SendText(fd, reply);
  }
  server.Stop();
  // Closing and marking happen under one lock, so Stop cannot shut down a descriptor number that
  // the system has since given to another socket.
  std::lock_guard<std::mutex> g(lock_);
  ::close(client->fd);
  client->fd = -1;
}

}  // namespace ov::testing
