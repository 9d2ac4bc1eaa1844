// How the test server answers a request: what it serves (Lookup) and the
// answer with its faults (Answer).  The rules are in test_server.h.
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "common/text_helpers.h"
#include "tests/support/http_text.h"
#include "tests/support/test_server_connection.h"

namespace ov::testing {
namespace {

// The body as a gzip stream (zlib's gzip wrapper: window bits 15 + 16).
std::string Gzipped(const std::string& body) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return body;
  std::string out(deflateBound(&z, body.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Whether an Accept-Encoding value names gzip (a q of 0 refuses it).
bool AsksForGzip(const std::string& accept) {
  const size_t at = FindNoCase(accept, "gzip");
  if (at == std::string::npos) return false;
  const size_t q = accept.find(";q=0", at);
  const size_t comma = accept.find(',', at);
  return !(q != std::string::npos && (comma == std::string::npos || q < comma) &&
           (q + 4 == accept.size() || accept[q + 4] == ',' || accept[q + 4] == ' ' ||
            accept.compare(q + 4, 2, ".0") == 0));
}

std::string Reason(uint32_t status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string TypeByExtension(const std::string& path) {
  const std::string ext = FoldedCopy(ExtensionOf(path));
  if (ext == "htm" || ext == "html") return "text/html";
  if (ext == "css") return "text/css";
  if (ext == "js") return "application/javascript";
  if (ext == "txt") return "text/plain";
  if (ext == "gif") return "image/gif";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "zip") return "application/zip";
  return "application/octet-stream";
}

// The path of a target in origin form: the absolute form a proxy gets loses
// its scheme and host, and the query goes.
std::string PathOf(const std::string& target, bool withQuery) {
  std::string t = target;
  const size_t scheme = t.find("://");
  if (scheme != std::string::npos && t[0] != '/') {
    const size_t slash = t.find('/', scheme + 3);
    t = slash == std::string::npos ? "/" : t.substr(slash);
  }
  if (!withQuery) {
    const size_t q = t.find('?');
    if (q != std::string::npos) t.resize(q);
  }
  return t;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      std::string byte;
      if (HexDecode(s.substr(i + 1, 2), &byte)) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool ReadFileText(const std::string& path, std::string* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  *out = std::move(text);
  return ok;
}

// "bytes=N-" or "bytes=N-M"; false for anything else.
bool ParseRange(const std::string& value, uint64_t* first, uint64_t* last, bool* open) {
  if (value.compare(0, 6, "bytes=") != 0) return false;
  size_t i = 6;
  auto number = [&](uint64_t* out) {
    const size_t start = i;
    *out = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') *out = *out * 10 + (value[i++] - '0');
    return i > start;
  };
  if (!number(first) || i >= value.size() || value[i] != '-') return false;
  ++i;
  *open = i == value.size();
  if (*open) return true;
  return number(last) && i == value.size() && *last >= *first;
}

}  // namespace

bool TestServer::Lookup(const LoggedRequest& request, TestResource* answer) {
  Handler handler;
  {
    std::lock_guard<std::mutex> g(lock_);
    handler = handler_;
  }
  if (handler && handler(request, answer)) return true;
  std::string root;
  uint32_t delayMs = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (const std::string& key : {PathOf(request.target, true), PathOf(request.target, false)}) {
      auto it = resources_.find(key);
      if (it != resources_.end()) {
        *answer = it->second;
        return true;
      }
    }
    root = root_;
    delayMs = rootDelayMs_;
  }
  if (root.empty()) return false;
  const std::string path = PercentDecoded(PathOf(request.target, false));
  if (path.find("..") != std::string::npos) return false;
  std::string file = root + path;
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    file += file.back() == '/' ? "index.html" : "/index.html";
    if (::stat(file.c_str(), &st) != 0) return false;
  }
  if (!S_ISREG(st.st_mode) || !ReadFileText(file, &answer->body)) return false;
  answer->contentType = TypeByExtension(file);
  answer->lastModified = st.st_mtime;
  answer->delayMs = delayMs;
  return true;
}

bool TestServer::Answer(Connection* c, const LoggedRequest& req, bool* keepAlive) {
  TestResource r;
  if (!Lookup(req, &r)) r = TestStatus(404);
  if (r.delayMs && !Pause(r.delayMs)) return false;
  switch (r.fault) {
    case TestFault::StallBeforeAnswer:
      Pause(0xFFFFFFFFu);
      return false;
    case TestFault::CloseWithoutAnswer:
      return false;
    case TestFault::Garbage:
      c->SendAll("this is no answer\r\nat all\r\n\r\n");
      return false;
    default:
      break;
  }
  const bool head = req.method == "HEAD";
  std::vector<std::string> lines;
  if (!r.login.empty() &&
      HeaderValue(req, "Authorization") != "Basic " + Base64(r.login + ":" + r.password)) {
    r = TestStatus(401);
    lines.push_back("WWW-Authenticate: Basic realm=\"ottervane-test\"");
  }
  if (head && r.headStatus) r.status = r.headStatus;
  std::string body = std::move(r.body);
  if (r.encoding == TestEncoding::Gzip ||
      (r.encoding == TestEncoding::GzipWhenAsked && AsksForGzip(HeaderValue(req, "Accept-Encoding")))) {
    body = Gzipped(body);
    lines.push_back("Content-Encoding: gzip");
  }
  uint64_t first = 0, last = 0;
  bool open = false;
  if (r.status == 200 && r.ranges && ParseRange(HeaderValue(req, "Range"), &first, &last, &open)) {
    const uint64_t size = body.size();
    if (first >= size) {
      r.status = 416;
      lines.push_back("Content-Range: bytes */" + std::to_string(size));
      body.clear();
    } else {
      if (open || last >= size) last = size - 1;
      r.status = 206;
      lines.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(size));
      body = body.substr(first, last - first + 1);
    }
  }
  const std::string connection = FoldedCopy(HeaderValue(req, "Connection"));
  if (r.closeAfter || connection == "close" ||
      (req.requestLine.size() >= 8 &&
       req.requestLine.compare(req.requestLine.size() - 8, 8, "HTTP/1.0") == 0 && connection != "keep-alive"))
    *keepAlive = false;

