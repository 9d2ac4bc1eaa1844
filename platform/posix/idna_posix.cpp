#include <idn2.h>

#include <cstdlib>
#include <string>

#include "platform/idna.h"

namespace ov {

bool HostToAscii(std::string_view utf8Host, std::string* ascii) {
  const std::string input(utf8Host);
  char* out = nullptr;
  // Non-transitional UTS #46 mapping, as the URL Standard asks.
  if (idn2_to_ascii_8z(input.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) return false;
  *ascii = out;
  idn2_free(out);
  for (char& c : *ascii)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return true;
}

}  // namespace ov
