// Under Wine a site lives in the native ottervane-testserver that CTest
// started (the ov_testserver fixture).  The environment variable
// OV_TESTSERVER_INFO names its info file; "control <port>" there is where
// sites are made (the protocol is in test_control.h).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/support/test_site.h"

namespace ov::testing {
namespace {

// Socket calls fail until WSAStartup has run, so each entry point below that opens a socket calls
// this first.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
  });
}

std::string InfoFile() {
  // An unset variable and an empty one are treated alike, as no server.
  const char* path = std::getenv("OV_TESTSERVER_INFO");
  return path ? path : "";
}

// The control port from the info file; 0 when there is none.
uint16_t ControlPort() {
  const std::string file = InfoFile();
  if (file.empty()) return 0;
  std::ifstream in(file);
  std::string key;
  unsigned port = 0;
  // Takes the first word of each line as the key and skips the rest of other lines. If "control"
  // is not followed by a number, the stream fails, the loop ends and the result is 0.
  while (in >> key) {
    if (key == "control" && in >> port) return static_cast<uint16_t>(port);
    std::string rest;
    std::getline(in, rest);
  }
  return 0;
}

// Drives a site over one control connection with commands of one line each. Start reads the
// greeting with the ports; after that the methods send a command through Call and read the reply,
// which for LOG has further lines after it.
class RemoteSite final : public TestSite {
 public:
  ~RemoteSite() override {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }

  bool Start(uint16_t controlPort, std::string* whyNot) {
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(controlPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ == INVALID_SOCKET || connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      *whyNot = "cannot reach ottervane-testserver on its control port " + std::to_string(controlPort);
      return false;
    }
    std::string line;
    // The server speaks first: the PORTS line comes on connecting, before any command is sent.
    if (!ReadLine(&line) || line.compare(0, 6, "PORTS ") != 0) {
      *whyNot = "ottervane-testserver did not answer";
      return false;
    }
    std::istringstream ports(line.substr(6));
    for (int i = 0; i < kTestPortCount; ++i) {
      // Stays 0 when the line has fewer numbers than TestPort has values, which marks that port as
      // one the site does not have.
      unsigned p = 0;
      ports >> p;
      ports_[i] = static_cast<uint16_t>(p);
    }
    return Port(TestPort::Http) != 0;
  }

  void Put(const std::string& target, const TestResource& resource) override {
    std::string reply;
    // The target is hex-encoded so that spaces or line ends in it cannot split the command. Put
    // has no result to return, so a failure only shows on stderr.
    if (!Call("PUT " + HexEncode(target) + " " + EncodeResource(resource), &reply) || reply != "OK")
      std::fprintf(stderr, "test server: PUT %s failed\n", target.c_str());
  }

  std::vector<LoggedRequest> Requests() override {
    std::vector<LoggedRequest> out;
    std::string reply;
    // The reply "LOG 2" is followed by two lines, one request each. A failed command gives an
    // empty list, and a line that cannot be read or decoded ends the list early.
    if (!Call("LOG", &reply) || reply.compare(0, 4, "LOG ") != 0) return out;
    const int count = std::atoi(reply.c_str() + 4);
    for (int i = 0; i < count; ++i) {
      std::string line;
      LoggedRequest r;
      if (!ReadLine(&line) || !DecodeRequest(line, &r)) break;
      out.push_back(std::move(r));
    }
    return out;
  }

  void ClearLog() override {
    std::string reply;
    Call("CLEAR", &reply);
  }

 private:
  // Sends one command and reads the first line of its answer. False means the connection failed;
  // an error reply from the server still returns true, so callers must look at the text.
  bool Call(const std::string& command, std::string* reply) {
    std::lock_guard<std::mutex> g(lock_);
    const std::string line = command + "\n";
    size_t at = 0;
    while (at < line.size()) {
      // send may take only part of the line, so the rest goes out in further rounds.
      const int n = send(socket_, line.data() + at, static_cast<int>(line.size() - at), 0);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return ReadLine(reply);
  }

  bool ReadLine(std::string* line) {
    size_t end;
    // One recv may bring several lines or part of one. Of "LOG 1\nabc\n" the first call returns
    // "LOG 1" and leaves "abc\n" in in_ for the next, which then needs no recv.
    while ((end = in_.find('\n')) == std::string::npos) {
      char buf[65536];
      const int n = recv(socket_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in_.append(buf, static_cast<size_t>(n));
    }
    *line = in_.substr(0, end);
    in_.erase(0, end + 1);
    return true;
  }

  SOCKET socket_ = INVALID_SOCKET;
  std::mutex lock_;  // one command and its answer at a time
  std::string in_;   // received and not yet read
};

}  // namespace

// The flags are ignored: the site has whichever ports the server's PORTS line names.
std::unique_ptr<TestSite> TestSite::Open(int, std::string* whyNot) {
  StartWinsock();
  const uint16_t port = ControlPort();
  if (!port) {
    *whyNot = std::string(kNoTestServer) +
              " (CTest starts build/native/bin/ottervane-testserver: build the native preset first)";
    return nullptr;
  }
  auto site = std::make_unique<RemoteSite>();
  if (!site->Start(port, whyNot)) return nullptr;
  return site;
}

bool TestSite::MayBeAbsent() {
  // Looks only at the info file. When a port is listed but the server does not answer, Open fails
  // and this still returns false, so the test fails instead of being skipped.
  return ControlPort() == 0;
}

// Binds to a port of the system's choice and gives it up again without listening; returns 0 on
// failure.
uint16_t UnusedLoopbackPort() {
  StartWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  uint16_t port = 0;
  if (s != INVALID_SOCKET && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (s != INVALID_SOCKET) closesocket(s);
  return port;
}

UnansweredPort::UnansweredPort() {
  StartWinsock();
  // A backlog of 0 holds one connection; the filler takes it.
  SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  if (l == INVALID_SOCKET || bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(l, 0) != 0 ||
      getsockname(l, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (l != INVALID_SOCKET) closesocket(l);
    return;
  }
  // The class keeps its sockets as intptr_t, where INVALID_SOCKET corresponds to the initial -1
  // that the destructor tests for.
  listener_ = static_cast<intptr_t>(l);
  SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Succeeds without an accept, because the system completes queued connections by itself. Only
  // then is port_ set, so 0 tells a test that the set-up failed.
  if (f != INVALID_SOCKET && connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    filler_ = static_cast<intptr_t>(f);
    port_ = ntohs(addr.sin_port);
  } else if (f != INVALID_SOCKET) {
    closesocket(f);
  }
}

UnansweredPort::~UnansweredPort() {
  // Both sockets stay open until here, since closing either would free the queue or the port.
  if (filler_ != -1) closesocket(static_cast<SOCKET>(filler_));
  if (listener_ != -1) closesocket(static_cast<SOCKET>(listener_));
}

}  // namespace ov::testing
