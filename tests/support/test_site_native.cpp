// Natively a site is an in-process TestServer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/test_server.h"
#include "tests/support/test_site.h"
#include "tests/support/test_tls.h"

namespace ov::testing {
namespace {

class LocalSite final : public TestSite {
 public:
  ~LocalSite() override {
    // Ends the server's threads before the certificate files go. The contexts are still alive
    // here, since members are destroyed only after this body.
    server_.Stop();
    // Set only once Start has made the folder, so a plain site removes nothing. rmdir needs an
    // empty folder: any further file written there must be unlinked here as well.
    if (!folder_.empty()) {
      unlink(certs_.CaFile().c_str());
      unlink(certs_.CaDerFile().c_str());
      rmdir(folder_.c_str());
    }
  }

  // On false the site may be half built; Open then drops it, and the destructor undoes what was
  // done.
  bool Start(int flags, std::string* whyNot) {
    ports_[static_cast<int>(TestPort::Http)] = server_.Listen();
    if (!Port(TestPort::Http)) {
      *whyNot = "cannot listen on 127.0.0.1";
      return false;
    }
    if (!(flags & kWithTls)) return true;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ottervane-ca-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) {
      *whyNot = "cannot make a folder for the test certificates";
      return false;
    }
    // Kept before the certificates are made, so the destructor also removes the folder when Make
    // fails.
    folder_ = pattern;
    if (!certs_.Make(folder_)) {
      *whyNot = "cannot make the test certificates";
      return false;
    }
    caFile_ = certs_.CaFile();
    // Must follow the order of TestPort after Http, because entry i goes to ports_[i + 1]:
    // WrongName at i = 2 lands in slot 3, HttpsWrongName.
    const TestIdentity identities[] = {TestIdentity::Trusted, TestIdentity::Untrusted,
                                       TestIdentity::WrongName, TestIdentity::Expired};
    for (int i = 0; i < 4; ++i) {
      ports_[i + 1] = server_.Listen(0, certs_.Context(identities[i]));
      if (!ports_[i + 1]) {
        *whyNot = "cannot listen on 127.0.0.1 for HTTPS";
        return false;
      }
    }
    return true;
  }

  void Put(const std::string& target, const TestResource& resource) override {
    server_.Put(target, resource);
  }
  std::vector<LoggedRequest> Requests() override { return server_.Requests(); }
  void ClearLog() override { server_.ClearLog(); }

 private:
  TestCertificates certs_;  // outlives server_: its contexts serve the listeners
  TestServer server_;
  std::string folder_;
};

}  // namespace

std::unique_ptr<TestSite> TestSite::Open(int flags, std::string* whyNot) {
  auto site = std::make_unique<LocalSite>();
  if (!site->Start(flags, whyNot)) return nullptr;
  return site;
}

// The server is in this very process, so failing to open a site is a test failure and no reason to
// skip.
bool TestSite::MayBeAbsent() {
  return false;
}

// Binds to port 0 so that the kernel picks a free port, then closes the socket without ever
// listening. Nothing reserves the port afterwards, so another program may take it. Returns 0 on
// failure.
uint16_t UnusedLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (s >= 0) close(s);
  return port;
}

}  // namespace ov::testing

namespace ov::testing {

UnansweredPort::UnansweredPort() {
  // A backlog of 0 holds one connection; the filler takes it.
  const int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (l < 0 || bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(l, 0) != 0 ||
      getsockname(l, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (l >= 0) close(l);
    return;
  }
  listener_ = l;
  const int f = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes this connection by itself and queues it. As nobody accepts it, it keeps
  // its place for as long as filler_ is open.
  if (f >= 0 && connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    filler_ = f;
    // Set only when the filler is in place, so port() returning 0 means the set-up failed.
    port_ = ntohs(addr.sin_port);
  } else if (f >= 0) {
    close(f);
  }
}

UnansweredPort::~UnansweredPort() {
  if (filler_ >= 0) close(static_cast<int>(filler_));
  if (listener_ >= 0) close(static_cast<int>(listener_));
}

}  // namespace ov::testing
