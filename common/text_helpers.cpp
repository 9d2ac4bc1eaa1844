/*
 * Splits, searches and writes text byte by byte, folding ASCII letters only, so the bytes of
 * longer UTF-8 sequences must match exactly. SplitWordList and ExtensionListed scan a list in the
 * same way, with the same separators and the same cut at kWordListCapacity; a change to one must
 * be made in the other, or they would see different words.
 */
#include "common/text_helpers.h"

#include <cstring>

namespace ov {

namespace {
bool IsWordSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '.'; }
}  // namespace

std::vector<std::string> SplitWordList(std::string_view list) {
  if (list.size() > kWordListCapacity) list = list.substr(0, kWordListCapacity);
  std::vector<std::string> words;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsWordSeparator(list[i])) ++i;
    size_t start = i;
    while (i < list.size() && !IsWordSeparator(list[i])) ++i;
    // Separators at the end of the list leave start at its end; this test keeps that empty word
    // out.
    if (i > start) words.emplace_back(list.substr(start, i - start));
  }
  return words;
}

size_t FindNoCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return std::string_view::npos;
  const char first = FoldAscii(pattern[0]);
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    // Only a position whose first byte matches is compared further, which is why j starts at 1.
    if (FoldAscii(text[i]) != first) continue;
    size_t j = 1;
    while (j < pattern.size() && FoldAscii(text[i + j]) == FoldAscii(pattern[j])) ++j;
    if (j == pattern.size()) return i;
  }
  return std::string_view::npos;
}

std::string FoldedCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

std::string_view ExtensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // A name ending in "." gives an empty text too, since substr may start at the very end.
  return name.substr(dot + 1);
}

bool ExtensionListed(std::string_view extension, std::string_view list) {
  if (extension.empty()) return false;
  // ".gz" loses just its dot; a text that starts otherwise, such as "a.tar.gz", is cut after its
  // last "." and looks for "gz".
  if (extension[0] == '.') {
    extension.remove_prefix(1);
  } else {
    const size_t dot = extension.rfind('.');
    if (dot == std::string_view::npos) return false;
    extension.remove_prefix(dot + 1);
  }
  if (extension.empty()) return false;
  // The words as SplitWordList cuts them, read in place: this runs for
  // every link of a page.
  if (list.size() > kWordListCapacity) list = list.substr(0, kWordListCapacity);
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && IsWordSeparator(list[i])) ++i;
    const size_t start = i;
    while (i < list.size() && !IsWordSeparator(list[i])) ++i;
    if (i > start && EqualsNoCase(list.substr(start, i - start), extension)) return true;
  }
  return false;
}

void CopyField(char* field, size_t capacity, std::string_view text) {
  // Without any room not even the NUL fits, and capacity - 1 below would wrap around.
  if (capacity == 0) return;
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  // The first byte tells the length and each later one carries six bits: 0x20AC takes the
  // three-byte branch and becomes E2 82 AC.
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace ov
