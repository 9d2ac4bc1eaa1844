#include "platform/posix/curl_transfer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/curl_codes.h"

namespace ov {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Two decimal digits at `at`, or -1.
int TwoDigits(std::string_view s, size_t at) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Days from 1970-01-01 to the given date of the Gregorian calendar.
int64_t DaysSinceEpoch(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = year / 400;  // years from 1970 on: never negative
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The fixed form "Www, DD Mon YYYY HH:MM:SS GMT", years 1970 to 9999, with
// a day the month has; false for anything else.
bool ReadFixedDate(std::string_view s, time_t* seconds) {
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' || s[19] != ':' ||
      s[22] != ':' || s.substr(25) != " GMT") {
    return false;
  }
  static constexpr std::string_view kDays = "MonTueWedThuFriSatSun";
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t weekday = kDays.find(s.substr(0, 3));
  const size_t month = kMonths.find(s.substr(8, 3));
  if (weekday == std::string_view::npos || weekday % 3 != 0 || month == std::string_view::npos || month % 3 != 0)
    return false;
  const int day = TwoDigits(s, 5), century = TwoDigits(s, 12), yy = TwoDigits(s, 14);
  const int hour = TwoDigits(s, 17), minute = TwoDigits(s, 20), second = TwoDigits(s, 23);
  if (day < 1 || century < 0 || yy < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return false;
  }
  const int year = century * 100 + yy;
  const int m = static_cast<int>(month / 3) + 1;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1970 || day > kMonthDays[m - 1] + (m == 2 && leap)) return false;
  *seconds = static_cast<time_t>(((DaysSinceEpoch(year, m, day) * 24 + hour) * 60 + minute) * 60 + second);
  return true;
}

}  // namespace

time_t ReadHttpDate(const char* text) {
  time_t seconds = 0;
  if (ReadFixedDate(text, &seconds)) return seconds;
  return curl_getdate(text, nullptr);
}

bool CurlWaits::Attach(CURLM* multi) {
  return curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &OnSocket) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &OnTimer) == CURLM_OK &&
         curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this) == CURLM_OK;
}

int CurlWaits::OnSocket(CURL*, curl_socket_t s, int what, void* self, void*) {
  auto& list = static_cast<CurlWaits*>(self)->sockets;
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

int CurlWaits::OnTimer(CURLM*, long ms, void* self) {
  CurlWaits* w = static_cast<CurlWaits*>(self);
  w->timerSet = ms >= 0;
  if (w->timerSet) w->timerDue = SteadyClock::now() + std::chrono::milliseconds(ms);
  return 0;
}

CurlTransfer::CurlTransfer(CURLM* multi, CurlWaits& waits, CURL* easy, bool fresh,
                           const HttpSessionOptions& options, const HttpEndpoint& endpoint, std::string verb,
                           std::string url)
    : multi_(multi),
      waits_(waits),
      easy_(easy),
      fresh_(fresh),
      options_(options),
      endpoint_(endpoint),
      verb_(std::move(verb)),
      url_(std::move(url)) {}

CurlTransfer::~CurlTransfer() {
  // A request sent ahead whose answer nobody reads leaves a connection no
  // later request can use.
  if (ahead_ == Quick::Sent) shutdown(quickSocket_, SHUT_RDWR);
  // Removing a transfer that has not ended closes its connection.
  if (added_) curl_multi_remove_handle(multi_, easy_);
  if (headerList_) {
    // The handle may live on: it must not keep the list.
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headerList_);
  }
}

// Hands libcurl what happened on socket `s` (CURL_SOCKET_TIMEOUT: its
// timer ran out); false when it failed, which ends the transfer.
bool CurlTransfer::Act(curl_socket_t s, int events) {
  int running = 0;
  const CURLMcode rc = curl_multi_socket_action(multi_, s, events, &running);
  // A socket that an earlier call let go of is no failure.
  if (rc != CURLM_OK && rc != CURLM_BAD_SOCKET) {
    Finish(kInternetInternalError);
    return false;
  }
  CollectDone();
  return true;
}

