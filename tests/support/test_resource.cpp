#include "tests/support/test_resource.h"

#include <cstdlib>

#include "common/text_helpers.h"

namespace ov::testing {

TestResource TestPage(std::string body, std::string contentType) {
  TestResource r;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

TestResource TestRedirect(uint32_t status, std::string location) {
  TestResource r;
  r.status = status;
  r.location = std::move(location);
  r.body = "moved";
  return r;
}

TestResource TestStatus(uint32_t status) {
  TestResource r;
  r.status = status;
  r.body = "status " + std::to_string(status);
  return r;
}

std::vector<std::string> LoggedRequest::Lines(std::string_view name) const {
  std::vector<std::string> out;
  for (const std::string& line : headerLines) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && EqualsNoCase(std::string_view(line).substr(0, colon), name))
      out.push_back(line);
  }
  return out;
}

std::string HexEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

bool HexDecode(std::string_view hex, std::string* bytes) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2) return false;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  *bytes = std::move(out);
  return true;
}

namespace {

// Fields are "key=value" separated by spaces; texts are in hex, so that no
// value holds a space or a line feed.
class FieldWriter {
 public:
  void Num(const char* key, int64_t v) { Add(key, std::to_string(v)); }
  void Text(const char* key, std::string_view v) { Add(key, HexEncode(v)); }
  std::string Done() { return std::move(out_); }

 private:
  void Add(const char* key, const std::string& v) {
    if (!out_.empty()) out_.push_back(' ');
    out_ += key;
    out_.push_back('=');
    out_ += v;
  }
  std::string out_;
};

// Calls field(key, value) for each field; false when one is malformed or
// field refuses it.
template <typename F>
bool ForEachField(std::string_view text, F field) {
  while (!text.empty()) {
    size_t end = text.find(' ');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(0, end);
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) return false;
    if (!field(item.substr(0, eq), item.substr(eq + 1))) return false;
  }
  return true;
}

bool ToNum(std::string_view v, int64_t* out) {
  if (v.empty()) return false;
  const std::string s(v);
  char* end = nullptr;
  *out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0;
}

}  // namespace

std::string EncodeResource(const TestResource& r) {
  FieldWriter w;
  w.Num("status", r.status);
  w.Text("body", r.body);
  w.Text("type", r.contentType);
  w.Num("modified", r.lastModified);
  w.Num("chunked", r.chunked);
  w.Num("ranges", r.ranges);
  w.Text("location", r.location);
  w.Text("login", r.login);
  w.Text("password", r.password);
  w.Num("head", r.headStatus);
  w.Num("headlength", static_cast<int64_t>(r.headLength));
  w.Num("delay", r.delayMs);
  w.Num("pace", r.pieceDelayMs);
  w.Num("fault", static_cast<int>(r.fault));
  w.Num("after", r.faultAfter);
  w.Num("pauseafter", r.pauseAfter);
  w.Num("pausems", r.pauseMs);
  w.Num("close", r.closeAfter);
  w.Num("encoding", static_cast<int>(r.encoding));
  for (const std::string& h : r.extraHeaders) w.Text("header", h);
  return w.Done();
}

bool DecodeResource(std::string_view text, TestResource* r) {
  *r = TestResource{};
  return ForEachField(text, [r](std::string_view key, std::string_view value) {
    int64_t n = 0;
    std::string s;
    const bool isNum = ToNum(value, &n);
    if (key == "status" && isNum)
      r->status = static_cast<uint32_t>(n);
    else if (key == "modified" && isNum)
      r->lastModified = n;
    else if (key == "chunked" && isNum)
      r->chunked = n != 0;
    else if (key == "ranges" && isNum)
      r->ranges = n != 0;
    else if (key == "head" && isNum)
      r->headStatus = static_cast<uint32_t>(n);
    else if (key == "headlength" && isNum)
      r->headLength = static_cast<uint64_t>(n);
    else if (key == "delay" && isNum)
      r->delayMs = static_cast<uint32_t>(n);
    else if (key == "pace" && isNum)
      r->pieceDelayMs = static_cast<uint32_t>(n);
    else if (key == "fault" && isNum)
      r->fault = static_cast<TestFault>(n);
    else if (key == "after" && isNum)
      r->faultAfter = static_cast<uint32_t>(n);
    else if (key == "pauseafter" && isNum)
      r->pauseAfter = static_cast<uint32_t>(n);
    else if (key == "pausems" && isNum)
      r->pauseMs = static_cast<uint32_t>(n);
    else if (key == "close" && isNum)
      r->closeAfter = n != 0;
    else if (key == "encoding" && isNum)
      r->encoding = static_cast<TestEncoding>(n);
    else if (!HexDecode(value, &s))
      return false;
    else if (key == "body")
      r->body = std::move(s);
    else if (key == "type")
      r->contentType = std::move(s);
    else if (key == "location")
      r->location = std::move(s);
    else if (key == "login")
      r->login = std::move(s);
    else if (key == "password")
      r->password = std::move(s);
    else if (key == "header")
      r->extraHeaders.push_back(std::move(s));
    else
      return false;
    return true;
  });
}

std::string EncodeRequest(const LoggedRequest& r) {
  FieldWriter w;
  w.Num("connection", r.connection);
  w.Num("port", r.port);
  w.Text("line", r.requestLine);
  w.Text("method", r.method);
  w.Text("target", r.target);
  for (const std::string& h : r.headerLines) w.Text("header", h);
  return w.Done();
}

bool DecodeRequest(std::string_view text, LoggedRequest* r) {
  *r = LoggedRequest{};
  return ForEachField(text, [r](std::string_view key, std::string_view value) {
    int64_t n = 0;
    std::string s;
    if (key == "connection" && ToNum(value, &n))
      r->connection = static_cast<uint32_t>(n);
    else if (key == "port" && ToNum(value, &n))
      r->port = static_cast<uint16_t>(n);
    else if (!HexDecode(value, &s))
      return false;
    else if (key == "line")
      r->requestLine = std::move(s);
    else if (key == "method")
      r->method = std::move(s);
    else if (key == "target")
      r->target = std::move(s);
    else if (key == "header")
      r->headerLines.push_back(std::move(s));
    else
      return false;
    return true;
  });
}

}  // namespace ov::testing
