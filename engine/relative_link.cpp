#include "engine/relative_link.h"

#include "common/byte_set.h"
#include "engine/browser_name.h"
#include "engine/local_name.h"
#include "platform/path.h"

namespace ov {

bool IsRelativePath(std::string_view link) {
  if (link.empty() || link[0] == '/' || link[0] == '\\') return false;
  const size_t colon = link.find(':');
  static constexpr ByteSet kPathEnd("/\\?#");
  return colon == std::string_view::npos || FindFirstOf(link, kPathEnd) < colon;
}

RelativeLink::RelativeLink(std::string_view storeFolder, std::string_view pageLocalPath,
                           std::string_view localPath) {
  if (pageLocalPath.size() > storeFolder.size())
    for (char c : pageLocalPath.substr(storeFolder.size()))
      if (c == kPathSeparator) ++ups_;
  if (localPath.size() > storeFolder.size()) below_ = localPath.substr(storeFolder.size());
}

bool RelativeLink::Fits() const {
  return size() <= kMaxLocalName;
}

bool RelativeLink::SpelledBy(std::string_view link, bool browserLinks) const {
  if (link.size() < ups_ * 3) return false;
  for (size_t i = 0; i < ups_; ++i)
    if (link[i * 3] != '.' || link[i * 3 + 1] != '.' || link[i * 3 + 2] != kPathSeparator) return false;
  const std::string_view rest = link.substr(ups_ * 3);
  return browserLinks ? IsBrowserLinkOf(rest, below_) : rest == below_;
}

void RelativeLink::AppendTo(std::string* out, bool browserLinks) const {
  out->reserve(out->size() + size() + (browserLinks ? 16 : 0));
  for (size_t i = 0; i < ups_; ++i) {
    *out += "..";
    *out += kPathSeparator;
  }
  if (browserLinks) {
    AppendBrowserLink(out, below_);
  } else {
    out->append(below_);
  }
}

std::string RelativeLink::Text(bool browserLinks) const {
  std::string out;
  AppendTo(&out, browserLinks);
  return out;
}

}  // namespace ov
