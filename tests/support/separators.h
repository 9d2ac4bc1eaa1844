// Writing expected local paths once for both platforms: "/" in the text
// stands for the platform separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/path.h"

namespace ov {

inline std::string Sep(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = kPathSeparator;
  return out;
}

}  // namespace ov
