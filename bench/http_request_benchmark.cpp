// CPU of one HTTP request over a kept-alive loopback connection: the HTTP
// seam (OpenRequest, Send, the probe's header reads) against a bare libcurl
// easy-handle loop, which shows what the seam adds to libcurl's own cost.
//
// The server is a small one in this process (the CPU column is the calling
// thread's alone), or the one OV_BENCH_URL names ("http://127.0.0.1:PORT/
// path", e.g. a loopback nginx).  Compare requests per second of CPU:
//   taskset -c 9 build/bench/bin/http_request_benchmark
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/url_parts.h"
#include "platform/http.h"

namespace ov {
namespace {

// Answers every request on 127.0.0.1 with the same 200 and a body of
// `bodySize` bytes (none for HEAD), keeping connections alive.
class LoopbackServer {
 public:
  explicit LoopbackServer(size_t bodySize) : body_(bodySize, 'x') {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      std::abort();
    }
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    accepter_.join();
    for (auto& t : connections_) t.join();
  }
  uint16_t port() const { return port_; }

 private:
  void Accept() {
    for (;;) {
      const int s = accept(listener_, nullptr, nullptr);
      if (s < 0) return;
      connections_.emplace_back([this, s] { Serve(s); });
    }
  }
  void Serve(int s) {
    std::string in;
    char buf[4096];
    while (!stopping_) {
      const size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) {
        const ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        continue;
      }
      const bool head = in.compare(0, 5, "HEAD ") == 0;
      in.erase(0, end + 4);
      std::string out =
          "HTTP/1.1 200 OK\r\nServer: bench\r\nDate: Sat, 19 Dec 2026 00:00:00 GMT\r\n"
          "Content-Type: text/html\r\nContent-Length: " +
          std::to_string(body_.size()) +
          "\r\nLast-Modified: Fri, 18 Dec 2026 23:55:47 GMT\r\nConnection: keep-alive\r\n"
          "ETag: \"6b25c803-649e\"\r\nAccept-Ranges: bytes\r\n\r\n";
      if (!head) out += body_;
      if (send(s, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) break;
    }
    close(s);
  }

  const std::string body_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accepter_;
  std::vector<std::thread> connections_;  // touched by the accepting thread only
};

// Where the requests go: OV_BENCH_URL, or an own server with `bodySize`.
struct Target {
  std::unique_ptr<LoopbackServer> server;
  UrlParts parts;
  std::string url;

  explicit Target(size_t bodySize) {
    if (const char* u = std::getenv("OV_BENCH_URL")) {
      url = u;
    } else {
      server = std::make_unique<LoopbackServer>(bodySize);
      url = "http://127.0.0.1:" + std::to_string(server->port()) + "/s000/p0001.html";
    }
    if (!CrackUrl(url, &parts)) std::abort();
  }
  HttpEndpoint Endpoint() const {
    HttpEndpoint e;
    e.host = parts.host;
    e.port = parts.port;
    return e;
  }
  std::string HostLine() const { return "Host: " + parts.host + ":" + std::to_string(parts.port) + "\r\nAccept: */*"; }
};

// What a probe does: HEAD, status, length, date, type.
void BM_SeamHead(benchmark::State& state) {
  Target target(0);
  std::unique_ptr<HttpSession> session = HttpSession::Open(HttpSessionOptions{});
  std::unique_ptr<HttpConnection> c = session->Connect(target.Endpoint());
  const std::string headers = target.HostLine();
  for (auto _ : state) {
    std::unique_ptr<HttpRequest> r = c->OpenRequest("HEAD", target.parts.path.c_str());
    if (!r || r->Send(headers) != 0 || r->Status() != 200) {
      state.SkipWithError("HEAD failed");
      break;
    }
    uint64_t length = 0;
    SYSTEMTIME date{};
    char type[32];
    benchmark::DoNotOptimize(r->ContentLength(&length));
    benchmark::DoNotOptimize(r->LastModified(&date));
    benchmark::DoNotOptimize(r->ContentType(type, sizeof type));
    benchmark::DoNotOptimize(r->FinalUrl());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeamHead);

// A GET of a small page, read in 16 KiB pieces.
void BM_SeamGet(benchmark::State& state) {
  Target target(static_cast<size_t>(state.range(0)));
  std::unique_ptr<HttpSession> session = HttpSession::Open(HttpSessionOptions{});
  std::unique_ptr<HttpConnection> c = session->Connect(target.Endpoint());
  const std::string headers = target.HostLine();
  std::vector<char> piece(16 * 1024);
  for (auto _ : state) {
    std::unique_ptr<HttpRequest> r = c->OpenRequest("GET", target.parts.path.c_str());
    if (!r || r->Send(headers) != 0 || r->Status() != 200) {
      state.SkipWithError("GET failed");
      break;
    }
    uint32_t n = 0;
    while (r->Read(piece.data(), static_cast<uint32_t>(piece.size()), &n) == 0 && n > 0) {
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeamGet)->Arg(25000);

size_t Drop(char*, size_t size, size_t n, void*) { return size * n; }

// libcurl alone: one easy handle, HEAD after HEAD.
void BM_BareEasyHead(benchmark::State& state) {
  Target target(0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, target.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Drop);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Drop);
  for (auto _ : state) {
    if (curl_easy_perform(easy) != CURLE_OK) {
      state.SkipWithError("HEAD failed");
      break;
    }
  }
  curl_easy_cleanup(easy);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareEasyHead);

}  // namespace
}  // namespace ov
