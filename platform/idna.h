// Host names with letters beyond ASCII in their ASCII form ("bücher.example"
// is "xn--bcher-kva.example"), as browsers send them: UTS #46 processing,
// not transitional.  libidn2 on Linux, IdnToAscii on Windows.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// The ASCII form of a UTF-8 host name, lower-cased.  False when the name
// is no valid international name.
[[nodiscard]] bool HostToAscii(std::string_view utf8Host, std::string* ascii);

}  // namespace ov
