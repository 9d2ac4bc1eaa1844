#include "app/win32/task_urls.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/url_host.h"

namespace ov {

bool UrlHostAccepted(const char* url, std::string* normal) {
  UrlParts parts;
  if (!CrackUrl(url, &parts) || parts.host.empty()) return false;
  std::string written;
  if (!NormalizeWebUrlAuthority(url, DefaultPort(parts.kind), &written)) return false;
  if (normal) *normal = std::move(written);
  return true;
}

bool TaskHostsAccepted(Task* task) {
  std::string start, top;
  if (!UrlHostAccepted(task->settings().startUrl, &start) || !UrlHostAccepted(task->settings().topUrl, &top))
    return false;
  if (start != task->settings().startUrl || top != task->settings().topUrl) {
    task->EditSettings([&](TaskSettings& s, RunTexts&) {
      CopyField(s.startUrl, start);
      CopyField(s.topUrl, top);
    });
  }
  return true;
}

}  // namespace ov
