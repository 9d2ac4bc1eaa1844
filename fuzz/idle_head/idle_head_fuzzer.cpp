// Feeds arbitrary bytes to the HEAD over the idle connection (Linux): as
// the answer a server sent, and as the target and header lines of a
// request (split at the first NUL).
//
// Invariants:
// - the answer reads alike whole, byte by byte and in uneven pieces (its
//   step, status, headers and Location); read whole, it says there was
//   more than the answer exactly when bytes followed its end, and then the
//   connection is not kept;
// - what it ends with is consistent: a final answer is 200 or more and not
//   a redirect libcurl follows, a redirect is a 3xx with a Location of no
//   blanks around it, one not followed has neither Location nor headers,
//   and no header name or value keeps blanks around it or a line end
//   after it;
// - a request it may write has one line for each CR LF, no other CR or LF,
//   and one Host line, and ends with the blank line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/idle_head.h"

namespace {

using ov::IdleHeadReader;
using Step = IdleHeadReader::Step;

bool Trimmed(std::string_view s) {
  return ov::TrimHeaderText(s) == s;
}

// Feeds `answer` in pieces of the sizes `piece` gives, until the reader is
// done; how many bytes it took.
template <typename Piece>
size_t FeedInPieces(std::string_view answer, IdleHeadReader* reader, Piece piece) {
  size_t at = 0;
  while (at < answer.size()) {
    const size_t n = std::min(piece(at), answer.size() - at);
    const Step step = reader->Feed(answer.substr(at, n));
    at += n;
    if (step != Step::More) break;
  }
  return at;
}

bool SameAnswer(IdleHeadReader& a, IdleHeadReader& b) {
  if (a.step() != b.step()) return false;
  if (a.step() == Step::More || a.step() == Step::Malformed) return true;
  return a.status() == b.status() && a.headers() == b.headers() && a.location() == b.location();
}

void CheckAnswer(std::string_view answer) {
  IdleHeadReader whole;
  whole.Feed(answer);
  IdleHeadReader bytes;
  const size_t taken = FeedInPieces(answer, &bytes, [](size_t) { return size_t{1}; });
  IdleHeadReader pieces;
  FeedInPieces(answer, &pieces, [&](size_t at) { return 1 + (at * 7 + answer.size()) % 13; });
  // Past 100 KiB a whole read refuses before it looks at any line.
  if (answer.size() > 100 * 1024) return;
  if (!SameAnswer(whole, bytes) || !SameAnswer(whole, pieces)) __builtin_trap();

  const uint32_t status = whole.status();
  switch (whole.step()) {
    case Step::Final:
      if (whole.excess() != (taken < answer.size())) __builtin_trap();
      if (whole.keep() && whole.excess()) __builtin_trap();
      if (whole.keep() && !bytes.keep()) __builtin_trap();
      if (status < 200 || ov::FollowsRedirect(status, whole.headers())) __builtin_trap();
      break;
    case Step::Redirect:
      if (status < 300 || status >= 400 || whole.location().empty() || !Trimmed(whole.location()))
        __builtin_trap();
      break;
    case Step::NoFollow:
      if (status < 300 || status >= 400 || !whole.location().empty() || !whole.headers().empty())
        __builtin_trap();
      break;
    case Step::More:
    case Step::Malformed:
      break;
  }
  for (const auto& [name, value] : whole.headers())
    if (!Trimmed(name) || !Trimmed(value)) __builtin_trap();
}

void CheckRequest(std::string_view target, std::string_view lines) {
  const std::string url = "http://h:80" + std::string(target);
  if (!ov::IdleHeadAllowed("HEAD", ov::HttpEndpoint{"h", 80, false, "", ""}, ov::HttpSessionOptions{}, url,
                           lines))
    return;
  const std::string request = ov::IdleHeadRequest(url, ov::kHttpAgent, lines);
  if (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) __builtin_trap();
  size_t hosts = 0;
  for (size_t start = 0; start < request.size() - 2;) {
    const size_t end = request.find("\r\n", start);
    const std::string_view line = std::string_view(request).substr(start, end - start);
    if (line.empty() || line.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
    if (ov::SameHeaderName(line.substr(0, line.find(':')), "Host")) ++hosts;
    start = end + 2;
  }
  if (hosts != 1 || request.compare(0, 6, "HEAD /") != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckAnswer(input);
  const size_t nul = input.find('\0');
  if (nul != std::string_view::npos) CheckRequest(input.substr(0, nul), input.substr(nul + 1));
  return 0;
}
