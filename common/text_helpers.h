// The text helpers shared by the engine and the settings: word lists and
// ASCII case-insensitive search.  Only the letters A-Z and a-z are folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// Largest word-list text that is split; longer texts are cut there.
constexpr size_t kWordListCapacity = 1024;

// Cuts a word list into words: every run of ",", ";", " " and "." separates
// words, and no word is empty.  "tar.gz" gives two words.
std::vector<std::string> SplitWordList(std::string_view list);

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the code point `cp` as UTF-8; a NUL, a surrogate or a value past
// Unicode is written as U+FFFD.
void AppendUtf8(std::string* out, uint32_t cp);
// Position of the first occurrence of `pattern` in `text`, or npos.  An
// empty pattern is found at 0.
size_t FindNoCase(std::string_view text, std::string_view pattern);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Texts compared this way are mostly equal as they stand (hosts, top
  // URLs): one memcmp tells that before any byte is folded.
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}
inline bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}
// A copy with A-Z folded to a-z.
std::string FoldedCopy(std::string_view text);

// `extension` is the text from the last "." of a file name (a leading "."
// is skipped); true when it equals a word of the list, ignoring case.  A
// text without "." gives false.
bool ExtensionListed(std::string_view extension, std::string_view list);
// The text after the last "." of a name; empty when it has none.
std::string_view ExtensionOf(std::string_view name);

// Copies `text` into a fixed field of `capacity` bytes, cut to capacity - 1
// characters, NUL-terminated.
void CopyField(char* field, size_t capacity, std::string_view text);
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  CopyField(field, N, text);
}

}  // namespace ov