// Runs the transfer until `ready` holds or it ends.  The no-data time-out
// counts only while the caller waits here, and only once connected
// (connecting has its own time-out inside libcurl).
template <typename Ready>
void CurlTransfer::Drive(Ready ready) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto receive = milliseconds(options_.timeouts.receiveMs);
  std::vector<pollfd> fds;
  while (!ready() && !done_) {
    auto now = SteadyClock::now();
    if (waits_.timerSet && now >= waits_.timerDue) {
      waits_.timerSet = false;
      if (!Act(CURL_SOCKET_TIMEOUT, 0)) break;
      continue;
    }
    // Waits at most a second, and no longer than libcurl's timer or the
    // no-data time-out allow; data that came while the caller was away is
    // seen at once.
    long long waitMs = 1000;
    if (waits_.timerSet) waitMs = std::min<long long>(waitMs, duration_cast<milliseconds>(waits_.timerDue - now).count() + 1);
    if (connected_) {
      const auto left = duration_cast<milliseconds>(receive - (now - lastActivity_)).count() + 1;
      waitMs = std::min<long long>(waitMs, std::max<long long>(left, 0));
    }
    fds.clear();
    for (const auto& [socket, what] : waits_.sockets) {
      const short events = static_cast<short>(((what & CURL_POLL_IN) ? POLLIN : 0) | ((what & CURL_POLL_OUT) ? POLLOUT : 0));
      fds.push_back(pollfd{socket, events, 0});
    }
    const int n = poll(fds.data(), fds.size(), static_cast<int>(waitMs));
    if (n < 0 && errno != EINTR) {
      Finish(kInternetInternalError);
      break;
    }
    if (n > 0) {
      bool ok = true;
      for (const pollfd& p : fds) {
        if (!p.revents) continue;
        int bits = 0;
        if (p.revents & (POLLIN | POLLHUP)) bits |= CURL_CSELECT_IN;
        if (p.revents & POLLOUT) bits |= CURL_CSELECT_OUT;
        if (p.revents & (POLLERR | POLLNVAL)) bits |= CURL_CSELECT_ERR;
        if (!(ok = Act(p.fd, bits)) || done_) break;
      }
      if (!ok) break;
      continue;
    }
    if (n < 0) continue;
    now = SteadyClock::now();
    if (connected_ && now - lastActivity_ >= receive) {
      Finish(kInternetTimeout);
      break;
    }
    // Nothing happened: libcurl's timer, or a look every second when it set none.
    waits_.timerSet = false;
    if (!Act(CURL_SOCKET_TIMEOUT, 0)) break;
  }
}

void CurlTransfer::SendAhead(std::string_view extraHeaders) {
  // Only over a kept connection: a connect begun here would run its
  // time-out while nobody drives it.
  if (ahead_ != Quick::None || added_ || waits_.idle == CURL_SOCKET_BAD) return;
  aheadHeaders_.assign(extraHeaders);
  if (QuickHeadAllowed(extraHeaders)) {
    ahead_ = QuickSend(extraHeaders);
    if (ahead_ != Quick::ToLibcurl) return;
  }
  // libcurl takes the request as far as it goes without waiting: it is
  // written (or, if the kept connection was found closed, a new one begun).
  if (const uint32_t err = HandToLibcurl(extraHeaders)) {
    done_ = true;
    doneResult_ = err;
    ahead_ = Quick::Failed;
    return;
  }
  ahead_ = Quick::ToLibcurl;
  waits_.timerSet = false;
  (void)Act(CURL_SOCKET_TIMEOUT, 0);
}

// Drops what SendAhead began, so that the transfer starts afresh.
void CurlTransfer::DropAhead(Quick what) {
  if (what == Quick::Sent) shutdown(quickSocket_, SHUT_RDWR);
  if (added_) {
    if (paused_) curl_easy_pause(easy_, CURLPAUSE_CONT);
    curl_multi_remove_handle(multi_, easy_);  // closes its connection
    added_ = false;
  }
  if (headerList_) {
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(headerList_);
    headerList_ = nullptr;
  }
  finalHeaders_ = done_ = connected_ = authTried_ = sawAnswer_ = paused_ = false;
  doneResult_ = blockStatus_ = status_ = 0;
  blockHeaders_.clear();
  headers_.clear();
  lastDown_ = lastUp_ = 0;
  piece_.clear();
  piecePos_ = 0;
}

