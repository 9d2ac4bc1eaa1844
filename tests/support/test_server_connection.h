// One connection of the test server: its socket, its TLS state and the
// thread that serves it.  Private to test_server*.cpp.
#pragma once

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/test_server.h"

namespace ov::testing {

struct TestServer::Connection {
  int fd = -1;  // guarded by the server's lock_; -1 once closed
  SSL* ssl = nullptr;
  uint32_t id = 0;
  uint16_t port = 0;
  bool reset = false;  // close with a reset instead of an orderly end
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

}  // namespace ov::testing