  const bool noBody = head || r.status == 204 || r.status == 304 || (r.status >= 100 && r.status < 200);
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + Reason(r.status) + "\r\n";
  if (!r.contentType.empty()) out += "Content-Type: " + r.contentType + "\r\n";
  if (r.lastModified) out += "Last-Modified: " + HttpDate(r.lastModified) + "\r\n";
  if (r.chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  } else if (r.status != 204 && r.status != 304) {
    const uint64_t length = head && r.headLength ? r.headLength : body.size();
    out += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  for (const std::string& l : r.extraHeaders) out += l + "\r\n";
  if (!*keepAlive) out += "Connection: close\r\n";
  out += "\r\n";
  if (!c->SendAll(out)) return false;
  if (r.fault == TestFault::StallAfterHeaders) {
    Pause(0xFFFFFFFFu);
    return false;
  }
  if (noBody) return true;

  const bool bodyFault = r.fault == TestFault::StallInBody || r.fault == TestFault::ResetInBody ||
                         r.fault == TestFault::CloseInBody || r.fault == TestFault::Trickle;
  const size_t limit = bodyFault ? std::min<size_t>(r.faultAfter, body.size()) : body.size();
  // Chunks of 700 bytes, so that chunk ends and 512-byte reads do not meet.
  constexpr size_t kChunk = 700;
  const bool pauses = r.pauseMs != 0 && r.pauseAfter < limit;
  for (size_t at = 0; at < limit;) {
    size_t n = std::min(kChunk, limit - at);
    if (pauses && at < r.pauseAfter) n = std::min<size_t>(n, r.pauseAfter - at);
    if (r.chunked) {
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      if (!c->SendAll(size) || !c->SendAll(body.data() + at, n) || !c->SendAll("\r\n", 2)) return false;
    } else if (!c->SendAll(body.data() + at, n)) {
      return false;
    }
    at += n;
    // A body that stops half way for a moment, as over a slow link.
    if (pauses && at == r.pauseAfter && !Pause(r.pauseMs)) return false;
    if (r.pieceDelayMs && !Pause(r.pieceDelayMs)) return false;
  }
  if (r.fault == TestFault::Trickle) {
    for (size_t at = limit; at < body.size(); ++at) {
      if (!Pause(200)) return false;
      if (r.chunked ? !(c->SendAll("1\r\n", 3) && c->SendAll(body.data() + at, 1) && c->SendAll("\r\n", 2))
                    : !c->SendAll(body.data() + at, 1))
        return false;
    }
    return !r.chunked || c->SendAll("0\r\n\r\n", 5);
  }
  if (bodyFault) {
    if (r.fault == TestFault::StallInBody) Pause(0xFFFFFFFFu);
    if (r.fault == TestFault::ResetInBody) {
      // A reset may take data the client has not read yet with it; the
      // moment lets the client read what was sent first, most of the time.
      Pause(100);
      c->reset = true;
    }
    return false;
  }
  if (r.chunked && !c->SendAll("0\r\n\r\n", 5)) return false;
  return true;
}

}  // namespace ov::testing