// Gives the transfer to libcurl, to be run at once.
uint32_t CurlTransfer::HandToLibcurl(std::string_view extraHeaders) {
  // libcurl may close or replace any connection while it works.
  waits_.idle = CURL_SOCKET_BAD;
  if (!Configure(extraHeaders)) return kInternetInternalError;
  // No transfer is in the multi handle, so libcurl watches none of its sockets.
  waits_.sockets.clear();
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return kInternetInternalError;
  added_ = true;
  waits_.timerSet = true;
  waits_.timerDue = SteadyClock::now();
  Touch();
  return 0;
}

uint32_t CurlTransfer::Start(std::string_view extraHeaders) {
  Quick quick = std::exchange(ahead_, Quick::None);
  if (quick != Quick::None && aheadHeaders_ != extraHeaders) {
    // What went ahead is not this request: it is sent anew.
    DropAhead(quick);
    quick = Quick::None;
  }
  // Went ahead to libcurl, the transfer goes on from where it is (it may
  // even be over).
  const bool handed = quick == Quick::ToLibcurl;
  const bool sentAhead = quick == Quick::Sent;
  if (quick == Quick::None && QuickHeadAllowed(extraHeaders)) quick = QuickSend(extraHeaders);
  if (quick == Quick::Sent) quick = QuickAnswer(!sentAhead);
  if (quick == Quick::Answered) return 0;
  if (quick == Quick::Failed) return doneResult_;
  if (!handed) {
    if (const uint32_t err = HandToLibcurl(extraHeaders)) return err;
  }
  Drive([this] { return finalHeaders_; });
  if (finalHeaders_) return 0;
  return doneResult_ ? doneResult_ : static_cast<uint32_t>(kInternetInternalError);
}

uint32_t CurlTransfer::Read(void* buffer, uint32_t size, uint32_t* read) {
  *read = 0;
  if (!finalHeaders_) return kInternetInternalError;
  // While we wait here the write callback copies into the caller's buffer.
  readTo_ = static_cast<char*>(buffer);
  readSize_ = size;
  readGot_ = 0;
  while (readGot_ < readSize_) {
    if (PieceLeft()) {
      const size_t n = std::min<size_t>(readSize_ - readGot_, piece_.size() - piecePos_);
      std::memcpy(readTo_ + readGot_, piece_.data() + piecePos_, n);
      piecePos_ += n;
      readGot_ += n;
      continue;
    }
    if (done_) break;
    if (paused_) {
      // The piece is used up: take the one libcurl held back.
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
      if (PieceLeft() || readGot_ == readSize_) continue;
      // The rest may wait in libcurl's buffer rather than on the socket.
      waits_.timerSet = true;
      waits_.timerDue = SteadyClock::now();
    }
    Drive([this] { return PieceLeft() || readGot_ == readSize_; });
  }
  const uint32_t got = static_cast<uint32_t>(readGot_);
  readTo_ = nullptr;
  readSize_ = readGot_ = 0;
  *read = got;
  // A failure is reported once the data before it has been read.
  if (got == 0 && done_) return doneResult_;
  return 0;
}

std::string CurlTransfer::EffectiveUrl() const {
  if (quickAnswer_) return url_;
  char* url = nullptr;
  if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return url_;
  return url;
}

// A header block is final unless libcurl goes on after it: a redirect it
// follows, or a challenge it answers with the login.  Taking a final block
// for one that is not only means waiting for the first body byte or the end.
bool CurlTransfer::IsFinalBlock(uint32_t code) {
  if (code >= 300 && code < 400) {
    for (const auto& h : blockHeaders_) {
      if (SameHeaderName(h.first, "Location")) {
        authTried_ = false;  // the new URL may challenge again
        return false;
      }
    }
    return true;
  }
  if (code == 401 && !endpoint_.login.empty() && !authTried_) {
    authTried_ = true;
    return false;
  }
  return true;
}

