#include "tasks/element_name.h"

namespace ov {
namespace {

// Simple upper case of the code points a name can take from 8-bit text;
// others are compared as they are.
char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x039C;                      // micro sign -> Greek capital mu
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x0178;                      // y with diaeresis
  return c;
}

}  // namespace

std::u16string ElementNameFromText(std::string_view text) {
  std::u16string name;
  name.reserve(text.size());
  for (char c : text) name.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return name;
}

bool ElementNameToText(std::u16string_view name, std::string* text) {
  std::string out;
  out.reserve(name.size());
  for (char16_t c : name) {
    if (c > 0xFF) return false;
    out.push_back(static_cast<char>(c));
  }
  text->swap(out);
  return true;
}

bool IsValidElementName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxElementNameLength) return false;
  for (char16_t c : name) {
    if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
  }
  return true;
}

int CompareElementNames(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperCase(a[i]);
    const char16_t y = UpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace ov
