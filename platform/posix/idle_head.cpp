#include "platform/posix/idle_head.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ov {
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
  if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || (line[7] != '0' && line[7] != '1') ||
      line[8] != ' ')
    return false;
  for (size_t i = 9; i < 12; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return line.size() == 12 || line[12] == ' ' || line[12] == '\r' || line[12] == '\n';
}

// Calls `each` with every line of `lines` (CR LF between them) that is not empty.
template <typename Each>
void ForEachLine(std::string_view lines, Each each) {
  for (size_t start = 0; start < lines.size();) {
    size_t end = lines.find("\r\n", start);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(start, end - start);
    start = end + 2;
    if (!line.empty()) each(line);
  }
}

}  // namespace

bool IdleHeadAllowed(std::string_view verb, const HttpEndpoint& endpoint, const HttpSessionOptions& options,
                     std::string_view url, std::string_view extraHeaders) {
  if (verb != "HEAD" || endpoint.secure || !endpoint.login.empty() || !options.proxy.empty() ||
      options.agent.empty()) {
    return false;
  }
  // libcurl's proxies of the environment for http.
  if (Set("http_proxy") || Set("HTTP_PROXY") || Set("all_proxy") || Set("ALL_PROXY")) return false;
  const size_t scheme = url.find("://");
  const size_t slash = scheme == std::string_view::npos ? scheme : url.find('/', scheme + 3);
  if (slash == std::string_view::npos || !PlainTarget(url.substr(slash))) return false;
  // Lines of the caller: "Name: value" each, with a Host line, and none
  // that libcurl would treat as its own.
  bool host = false, ok = true;
  ForEachLine(extraHeaders, [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || TrimHeaderText(line.substr(colon + 1)).empty() ||
        line.find_first_of("\r\n") != std::string_view::npos) {
      ok = false;
      return;
    }
    const std::string_view name = line.substr(0, colon);
    if (SameHeaderName(name, "Host")) {
      if (host) ok = false;
      host = true;
    } else if (!SameHeaderName(name, "Accept") && !SameHeaderName(name, "Range")) {
      ok = false;
    }
  });
  return ok && host;
}

std::string IdleHeadRequest(std::string_view url, std::string_view agent, std::string_view extraHeaders) {
  std::string request = "HEAD ";
  request += url.substr(url.find('/', url.find("://") + 3));
  request += " HTTP/1.1\r\n";
  std::string others;
  bool accept = false;
  ForEachLine(extraHeaders, [&](std::string_view line) {
    const std::string_view name = line.substr(0, line.find(':'));
    if (SameHeaderName(name, "Host")) {
      // libcurl writes the name its own way and the caller's value after it.
      request.append("Host:").append(line.substr(5)).append("\r\n");
      return;
    }
    if (SameHeaderName(name, "Accept")) accept = true;
    others.append(line).append("\r\n");
  });
  request += "User-Agent: ";
  request += agent;
  request += "\r\n";
  if (!accept) request += "Accept: */*\r\n";
  request += others;
  request += "\r\n";
  return request;
}

IdleHeadReader::Step IdleHeadReader::Feed(std::string_view bytes) {
  in_.append(bytes);
  if (in_.size() > 100 * 1024) return step_ = Step::Malformed;
  for (size_t eol; (eol = in_.find('\n', lineStart_)) != std::string::npos;) {
    const std::string_view line(in_.data() + lineStart_, eol + 1 - lineStart_);
    lineStart_ = eol + 1;
    if (blockStart_) {
      if (!PlainStatusLine(line)) return step_ = Step::Malformed;
      blockStart_ = false;
      http10_ = line[7] == '0';
      location_.clear();
    }
    if (line != "\r\n" && line != "\n") {
      const std::string_view t = TrimHeaderText(line);
      if (t.size() > 9 && SameHeaderName(t.substr(0, 9), "Location:"))
        location_ = TrimHeaderText(t.substr(9));
      TakeLine(line);
      continue;
    }
    const uint32_t status = block_.status;
    TakeLine(line);
    if (final_) {
      // Kept alive as libcurl would keep it, unless more came than the answer.
      bool closeLine = false, keepLine = false;
      for (const auto& h : headers_) {
        if (!SameHeaderName(h.first, "Connection")) continue;
        for (size_t at = 0; at < h.second.size();) {
          size_t comma = h.second.find(',', at);
          if (comma == std::string::npos) comma = h.second.size();
          const std::string_view token = TrimHeaderText(std::string_view(h.second).substr(at, comma - at));
          if (SameHeaderName(token, "close")) closeLine = true;
          if (SameHeaderName(token, "keep-alive")) keepLine = true;
          at = comma + 1;
        }
      }
      keep_ = !excess() && !closeLine && !(http10_ && !keepLine);
      return step_ = Step::Final;
    }
    if (status >= 200) {
      // libcurl ignores an empty Location and ends with this answer, its
      // lines already given up.
      status_ = status;
      return step_ = location_.empty() ? Step::NoFollow : Step::Redirect;
    }
    blockStart_ = true;  // an interim answer: the next block follows
  }
  return step_ = Step::More;
}