void CurlTransfer::OnHeaderLine(std::string_view line) {
  Touch();
  line = Trim(line);
  if (line.substr(0, 5) == "HTTP/") {
    sawAnswer_ = true;
    blockHeaders_.clear();
    blockHeaders_.reserve(16);  // an answer's usual count, in one allocation
    blockStatus_ = 0;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        blockStatus_ = blockStatus_ * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return;
  }
  if (line.empty()) {
    if (blockStatus_ >= 200 && !finalHeaders_ && IsFinalBlock(blockStatus_)) {
      finalHeaders_ = true;
      status_ = blockStatus_;
      headers_ = std::move(blockHeaders_);
    }
    blockHeaders_.clear();
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  blockHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))),
                             std::string(Trim(line.substr(colon + 1))));
}

size_t CurlTransfer::OnBody(const char* data, size_t len) {
  Touch();
  if (!finalHeaders_) {
    // libcurl passes on only the body of an answer it goes no further than.
    finalHeaders_ = true;
    status_ = blockStatus_;
    headers_ = blockHeaders_;
  }
  if (PieceLeft()) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // What the waiting reader has room for goes straight to it; the rest is
  // the piece the next reads take.
  const size_t direct = std::min(len, readSize_ - readGot_);
  if (direct) {
    std::memcpy(readTo_ + readGot_, data, direct);
    readGot_ += direct;
  }
  piece_.assign(data + direct, len - direct);
  piecePos_ = 0;
  return len;
}

void CurlTransfer::Finish(uint32_t result) {
  done_ = true;
  doneResult_ = result;
  if (added_) {
    curl_multi_remove_handle(multi_, easy_);
    added_ = false;
  }
}

void CurlTransfer::CollectDone() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_) continue;
    const CURLcode code = msg->data.result;
    if (code == CURLE_OK) {
      if (!finalHeaders_) {
        long httpCode = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &httpCode);
        finalHeaders_ = true;
        status_ = static_cast<uint32_t>(httpCode);
        headers_ = blockHeaders_;
      }
      // The connection stays in libcurl's cache: the next HEAD may use it
      // directly, when this transfer went to the endpoint itself.
      long redirects = 1;
      curl_socket_t socket = CURL_SOCKET_BAD;
      if (curlUrl_.empty() && curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK &&
          redirects == 0 && curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK) {
        waits_.idle = socket;
      }
      Finish(0);
    } else {
      long verify = 0;
      curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verify);
      Finish(InternetErrorFromCurl(code, verify, sawAnswer_));
    }
  }
}

size_t CurlTransfer::HeaderCallback(char* data, size_t size, size_t n, void* self) {
  static_cast<CurlTransfer*>(self)->OnHeaderLine(std::string_view(data, size * n));
  return size * n;
}

size_t CurlTransfer::WriteCallback(char* data, size_t size, size_t n, void* self) {
  return static_cast<CurlTransfer*>(self)->OnBody(data, size * n);
}

int CurlTransfer::ProgressCallback(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  CurlTransfer* t = static_cast<CurlTransfer*>(self);
  if (down != t->lastDown_ || up != t->lastUp_) {
    t->lastDown_ = down;
    t->lastUp_ = up;
    t->Touch();
  }
  return 0;
}

int CurlTransfer::ConnectedCallback(void* self, char*, char*, int, int) {
  CurlTransfer* t = static_cast<CurlTransfer*>(self);
  t->connected_ = true;
  t->Touch();
  return CURL_PREREQFUNC_OK;
}

// --- HEAD over the idle connection --------------------------------------------
//
// A HEAD to a plain HTTP server, with no login and no proxy, goes straight
// over the kept-alive connection that libcurl's last transfer left idle: the
// same bytes libcurl would send, the answer read and given to OnHeaderLine
// line by line, as libcurl would give it.  Anything this does not settle
// itself is libcurl's again before a byte of it is sent, or after a redirect
// (libcurl follows it on) or a connection that the server closed before
// answering (libcurl sends the request on a new one, as it does itself).

