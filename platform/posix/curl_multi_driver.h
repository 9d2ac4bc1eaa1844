// Drives a libcurl multi handle from the thread that waits on it.
//
//   CurlMultiDriver driver;            // lives until curl_multi_cleanup(multi)
//   driver.Attach(multi);
//   curl_multi_add_handle(multi, easy);
//   driver.CallSoon();
//   while (!done) {
//     const auto round = driver.Round(1000, [&] { Collect(); return !done; });
//     ...
//   }
//
// libcurl names the sockets to wait on and when to call it even if none is
// ready (its socket and timer callbacks, which land here); Round waits on
// them and hands libcurl what it saw (curl_multi_socket_action), so libcurl
// need not look at a socket again before it reads.  Nothing runs while the
// caller does not wait in Round.
#pragma once

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

namespace ov {

class CurlMultiDriver {
 public:
  using SteadyClock = std::chrono::steady_clock;

  // What one Round did.
  enum class Step {
    Again,   // libcurl was called (or the wait was interrupted): look again
    Quiet,   // the wait passed with nothing ready and libcurl's timer not due
    Failed,  // the wait or libcurl failed; the transfer cannot go on
  };

  // Installs the callbacks on `multi`, which this driver then drives; false
  // on failure.  libcurl calls back into the driver until its cleanup.
  bool Attach(CURLM* multi);
  CURLM* multi() const { return multi_; }

  // Hands libcurl what happened on socket `s` (CURL_SOCKET_TIMEOUT: its
  // timer ran out); false when it failed.
  [[nodiscard]] bool Act(curl_socket_t s, int events);
  // Hands libcurl its time-out now, whether its timer ran out or not.
  [[nodiscard]] bool Timeout() {
    timerSet_ = false;
    return Act(CURL_SOCKET_TIMEOUT, 0);
  }
  // Has the next Round call libcurl at once, as if its timer ran out.
  void CallSoon() {
    timerSet_ = true;
    timerDue_ = SteadyClock::now();
  }
  // No transfer is in the multi handle, so libcurl watches none of its sockets.
  void ForgetSockets() { sockets_.clear(); }

  // When libcurl's timer is due, hands it its time-out; otherwise waits at
  // most `mostMs` (and no longer than libcurl's timer) for the sockets it
  // named and hands it each one that became ready, in turn.  `acted` is
  // called after each call of libcurl that did not fail; when it returns
  // false, the sockets left are not handed over.
  template <typename Acted>
  Step Round(long long mostMs, Acted acted);

  // The socket of the kept-alive connection to the endpoint that libcurl
  // holds idle in this multi handle's cache, as the last request left it
  // (a whole answer read, nothing pending); CURL_SOCKET_BAD when unknown.
  // Valid only between transfers: libcurl may close it during one.
  curl_socket_t idle() const { return idle_; }
  void SetIdle(curl_socket_t s) { idle_ = s; }
  // The idle socket, which is no longer known as idle.
  curl_socket_t TakeIdle() { return std::exchange(idle_, CURL_SOCKET_BAD); }

 private:
  static int OnSocket(CURL*, curl_socket_t s, int what, void* self, void*);
  static int OnTimer(CURLM*, long ms, void* self);

  CURLM* multi_ = nullptr;
  std::vector<std::pair<curl_socket_t, int>> sockets_;  // with CURL_POLL_IN, _OUT or _INOUT
  bool timerSet_ = false;
  SteadyClock::time_point timerDue_;
  curl_socket_t idle_ = CURL_SOCKET_BAD;
  std::vector<pollfd> fds_;  // of the last wait, kept for its memory
};

template <typename Acted>
CurlMultiDriver::Step CurlMultiDriver::Round(long long mostMs, Acted acted) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto now = SteadyClock::now();
  if (timerSet_ && now >= timerDue_) {
    timerSet_ = false;
    if (!Act(CURL_SOCKET_TIMEOUT, 0)) return Step::Failed;
    acted();
    return Step::Again;
  }
  // Data that came while the caller was away is seen at once.
  long long waitMs = mostMs;
  if (timerSet_)
    waitMs = std::min<long long>(waitMs, duration_cast<milliseconds>(timerDue_ - now).count() + 1);
  fds_.clear();
  for (const auto& [socket, what] : sockets_) {
    const short events =
        static_cast<short>(((what & CURL_POLL_IN) ? POLLIN : 0) | ((what & CURL_POLL_OUT) ? POLLOUT : 0));
    fds_.push_back(pollfd{socket, events, 0});
  }
  const int n = poll(fds_.data(), fds_.size(), static_cast<int>(waitMs));
  if (n < 0) return errno == EINTR ? Step::Again : Step::Failed;
  if (n == 0) return Step::Quiet;
  for (const pollfd& p : fds_) {
    if (!p.revents) continue;
    int bits = 0;
    if (p.revents & (POLLIN | POLLHUP)) bits |= CURL_CSELECT_IN;
    if (p.revents & POLLOUT) bits |= CURL_CSELECT_OUT;
    if (p.revents & (POLLERR | POLLNVAL)) bits |= CURL_CSELECT_ERR;
    if (!Act(p.fd, bits)) return Step::Failed;
    if (!acted()) break;
  }
  return Step::Again;
}

}  // namespace ov
