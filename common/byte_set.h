// A set of bytes tested by table, for the inner loops that read pages and
// links byte by byte: std::string_view::find_first_of with a set calls
// memchr on the set for every byte of the text.
//
//   constexpr ByteSet kQueryOrFragment("?#");
//   size_t stop = FindFirstOf(link, kQueryOrFragment);
#pragma once

#include <cstddef>
#include <string_view>

namespace ov {

struct ByteSet {
  bool has[256] = {};
  constexpr explicit ByteSet(std::string_view bytes) {
    for (char c : bytes) has[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
};

// Position of the first byte of `text` at or after `from` that is in `set`,
// or npos.
constexpr size_t FindFirstOf(std::string_view text, const ByteSet& set, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i)
    if (set(text[i])) return i;
  return std::string_view::npos;
}

// Position of the last byte of `text` that is in `set`, or npos.
constexpr size_t FindLastOf(std::string_view text, const ByteSet& set) {
  for (size_t i = text.size(); i > 0; --i)
    if (set(text[i - 1])) return i - 1;
  return std::string_view::npos;
}

}  // namespace ov