namespace {

// A target libcurl sends as it is given: no dot segments to remove and only
// bytes its URL parser leaves alone.
bool PlainTarget(std::string_view target) {
  if (target.empty() || target[0] != '/' || target.find("/.") != std::string_view::npos) return false;
  for (const char c : target) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("-._~/%!$&'()*+,;=:@?", c) != nullptr;
    if (!plain) return false;
  }
  return true;
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// "HTTP/1.0 200" or "HTTP/1.1 200" and whatever follows a space.
bool PlainStatusLine(std::string_view line) {
  if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || (line[7] != '0' && line[7] != '1') || line[8] != ' ')
    return false;
  for (size_t i = 9; i < 12; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return line.size() == 12 || line[12] == ' ' || line[12] == '\r' || line[12] == '\n';
}

}  // namespace

bool CurlTransfer::QuickHeadAllowed(std::string_view extraHeaders) const {
  if (waits_.idle == CURL_SOCKET_BAD || verb_ != "HEAD" || endpoint_.secure || !endpoint_.login.empty() ||
      !options_.proxy.empty() || options_.agent.empty()) {
    return false;
  }
  // libcurl's proxies of the environment for http.
  if (Set("http_proxy") || Set("HTTP_PROXY") || Set("all_proxy") || Set("ALL_PROXY")) return false;
  const size_t scheme = url_.find("://");
  const size_t slash = scheme == std::string::npos ? scheme : url_.find('/', scheme + 3);
  if (slash == std::string::npos || !PlainTarget(std::string_view(url_).substr(slash))) return false;
  // Lines of the caller: "Name: value" each, with a Host line, and none
  // that libcurl would treat as its own.
  bool host = false;
  for (size_t start = 0; start < extraHeaders.size();) {
    size_t end = extraHeaders.find("\r\n", start);
    if (end == std::string_view::npos) end = extraHeaders.size();
    const std::string_view line = extraHeaders.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || Trim(line.substr(colon + 1)).empty() ||
        line.find_first_of("\r\n") != std::string_view::npos) {
      return false;
    }
    const std::string_view name = line.substr(0, colon);
    if (SameHeaderName(name, "Host")) {
      if (host) return false;
      host = true;
    } else if (!SameHeaderName(name, "Accept") && !SameHeaderName(name, "Range")) {
      return false;
    }
  }
  return host;
}

CurlTransfer::Quick CurlTransfer::QuickFail(curl_socket_t s, uint32_t result) {
  // libcurl finds the connection dead the next time and closes it.
  shutdown(s, SHUT_RDWR);
  done_ = true;
  doneResult_ = result;
  return Quick::Failed;
}

// Waits until `s` is ready for `events`; false on the no-data time-out.
bool CurlTransfer::QuickWait(curl_socket_t s, short events) {
  const auto receive = std::chrono::milliseconds(options_.timeouts.receiveMs);
  for (;;) {
    const auto idle = SteadyClock::now() - lastActivity_;
    if (idle >= receive) return false;
    pollfd p{s, events, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(receive - idle).count() + 1;
    const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the next call tells what is wrong
  }
}

CurlTransfer::Quick CurlTransfer::QuickSend(std::string_view extraHeaders) {
  const curl_socket_t s = waits_.idle;
  waits_.idle = CURL_SOCKET_BAD;  // given back once the answer is read whole
  quickSocket_ = s;
  // libcurl's test before it uses a kept connection: anything to read on an
  // idle one (the server's close, or bytes no request asked for) makes it
  // dead, and libcurl sends the request on a new one.
  pollfd idle{s, POLLIN | POLLPRI, 0};
  if (poll(&idle, 1, 0) != 0) {
    shutdown(s, SHUT_RDWR);
    return Quick::ToLibcurl;
  }

  // libcurl's order: the request line, Host, User-Agent, its Accept unless
  // the caller gives one, then the caller's other lines as given.
  std::string request = "HEAD ";
  request += url_.substr(url_.find('/', url_.find("://") + 3));
  request += " HTTP/1.1\r\n";
  std::string others;
  bool accept = false;
  for (size_t start = 0; start < extraHeaders.size();) {
    size_t end = extraHeaders.find("\r\n", start);
    if (end == std::string_view::npos) end = extraHeaders.size();
    const std::string_view line = extraHeaders.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    const std::string_view name = line.substr(0, line.find(':'));
    if (SameHeaderName(name, "Host")) {
      // libcurl writes the name its own way and the caller's value after it.
      request.append("Host:").append(line.substr(5)).append("\r\n");
      continue;
    }
    if (SameHeaderName(name, "Accept")) accept = true;
    others.append(line).append("\r\n");
  }
  request += "User-Agent: ";
  request += options_.agent;
  request += "\r\n";
  if (!accept) request += "Accept: */*\r\n";
  request += others;
  request += "\r\n";

  connected_ = true;
  Touch();
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!QuickWait(s, POLLOUT)) return QuickFail(s, kInternetTimeout);
      continue;
    }
    // The server closed the idle connection: libcurl sends it on a new one.
    shutdown(s, SHUT_RDWR);
    return Quick::ToLibcurl;
  }
  return Quick::Sent;
}