// A line as the transfer takes it from libcurl (CurlTransfer::OnHeaderLine,
// for an endpoint without a login): a block of 200 and up is the final
// answer unless it is a redirect that libcurl follows.  Any line that is
// blank once trimmed ends a block there.
void IdleHeadReader::TakeLine(std::string_view line) {
  if (block_.Take(line) != HeaderBlock::Line::End) return;
  if (block_.status >= 200 && !final_ && !FollowsRedirect(block_.status, block_.headers)) {
    final_ = true;
    status_ = block_.status;
    headers_ = std::move(block_.headers);
  }
  block_.headers.clear();
}

bool ResolveRedirect(const std::string& url, const std::string& location, std::string* target,
                     bool* otherHost) {
  CURLU* u = curl_url();
  CURLU* first = curl_url();
  char* to = nullptr;
  char* newHost = nullptr;
  char* oldHost = nullptr;
  const bool ok =
      u && first && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(first, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &to, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &newHost, 0) == CURLUE_OK &&
      curl_url_get(first, CURLUPART_HOST, &oldHost, 0) == CURLUE_OK;
  if (ok) {
    *target = to;
    *otherHost = !curl_strequal(newHost, oldHost);
  }
  curl_free(to);
  curl_free(newHost);
  curl_free(oldHost);
  curl_url_cleanup(u);
  curl_url_cleanup(first);
  return ok;
}

void IdleHeadSocket::Drop() const {
  shutdown(socket, SHUT_RDWR);
}

bool IdleHeadSocket::Wait(short events) {
  const auto receive = std::chrono::milliseconds(receiveMs);
  for (;;) {
    const auto idle = SteadyClock::now() - *lastActivity;
    if (idle >= receive) return false;
    pollfd p{socket, events, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(receive - idle).count() + 1;
    const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the next call tells what is wrong
  }
}

IdleHeadSocket::Sent IdleHeadSocket::Send(std::string_view request) {
  pollfd idle{socket, POLLIN | POLLPRI, 0};
  if (poll(&idle, 1, 0) != 0) {
    Drop();
    return Sent::Dead;
  }
  *lastActivity = SteadyClock::now();
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!Wait(POLLOUT)) {
        Drop();
        return Sent::TimedOut;
      }
      continue;
    }
    Drop();
    return Sent::Closed;
  }
  return Sent::Written;
}

IdleHeadSocket::Got IdleHeadSocket::Read(bool justSent, IdleHeadReader* answer, uint32_t* failure) {
  auto fail = [&](uint32_t code) {
    Drop();
    *failure = code;
    return Got::Failed;
  };
  if (justSent && !Wait(POLLIN)) return fail(kInternetTimeout);
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!Wait(POLLIN)) return fail(kInternetTimeout);
      continue;
    }
    if (n <= 0) {
      if (answer->Empty()) {
        Drop();
        return Got::Unanswered;
      }
      return fail(n == 0 ? kInternetInvalidServerResponse : kInternetConnectionReset);
    }
    *lastActivity = SteadyClock::now();
    switch (answer->Feed(std::string_view(buffer, static_cast<size_t>(n)))) {
      case IdleHeadReader::Step::More:
        continue;
      case IdleHeadReader::Step::Malformed:
        return fail(kInternetInvalidServerResponse);
      default:
        return Got::Answer;
    }
  }
}

}  // namespace ov
