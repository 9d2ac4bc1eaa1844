#include "platform/posix/curl_multi_driver.h"

namespace ov {

bool CurlMultiDriver::Attach(CURLM* multi) {
  multi_ = multi;
  return curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &OnSocket) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &OnTimer) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this) == CURLM_OK;
}

bool CurlMultiDriver::Act(curl_socket_t s, int events) {
  int running = 0;
  const CURLMcode rc = curl_multi_socket_action(multi_, s, events, &running);
  // A socket that an earlier call let go of is no failure.
  return rc == CURLM_OK || rc == CURLM_BAD_SOCKET;
}

int CurlMultiDriver::OnSocket(CURL*, curl_socket_t s, int what, void* self, void*) {
  auto& list = static_cast<CurlMultiDriver*>(self)->sockets_;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].first != s) continue;
    if (what == CURL_POLL_REMOVE) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      list[i].second = what;
    }
    return 0;
  }
  if (what != CURL_POLL_REMOVE) list.emplace_back(s, what);
  return 0;
}

int CurlMultiDriver::OnTimer(CURLM*, long ms, void* self) {
  CurlMultiDriver* d = static_cast<CurlMultiDriver*>(self);
  d->timerSet_ = ms >= 0;
  if (d->timerSet_) d->timerDue_ = SteadyClock::now() + std::chrono::milliseconds(ms);
  return 0;
}

}  // namespace ov
