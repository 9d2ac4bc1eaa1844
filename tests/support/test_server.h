// An HTTP/1.1 server on 127.0.0.1 for tests, running in the test's own
// process.  Native builds only; Windows tests under Wine reach the same
// server in a native ottervane-testserver (test_site.h).
//
//   TestServer server;
//   uint16_t port = server.Listen();                 // plain HTTP, a free port
//   server.Put("/a.htm", TestPage("<html></html>"));
//   ... requests to http://127.0.0.1:<port>/a.htm ...
//   EXPECT_EQ(server.Requests()[0].requestLine, "GET /a.htm HTTP/1.1");
//
// What it answers, for the request target (path and query; the absolute
// form a proxy gets is served the same, and logged as sent):
//   1. the handler's answer, when a handler is set and takes the request;
//   2. the resource put for the target (exactly) or for its path;
//   3. a file under the root folder ("/" and folders: their index.html),
//      with Content-Type by extension and Last-Modified from the file;
//   4. otherwise 404.
// Then, in this order: a resource with a login wants "Authorization: Basic"
// with it, else 401 with a Basic challenge; HEAD gets headStatus if set; a
// 200 answer to "Range: bytes=N-" or "bytes=N-M" becomes 206 (416 past the
// end); the fault of the resource happens in its place.  Connections are kept
// alive (HTTP/1.1) until the client closes them or asks to.
//
// Threads: one per listener and one per connection; every method may be
// called from any thread.  Stop (or the destructor) ends every connection
// and every stall.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_resource.h"
#include "tests/support/test_tls.h"

namespace ov::testing {

// A listening TCP socket on 127.0.0.1:port (0: a free port).  Returns the
// socket, -1 on failure; *bound receives the port it got.
int ListenOnLoopback(uint16_t port, int backlog, uint16_t* bound);

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port), plain HTTP or, with `tls`
  // (which must outlive the server), HTTPS.  Returns the port, 0 on failure.
  // A server may listen on several ports; they serve the same content.
  uint16_t Listen(uint16_t port = 0, TestTlsContext* tls = nullptr);

  void SetRoot(std::string folder);
  // Every file served from the root folder waits this long first.
  void SetRootDelay(uint32_t ms);
  void Put(const std::string& target, TestResource resource);
  void Remove(const std::string& target);
  // Takes a request first when it returns true, with the answer filled in.
  using Handler = std::function<bool(const LoggedRequest& request, TestResource* answer)>;
  void SetHandler(Handler handler);
  // Prints every request line to stdout (for the command-line server).
  void SetEcho(bool echo) { echo_ = echo; }

  std::vector<LoggedRequest> Requests();
  void ClearLog();
  // TCP connections accepted so far, over every listener.
  uint32_t ConnectionCount() const { return connections_.load(); }

  void Stop();

 private:
  struct Listener;
  struct Connection;
  void AcceptLoop(Listener* listener);
  void Serve(Connection* c);
  bool Answer(Connection* c, const LoggedRequest& request, bool* keepAlive);
  bool Lookup(const LoggedRequest& request, TestResource* answer);
  bool Pause(uint32_t ms);  // false when the server stops meanwhile
  void ReapFinished();

  std::mutex lock_;
  std::condition_variable stopped_;                            // notified when stopping_ becomes true
  bool stopping_ = false;                                      // guarded by lock_
  std::map<std::string, TestResource> resources_;              // guarded by lock_
  std::string root_;                                           // guarded by lock_
  uint32_t rootDelayMs_ = 0;                                   // guarded by lock_
  Handler handler_;                                            // guarded by lock_
  std::vector<LoggedRequest> log_;                             // guarded by lock_
  std::vector<std::unique_ptr<Listener>> listeners_;           // guarded by lock_
  std::vector<std::unique_ptr<Connection>> connections_list_;  // guarded by lock_
  std::atomic<uint32_t> connections_{0};
  std::atomic<bool> echo_{false};
  int wakeFds_[2] = {-1, -1};  // a pipe whose read end wakes the accept loops at Stop
};

}  // namespace ov::testing
