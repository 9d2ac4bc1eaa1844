// Names of compound-file elements.  The program's names are 8-bit text; the
// file holds UTF-16.  Bytes map to the first 256 code points (Latin-1) and
// back, which is what the C runtime's default locale does on Windows.
// Names are compared as the format orders them: a shorter name first, names
// of equal length by their upper-case code points.
#pragma once

#include <string>
#include <string_view>

namespace ov {

constexpr size_t kMaxElementNameLength = 31;

std::u16string ElementNameFromText(std::string_view text);
// False when the name holds a code point above 255.
[[nodiscard]] bool ElementNameToText(std::u16string_view name, std::string* text);

// True when the format allows the name for a new element: 1 to 31 code
// points, none of them "/", "\", ":", "!" or NUL.
bool IsValidElementName(std::u16string_view name);

// <0, 0, >0 in the format's order.  Equal names differ at most in case.
int CompareElementNames(std::u16string_view a, std::u16string_view b);

struct ElementNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const { return CompareElementNames(a, b) < 0; }
};

}  // namespace ov
