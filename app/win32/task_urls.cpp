#include "app/win32/task_urls.h"

#include <string>
#include <string_view>

#include "common/url_parts.h"
#include "engine/url_host.h"

namespace ov {

bool UrlHostAccepted(const char* url) {
  UrlParts parts;
  if (!CrackUrl(url, &parts) || parts.host.empty()) return false;
  std::string_view authority = FromHostOn(url);
  const size_t end = authority.find_first_of("/?#\\");
  if (end != std::string_view::npos) authority = authority.substr(0, end);
  std::string normal;
  return NormalizeWebAuthority(authority, DefaultPort(parts.kind), &normal);
}

bool TaskHostsAccepted(const TaskSettings& settings) {
  return UrlHostAccepted(settings.startUrl) && UrlHostAccepted(settings.topUrl);
}

}  // namespace ov
