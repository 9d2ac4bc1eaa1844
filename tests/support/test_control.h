// The control side of ottervane-testserver: every connection to its control
// port gets a fresh TestServer with a plain and four HTTPS listeners, which
// lives until that connection closes.  Windows tests under Wine use it
// through TestSite (test_site_remote.cpp).  Native builds only.
//
// The protocol is lines of text, each ended by "\n":
//   server, at once:  PORTS <http> <https> <untrusted> <wrong-name> <expired>
//   PUT <hex target> <EncodeResource text>   ->  OK
//   LOG                                      ->  LOG <n>, then n lines of EncodeRequest text
//   CLEAR                                    ->  OK
//   anything else                            ->  ERR
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/test_tls.h"

namespace ov::testing {

class TestControlServer {
 public:
  // `certs` must outlive the control server.
  explicit TestControlServer(const TestCertificates* certs);
  ~TestControlServer();

  // Listens on 127.0.0.1:port (0: a free port); returns the port or 0.
  uint16_t Listen(uint16_t port = 0);
  void Stop();

 private:
  struct Client;
  void AcceptLoop();
  void Serve(Client* client);

  const TestCertificates* const certs_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread acceptThread_;
  std::mutex lock_;
  bool stopping_ = false;                         // guarded by lock_
  std::vector<std::unique_ptr<Client>> clients_;  // guarded by lock_
};

}  // namespace ov::testing
