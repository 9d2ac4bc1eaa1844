#include "engine/path_index.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov {
namespace {

// The index hashes and compares eight bytes at a time: only A-Z meet
// their small letters, whatever the length and wherever the byte falls in
// the words (the last word overlaps the one before it).
TEST(PathIndex, PathsMatchIgnoringAsciiCaseOnlyAtEveryLength) {
  const NoCaseHash hash;
  const NoCaseEqual equal;
  // Pairs of bytes that are one letter ignoring case, and pairs that are not.
  const std::vector<std::pair<char, char>> same = {{'A', 'a'}, {'Z', 'z'}, {'M', 'm'}, {'q', 'q'}, {'/', '/'}};
  const std::vector<std::pair<char, char>> differ = {
      {'@', '`'}, {'[', '{'}, {'a', 'b'}, {'A', 'b'}, {'\xc1', '\xe1'}, {'\xda', '\xfa'}, {'\x80', '\x00'}, {'~', '^'}};
  for (size_t size = 1; size <= 25; ++size) {
    for (size_t at = 0; at < size; ++at) {
      std::string a(size, 'x'), b(size, 'X');
      for (size_t i = 0; i < size; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
      for (const auto& [x, y] : same) {
        a[at] = x;
        b[at] = y;
        EXPECT_TRUE(equal(a, b)) << size << " " << at << " " << x << y;
        EXPECT_EQ(hash(a), hash(b)) << size << " " << at << " " << x << y;
      }
      for (const auto& [x, y] : differ) {
        a[at] = x;
        b[at] = y;
        EXPECT_FALSE(equal(a, b)) << size << " " << at << " " << int(x) << " " << int(y);
      }
    }
    // A text and its prefix, or the same text with a NUL behind it, differ.
    const std::string text(size, 'k');
    EXPECT_FALSE(equal(text, text.substr(0, size - 1)));
    EXPECT_NE(hash(text), hash(text.substr(0, size - 1))) << size;
    EXPECT_NE(hash(text), hash(text + std::string(1, '\0'))) << size;
  }
  EXPECT_TRUE(equal("", ""));
  EXPECT_EQ(hash(""), hash(std::string_view()));
}

}  // namespace
}  // namespace ov