// Reads the answer to what QuickSend wrote; `justSent`: it cannot be there
// yet, so the first read waits for it rather than finding nothing.
CurlTransfer::Quick CurlTransfer::QuickAnswer(bool justSent) {
  const curl_socket_t s = quickSocket_;
  std::string in;
  size_t lineStart = 0;
  bool blockStart = true;
  bool http10 = false;   // the header block being read is of HTTP/1.0
  std::string location;  // and its Location
  char buffer[4096];
  if (justSent && !QuickWait(s, POLLIN)) return QuickFail(s, kInternetTimeout);
  for (;;) {
    const ssize_t n = recv(s, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!QuickWait(s, POLLIN)) return QuickFail(s, kInternetTimeout);
      continue;
    }
    if (n <= 0) {
      if (in.empty()) {
        // Closed or reset before any answer: libcurl sends it again on a new connection.
        shutdown(s, SHUT_RDWR);
        return Quick::ToLibcurl;
      }
      return QuickFail(s, n == 0 ? kInternetInvalidServerResponse : kInternetConnectionReset);
    }
    Touch();
    in.append(buffer, static_cast<size_t>(n));
    if (in.size() > 100 * 1024) return QuickFail(s, kInternetInvalidServerResponse);
    for (size_t eol; (eol = in.find('\n', lineStart)) != std::string::npos;) {
      const std::string_view line(in.data() + lineStart, eol + 1 - lineStart);
      lineStart = eol + 1;
      if (blockStart) {
        if (!PlainStatusLine(line)) return QuickFail(s, kInternetInvalidServerResponse);
        blockStart = false;
        http10 = line[7] == '0';
        location.clear();
      }
      const bool blank = line == "\r\n" || line == "\n";
      if (!blank) {
        const std::string_view t = Trim(line);
        if (t.size() > 9 && SameHeaderName(t.substr(0, 9), "Location:")) location = Trim(t.substr(9));
        OnHeaderLine(line);
        continue;
      }
      const uint32_t status = blockStatus_;
      OnHeaderLine(line);
      if (finalHeaders_) {
        done_ = true;
        quickAnswer_ = true;
        // Kept alive as libcurl would keep it, unless more came than the answer.
        bool keep = lineStart == in.size();
        bool closeLine = false, keepLine = false;
        for (const auto& h : headers_) {
          if (!SameHeaderName(h.first, "Connection")) continue;
          for (size_t at = 0; at < h.second.size();) {
            size_t comma = h.second.find(',', at);
            if (comma == std::string::npos) comma = h.second.size();
            const std::string_view token = Trim(std::string_view(h.second).substr(at, comma - at));
            if (SameHeaderName(token, "close")) closeLine = true;
            if (SameHeaderName(token, "keep-alive")) keepLine = true;
            at = comma + 1;
          }
        }
        if (closeLine || (http10 && !keepLine)) keep = false;
        if (keep) {
          waits_.idle = s;
        } else {
          shutdown(s, SHUT_RDWR);
        }
        return Quick::Answered;
      }
      if (status >= 200 && location.empty()) {
        // libcurl ignores an empty Location and ends with this answer, its
        // lines already given up.
        finalHeaders_ = true;
        status_ = status;
        headers_.clear();
        done_ = true;
        quickAnswer_ = true;
        shutdown(s, SHUT_RDWR);
        return Quick::Answered;
      }
      if (status >= 200) {
        // A redirect: libcurl follows it from here, with one follow used.
        CURLU* u = curl_url();
        char* target = nullptr;
        char* newHost = nullptr;
        char* oldHost = nullptr;
        CURLU* first = curl_url();
        const bool ok = u && first && curl_url_set(u, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK &&
                        curl_url_set(first, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK &&
                        curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) ==
                            CURLUE_OK &&
                        curl_url_get(u, CURLUPART_URL, &target, 0) == CURLUE_OK &&
                        curl_url_get(u, CURLUPART_HOST, &newHost, 0) == CURLUE_OK &&
                        curl_url_get(first, CURLUPART_HOST, &oldHost, 0) == CURLUE_OK;
        if (ok) {
          curlUrl_ = target;
          dropHost_ = !curl_strequal(newHost, oldHost);
        }
        curl_free(target);
        curl_free(newHost);
        curl_free(oldHost);
        curl_url_cleanup(u);
        curl_url_cleanup(first);
        // libcurl may go on over the connection, unless more came than the
        // redirect's answer.
        if (lineStart != in.size()) shutdown(s, SHUT_RDWR);
        if (!ok) {
          done_ = true;
          doneResult_ = kInternetInvalidUrl;
          return Quick::Failed;
        }
        redirectsLeft_ = 9;
        return Quick::ToLibcurl;
      }
      blockStart = true;  // an interim answer: the next block follows
    }
  }
}

