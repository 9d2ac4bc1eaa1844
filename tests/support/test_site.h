// A loopback test server as tests on every platform see it: content to put,
// a log of what it received, and its ports.
//
//   std::string why;
//   std::unique_ptr<TestSite> site = TestSite::Open(TestSite::kWithTls, &why);
//   if (!site && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
//   ASSERT_TRUE(site) << why;
//   site->Put("/a.htm", TestPage("hello"));
//   HttpSessionOptions options = site->SessionOptions();   // trusts the test CA
//   ... connect to site->Host(TestPort::Https), site->Port(TestPort::Https) ...
//   std::vector<LoggedRequest> seen = site->Requests();
//
// Natively the server runs in the test's own process (test_server.h).  In
// the Windows build, tests run under Wine and reach a native
// ottervane-testserver that CTest starts for them: each site is a fresh
// server in it with listeners of its own, driven over a control connection.
// Every listener is on 127.0.0.1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/http.h"
#include "tests/support/test_resource.h"

namespace ov::testing {

enum class TestPort {
  Http,            // plain HTTP
  Https,           // certificate from the test authority, for localhost
  HttpsUntrusted,  // certificate from an authority nobody trusts
  HttpsWrongName,  // test authority, but for another host name
  HttpsExpired,    // test authority, expired yesterday
};
constexpr int kTestPortCount = 5;

// The message a test skips with when there is no server to reach.
inline constexpr char kNoTestServer[] = "the loopback test server is not running";

// A port on 127.0.0.1 that nothing listened on a moment ago.
uint16_t UnusedLoopbackPort();

// A port on 127.0.0.1 whose listener never accepts and whose queue is full,
// so that a connection to it is never made (for connect time-outs).
class UnansweredPort {
 public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  uint16_t port_ = 0;
  intptr_t listener_ = -1, filler_ = -1;  // sockets
};

class TestSite {
 public:
  enum Flags { kPlain = 0, kWithTls = 1 };

  // A new server with empty content and log.  Without kWithTls only the
  // plain port exists natively (certificates take a moment to make).
  static std::unique_ptr<TestSite> Open(int flags, std::string* whyNot);
  // True where tests may be skipped for want of a server: under Wine when
  // CTest has not started ottervane-testserver (the native build is missing).
  static bool MayBeAbsent();

  virtual ~TestSite() = default;
  virtual void Put(const std::string& target, const TestResource& resource) = 0;
  virtual std::vector<LoggedRequest> Requests() = 0;
  virtual void ClearLog() = 0;

  // 0 for a port the site does not have.
  uint16_t Port(TestPort which) const { return ports_[static_cast<int>(which)]; }
  // The host name to use: "127.0.0.1" for plain HTTP, "localhost" (the name
  // in the certificates) for HTTPS.
  static std::string Host(TestPort which);
  // Session options that trust the test authority and nothing else
  // (natively), with `receiveMs` as no-data time-out.
  HttpSessionOptions SessionOptions(uint32_t receiveMs = 60000) const;
  HttpEndpoint Endpoint(TestPort which) const;
  // "http://127.0.0.1:<port>" or "https://localhost:<port>".
  std::string Origin(TestPort which) const;

 protected:
  uint16_t ports_[kTestPortCount] = {};
  std::string caFile_;  // natively: the PEM file of the test authority
};

}  // namespace ov::testing
