#include "platform/posix/header_block.h"

namespace ov {

HeaderBlock::Line HeaderBlock::Take(std::string_view line) {
  line = TrimHeaderText(line);
  if (line.substr(0, 5) == "HTTP/") {
    headers.clear();
    headers.reserve(16);  // an answer's usual count, in one allocation
    status = 0;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        status = status * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return Line::Status;
  }
  if (line.empty()) return Line::End;
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    headers.emplace_back(std::string(TrimHeaderText(line.substr(0, colon))),
                         std::string(TrimHeaderText(line.substr(colon + 1))));
  }
  return Line::Header;
}

bool FollowsRedirect(uint32_t status, const HeaderList& headers) {
  if (status < 300 || status >= 400) return false;
  for (const auto& h : headers)
    if (SameHeaderName(h.first, "Location")) return true;
  return false;
}

}  // namespace ov