// What every transfer of a session and endpoint sets alike, once per handle.
bool CurlTransfer::ConfigureShared() {
  const HttpSessionOptions& o = options_;
  const HttpEndpoint& e = endpoint_;
  bool ok = true;
  auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(easy_, opt, value) == CURLE_OK; };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, o.agent.c_str());
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_UNRESTRICTED_AUTH, 0L);  // the login goes to this host only
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.timeouts.connectMs));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.caFile.empty()) set(CURLOPT_CAINFO, o.caFile.c_str());
  if (!o.proxy.empty()) {
    set(CURLOPT_PROXY, o.proxy.c_str());
    set(CURLOPT_NOPROXY, "");  // everything through it, whatever no_proxy says
  }
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!e.login.empty()) {
    set(CURLOPT_USERNAME, e.login.c_str());
    if (!e.password.empty()) set(CURLOPT_PASSWORD, e.password.c_str());
    // With more than one method allowed libcurl waits for the server's challenge.
    set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }
  set(CURLOPT_HEADERFUNCTION, &HeaderCallback);
  set(CURLOPT_WRITEFUNCTION, &WriteCallback);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
  set(CURLOPT_PREREQFUNCTION, &ConnectedCallback);
  return ok;
}

bool CurlTransfer::Configure(std::string_view extraHeaders) {
  for (size_t start = 0; start < extraHeaders.size();) {
    size_t end = extraHeaders.find("\r\n", start);
    if (end == std::string_view::npos) end = extraHeaders.size();
    const std::string line(extraHeaders.substr(start, end - start));
    // A redirect to another host name goes without the caller's Host line,
    // as libcurl's own follow would.
    const bool hostLine = line.size() >= 5 && SameHeaderName(std::string_view(line).substr(0, 5), "Host:");
    if (!line.empty() && !(dropHost_ && hostLine)) {
      curl_slist* grown = curl_slist_append(headerList_, line.c_str());
      if (!grown) return false;
      headerList_ = grown;
    }
    start = end + 2;
  }
  if (fresh_ && !ConfigureShared()) return false;
  bool ok = true;
  auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(easy_, opt, value) == CURLE_OK; };
  set(CURLOPT_URL, curlUrl_.empty() ? url_.c_str() : curlUrl_.c_str());
  set(CURLOPT_MAXREDIRS, redirectsLeft_);
  // A used handle still carries the verb of its last transfer.
  const bool head = verb_ == "HEAD";
  if (head) {
    set(CURLOPT_NOBODY, 1L);
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  if (!head && verb_ != "GET") {
    set(CURLOPT_CUSTOMREQUEST, verb_.c_str());
  } else if (!fresh_) {
    set(CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
  }
  set(CURLOPT_HTTPHEADER, headerList_);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEDATA, this);
  set(CURLOPT_XFERINFODATA, this);
  set(CURLOPT_PREREQDATA, this);
  return ok;
}

}  // namespace ov
