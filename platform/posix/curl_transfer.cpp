#include "platform/posix/curl_transfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/curl_codes.h"
#include "platform/posix/idle_head.h"

namespace ov {

CurlTransfer::CurlTransfer(CurlMultiDriver& driver, CURL* easy, bool fresh, const HttpSessionOptions& options,
                           const HttpEndpoint& endpoint, std::string verb, std::string url,
                           const HttpDeadline* deadline)
    : driver_(driver),
      multi_(driver.multi()),
      easy_(easy),
      fresh_(fresh),
      options_(options),
      endpoint_(endpoint),
      verb_(std::move(verb)),
      url_(std::move(url)),
      deadline_(deadline) {}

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

// After libcurl was called: false when the call failed, which ends the
// transfer; otherwise what ended is collected.
bool CurlTransfer::Acted(bool ok) {
  if (!ok) {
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
  while (!ready() && !done_) {
    if (deadline_ && deadline_->Passed()) {
      Finish(kInternetOperationCancelled);
      break;
    }
    // Waits at most a second (a quarter under a deadline), and no longer
    // than libcurl's timer or the no-data time-out allow.
    long long waitMs = deadline_ ? 250 : 1000;
    if (connected_) {
      const auto left =
          duration_cast<milliseconds>(receive - (SteadyClock::now() - lastActivity_)).count() + 1;
      waitMs = std::min<long long>(waitMs, std::max<long long>(left, 0));
    }
    const CurlMultiDriver::Step step = driver_.Round(waitMs, [this] {
      CollectDone();
      return !done_;
    });
    if (step == CurlMultiDriver::Step::Failed) {
      Finish(kInternetInternalError);
      break;
    }
    if (step == CurlMultiDriver::Step::Again) continue;
    if (connected_ && SteadyClock::now() - lastActivity_ >= receive) {
      Finish(kInternetTimeout);
      break;
    }
    // Nothing happened: libcurl's timer, or a look every second when it set none.
    if (!Acted(driver_.Timeout())) break;
  }
}

void CurlTransfer::SendAhead(std::string_view extraHeaders) {
  // Only over a kept connection: a connect begun here would run its
  // time-out while nobody drives it.
  if (ahead_ != Quick::None || added_ || driver_.idle() == CURL_SOCKET_BAD) return;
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
  (void)Acted(driver_.Timeout());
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
  doneResult_ = block_.status = status_ = 0;
  block_.headers.clear();
  headers_.clear();
  lastDown_ = lastUp_ = 0;
  piece_.clear();
  piecePos_ = 0;
}

// Gives the transfer to libcurl, to be run at once.
uint32_t CurlTransfer::HandToLibcurl(std::string_view extraHeaders) {
  // libcurl may close or replace any connection while it works.
  driver_.SetIdle(CURL_SOCKET_BAD);
  if (!Configure(extraHeaders)) return kInternetInternalError;
  driver_.ForgetSockets();
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return kInternetInternalError;
  added_ = true;
  driver_.CallSoon();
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
      driver_.CallSoon();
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
  if (FollowsRedirect(code, block_.headers)) {
    authTried_ = false;  // the new URL may challenge again
    return false;
  }
  if (code == 401 && !endpoint_.login.empty() && !authTried_) {
    authTried_ = true;
    return false;
  }
  return true;
}

void CurlTransfer::OnHeaderLine(std::string_view line) {
  Touch();
  switch (block_.Take(line)) {
    case HeaderBlock::Line::Status:
      sawAnswer_ = true;
      break;
    case HeaderBlock::Line::Header:
      break;
    case HeaderBlock::Line::End:
      if (block_.status >= 200 && !finalHeaders_ && IsFinalBlock(block_.status)) {
        finalHeaders_ = true;
        status_ = block_.status;
        headers_ = std::move(block_.headers);
      }
      block_.headers.clear();
      break;
  }
}

size_t CurlTransfer::OnBody(const char* data, size_t len) {
  Touch();
  if (!finalHeaders_) {
    // libcurl passes on only the body of an answer it goes no further than.
    finalHeaders_ = true;
    status_ = block_.status;
    headers_ = block_.headers;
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
        headers_ = block_.headers;
      }
      // The connection stays in libcurl's cache: the next HEAD may use it
      // directly, when this transfer went to the endpoint itself.
      long redirects = 1;
      curl_socket_t socket = CURL_SOCKET_BAD;
      if (curlUrl_.empty() && curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK &&
          redirects == 0 && curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK) {
        driver_.SetIdle(socket);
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

// --- HEAD over the idle connection (idle_head.h) ----------------------------

bool CurlTransfer::QuickHeadAllowed(std::string_view extraHeaders) const {
  return driver_.idle() != CURL_SOCKET_BAD && IdleHeadAllowed(verb_, endpoint_, options_, url_, extraHeaders);
}

CurlTransfer::Quick CurlTransfer::QuickSend(std::string_view extraHeaders) {
  quickSocket_ = driver_.TakeIdle();  // given back once the answer is read whole
  IdleHeadSocket s{quickSocket_, options_.timeouts.receiveMs, &lastActivity_};
  const std::string request = IdleHeadRequest(url_, options_.agent, extraHeaders);
  const IdleHeadSocket::Sent sent = s.Send(request);
  if (sent != IdleHeadSocket::Sent::Dead) connected_ = true;
  switch (sent) {
    case IdleHeadSocket::Sent::Written:
      return Quick::Sent;
    case IdleHeadSocket::Sent::TimedOut:
      done_ = true;
      doneResult_ = kInternetTimeout;
      return Quick::Failed;
    default:
      // Found dead or closed by the server: libcurl sends it on a new one.
      return Quick::ToLibcurl;
  }
}

// Reads the answer to what QuickSend wrote; `justSent`: it cannot be there
// yet, so the first read waits for it.
CurlTransfer::Quick CurlTransfer::QuickAnswer(bool justSent) {
  IdleHeadSocket s{quickSocket_, options_.timeouts.receiveMs, &lastActivity_};
  IdleHeadReader answer;
  uint32_t failure = 0;
  switch (s.Read(justSent, &answer, &failure)) {
    case IdleHeadSocket::Got::Answer:
      break;
    case IdleHeadSocket::Got::Unanswered:
      // Closed or reset before any answer: libcurl sends it again on a new connection.
      return Quick::ToLibcurl;
    case IdleHeadSocket::Got::Failed:
      done_ = true;
      doneResult_ = failure;
      return Quick::Failed;
  }
  sawAnswer_ = true;
  if (answer.step() == IdleHeadReader::Step::Redirect) {
    // libcurl follows it from here, with one follow used, over the
    // connection unless more came than the redirect's answer.
    if (answer.excess()) s.Drop();
    if (!ResolveRedirect(url_, answer.location(), &curlUrl_, &dropHost_)) {
      done_ = true;
      doneResult_ = kInternetInvalidUrl;
      return Quick::Failed;
    }
    redirectsLeft_ = 9;
    return Quick::ToLibcurl;
  }
  finalHeaders_ = true;
  status_ = answer.status();
  headers_ = std::move(answer.headers());
  done_ = true;
  quickAnswer_ = true;
  if (answer.step() == IdleHeadReader::Step::Final && answer.keep()) {
    driver_.SetIdle(quickSocket_);
  } else {
    s.Drop();
  }
  return Quick::Answered;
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
  if (o.timeouts.slowFloorBytesPerSec != 0) {
    // libcurl ends a transfer slower than the floor with CURLE_OPERATION_TIMEDOUT.
    set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.timeouts.slowFloorBytesPerSec));
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<uint32_t>(o.timeouts.slowWindowSec, 1)));
  }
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
  set(CURLOPT_ACCEPT_ENCODING, "");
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
  // libcurl decodes whatever comes encoded once it is given the encodings
  // to ask for ("": every one it was built with); a HEAD or a range asks
  // for the body as it is (http.h).
  if (const std::string accept = AcceptEncodingLine(verb_, extraHeaders, {}); !accept.empty()) {
    curl_slist* grown = curl_slist_append(headerList_, accept.c_str());
    if (!grown) return false;
    headerList_ = grown;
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
