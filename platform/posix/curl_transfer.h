// One HTTP transfer over libcurl's multi interface, for the Linux HTTP seam
// (http_curl.cpp).
//
// The transfer runs only while its caller waits in Start or Read, which
// drive the multi handle (curl_multi_driver.h).  A HEAD that may go over
// the idle connection without libcurl does (idle_head.h).  The body comes
// through a buffer of one libcurl write (at most CURLOPT_BUFFERSIZE bytes),
// less what a waiting Read took straight into its own buffer: while that
// buffer still holds data the write callback pauses the transfer, and Read
// resumes it once the buffer is empty, so no more than one piece of a body
// is ever held.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/posix/curl_multi_driver.h"
#include "platform/posix/header_block.h"

namespace ov {

class CurlTransfer {
 public:
  // The multi handle that `driver` drives serves this transfer alone while
  // it lives; `easy` is the caller's, and `fresh` when no transfer has used
  // it yet (then the options that every transfer shares are set on it; a
  // used handle has them already).  Options, endpoint and deadline (null:
  // none) outlive the transfer.
  CurlTransfer(CurlMultiDriver& driver, CURL* easy, bool fresh, const HttpSessionOptions& options,
               const HttpEndpoint& endpoint, std::string verb, std::string url,
               const HttpDeadline* deadline = nullptr);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // The transfer ended cleanly, so its easy handle may serve the next one
  // (a handle left paused or cut short is not trusted again).
  bool EndedCleanly() const { return done_ && doneResult_ == 0 && !paused_; }
  // Sends the request and waits for the headers of the final answer: 0, or
  // the WinINet code of the failure.
  uint32_t Start(std::string_view extraHeaders);
  // As HttpRequest::SendAhead: over a kept connection, a HEAD that may go
  // over the idle connection is written now, any other request given to
  // libcurl, which writes it; Start with the same lines then waits for the
  // answer.
  void SendAhead(std::string_view extraHeaders);
  // As HttpRequest::Read.
  uint32_t Read(void* buffer, uint32_t size, uint32_t* read);

  bool Answered() const { return finalHeaders_; }
  uint32_t Status() const { return status_; }
  const HeaderList& Headers() const { return headers_; }
  // The URL libcurl used last (the redirect target it followed to).
  std::string EffectiveUrl() const;

 private:
  using SteadyClock = std::chrono::steady_clock;

  bool Configure(std::string_view extraHeaders);
  uint32_t HandToLibcurl(std::string_view extraHeaders);
  bool ConfigureShared();
  // Sent: the request is on the wire, its answer not read yet.
  enum class Quick { None, Sent, Answered, Failed, ToLibcurl };
  bool QuickHeadAllowed(std::string_view extraHeaders) const;
  Quick QuickSend(std::string_view extraHeaders);
  Quick QuickAnswer(bool justSent);
  void DropAhead(Quick what);
  bool IsFinalBlock(uint32_t code);
  void OnHeaderLine(std::string_view line);
  size_t OnBody(const char* data, size_t len);
  void Finish(uint32_t result);
  void CollectDone();
  template <typename Ready>
  void Drive(Ready ready);
  bool Acted(bool ok);
  void Touch() { lastActivity_ = SteadyClock::now(); }
  bool PieceLeft() const { return piecePos_ < piece_.size(); }

  static size_t HeaderCallback(char* data, size_t size, size_t n, void* self);
  static size_t WriteCallback(char* data, size_t size, size_t n, void* self);
  static int ProgressCallback(void* self, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up);
  static int ConnectedCallback(void* self, char*, char*, int, int);

  CurlMultiDriver& driver_;
  CURLM* const multi_;  // driver_'s
  CURL* const easy_;
  const bool fresh_;
  const HttpSessionOptions& options_;
  const HttpEndpoint& endpoint_;
  const std::string verb_, url_;
  const HttpDeadline* const deadline_;
  // What libcurl is given: url_ and every line, or where a redirect that
  // the HEAD over the idle connection read leads, with the follows left and the lines that go there.
  std::string curlUrl_;
  long redirectsLeft_ = 10;
  bool dropHost_ = false;
  bool quickAnswer_ = false;                     // the final answer was read over the idle connection
  curl_socket_t quickSocket_ = CURL_SOCKET_BAD;  // the idle connection QuickSend wrote to
  // What SendAhead did (None: nothing; ToLibcurl: gave libcurl the
  // transfer) and the lines it sent.
  Quick ahead_ = Quick::None;
  std::string aheadHeaders_;
  curl_slist* headerList_ = nullptr;
  bool added_ = false;  // easy_ is in multi_

  // Transfer state, written by the callbacks while we drive.
  bool finalHeaders_ = false;  // the headers of the final answer are in
  bool done_ = false;          // the transfer has ended (doneResult_ says how)
  uint32_t doneResult_ = 0;    // 0 or a WinINet code
  bool connected_ = false;     // a connection was made; the no-data timer runs
  bool authTried_ = false;     // a 401 was answered with the login
  bool sawAnswer_ = false;     // a status line arrived
  HeaderBlock block_;          // the header block being read
  uint32_t status_ = 0;        // of the final answer
  HeaderList headers_;
  curl_off_t lastDown_ = 0, lastUp_ = 0;
  SteadyClock::time_point lastActivity_;

  // The body piece libcurl gave last, and how much of it was read.
  std::string piece_;
  size_t piecePos_ = 0;
  // The buffer of the Read that waits, its size and what it holds so far.
  char* readTo_ = nullptr;
  size_t readSize_ = 0, readGot_ = 0;
  bool paused_ = false;
};

}  // namespace ov
