// The header lines of an HTTP answer as the Linux HTTP seam reads them,
// whether libcurl hands them over (curl_transfer.cpp) or the HEAD over the
// idle connection reads them itself (idle_head.cpp): one block per answer,
// begun by its status line and ended by a blank line.
//
//   HeaderBlock block;
//   for (std::string_view line : lines)
//     if (block.Take(line) == HeaderBlock::Line::End) Decide(block.status, block.headers);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to ASCII case.
inline bool SameHeaderName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// `s` without spaces and tabs before it, nor spaces, tabs, CR and LF after it.
inline std::string_view TrimHeaderText(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The header block being read.
struct HeaderBlock {
  enum class Line {
    Status,  // began a block: `status` is its code, `headers` empty
    Header,  // "Name: value" kept in `headers`, or a line without a colon, dropped
    End,     // the blank line: the block is whole (the caller clears `headers`)
  };

  // Takes one line, its line end included or not.  Any line that begins
  // with "HTTP/" begins a block; its code is the digits after its first space.
  Line Take(std::string_view line);

  uint32_t status = 0;  // of the block's status line; 0 without digits
  HeaderList headers;   // name and value, without the blanks around them
};

// libcurl goes on after an answer with this code and these headers: a
// redirect with a Location line, which it follows (a login's challenge is
// the caller's to judge).
bool FollowsRedirect(uint32_t status, const HeaderList& headers);

}  // namespace ov
