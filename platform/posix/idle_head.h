// A HEAD written straight on the kept-alive connection that libcurl's last
// transfer left idle, and its answer read from it, without a transfer of
// libcurl's: on an update run, where nearly every request is such a HEAD,
// this saves libcurl's work around each one.
//
//   if (IdleHeadAllowed(verb, endpoint, options, url, lines)) {
//     IdleHeadSocket s{driver.TakeIdle(), receiveMs, &lastActivity};
//     if (s.Send(IdleHeadRequest(url, options.agent, lines)) == IdleHeadSocket::Sent::Written) {
//       IdleHeadReader answer;
//       uint32_t failure = 0;
//       if (s.Read(/*justSent=*/true, &answer, &failure) == IdleHeadSocket::Got::Answer) Use(answer);
//     }
//   }
//
// Only a HEAD to a plain HTTP server, with no login and no proxy, goes this
// way: the bytes written are the ones libcurl would write, and the answer
// is read as libcurl reads it (its header lines, its end, whether the
// connection stays open after it).  What this does not settle itself is
// libcurl's again: before a byte is written, or after a redirect (libcurl
// follows it on) or a connection that the server closed before answering
// (libcurl sends the request on a new one, as it does itself).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/posix/header_block.h"

namespace ov {

// Whether a request may go as a HEAD over the idle connection: `verb` is
// HEAD, the endpoint plain HTTP without a login, no proxy (given or in
// the environment), `url` ("http://host:port/target") with a target that
// libcurl sends as it is given, and `extraHeaders` (CR LF between lines)
// "Name: value" lines with one Host line and otherwise only Accept and
// Range.
bool IdleHeadAllowed(std::string_view verb, const HttpEndpoint& endpoint, const HttpSessionOptions& options,
                     std::string_view url, std::string_view extraHeaders);

// The request libcurl writes for such a HEAD, in its order: the request
// line, Host, User-Agent, its Accept unless the caller gives one, then the
// caller's other lines as given.
std::string IdleHeadRequest(std::string_view url, std::string_view agent, std::string_view extraHeaders);

// Reads the answer to such a HEAD from the bytes as they arrive: its
// header blocks (interim answers first), up to the end of the block that
// ends the request.
class IdleHeadReader {
 public:
  enum class Step {
    More,       // the answer is not whole yet
    Final,      // the final answer: status(), headers(), keep()
    NoFollow,   // a redirect with an empty Location: libcurl ends with it,
                // its header lines given up (status(), no headers)
    Redirect,   // a redirect libcurl follows to location(); excess() says
                // whether more came than its answer
    Malformed,  // no HTTP/1.x status line where one begins, or over 100 KiB
  };

  // Takes the next bytes of the answer.  Once it returns anything but
  // More the answer is read: nothing more may be given.
  Step Feed(std::string_view bytes);

  Step step() const { return step_; }         // what the last Feed returned
  bool Empty() const { return in_.empty(); }  // no byte came yet
  // The status of the answer it ends with (Final, NoFollow) or of the
  // redirect (Redirect).
  uint32_t status() const { return status_; }
  // The final answer's headers (moved out by the caller if it likes).
  HeaderList& headers() { return headers_; }
  // Final: the connection stays open for the next request, as libcurl
  // would keep it: nothing came after the answer, no "Connection: close",
  // and an HTTP/1.0 answer said "Connection: keep-alive".
  bool keep() const { return keep_; }
  const std::string& location() const { return location_; }
  bool excess() const { return lineStart_ != in_.size(); }

 private:
  void TakeLine(std::string_view line);

  Step step_ = Step::More;
  std::string in_;  // every byte so far
  size_t lineStart_ = 0;
  bool blockStart_ = true;  // the next line is a block's status line
  bool http10_ = false;     // the block being read is of HTTP/1.0
  std::string location_;    // and its Location
  HeaderBlock block_;
  bool final_ = false;  // the final answer's headers are in
  uint32_t status_ = 0;
  HeaderList headers_;
  bool keep_ = false;
};

// The answer's target when `location` redirects from `url`, as libcurl
// resolves it, and whether it names another host than `url`; false when
// it cannot be resolved.
bool ResolveRedirect(const std::string& url, const std::string& location, std::string* target,
                     bool* otherHost);

// The idle connection while the HEAD is written and answered.  The no-data
// time-out counts from *lastActivity, which every byte moved renews.
struct IdleHeadSocket {
  using SteadyClock = std::chrono::steady_clock;

  curl_socket_t socket = CURL_SOCKET_BAD;
  uint32_t receiveMs = 0;
  SteadyClock::time_point* lastActivity = nullptr;

  enum class Sent {
    Written,   // all of it
    Dead,      // libcurl's test before it uses a kept connection failed
               // (something to read on it: the server's close, or bytes no
               // request asked for); nothing written, the socket shut
    Closed,    // the server closed it while it was written; the socket shut
    TimedOut,  // the no-data time-out
  };
  Sent Send(std::string_view request);
  enum class Got {
    Answer,      // `answer` is whole: its step() is Final, NoFollow or Redirect
    Unanswered,  // closed or reset before any byte came; the socket shut
    Failed,      // *failure: kInternetTimeout, kInternetInvalidServerResponse
                 // (malformed, or closed within the answer) or
                 // kInternetConnectionReset; the socket shut
  };
  // Reads into `answer` until it is whole.  `justSent`: the answer cannot
  // be there yet, so the first read waits for it rather than finding nothing.
  Got Read(bool justSent, IdleHeadReader* answer, uint32_t* failure);
  // Shuts the connection: libcurl finds it dead the next time and closes it.
  void Drop() const;

 private:
  // Waits until the socket is ready for `events`; false on the no-data time-out.
  bool Wait(short events);
};

}  // namespace ov
