#include "engine/url_range.h"

#include "common/text_helpers.h"
#include "common/url_parts.h"

namespace ov {

size_t TopFolderSize(std::string_view topPath) {
  const std::string_view path = topPath.substr(0, topPath.find_first_of("?#"));
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? topPath.size() : slash + 1;
}

UrlRange::UrlRange(std::string_view topUrl) {
  const std::string_view fromHost = FromHostOn(topUrl);
  // A top URL without a path ("http://h") is its host's whole text.
  fromHost_.assign(
      fromHost.find('/') == std::string_view::npos ? fromHost : fromHost.substr(0, TopFolderSize(fromHost)));
  UrlView top;
  if (!CrackUrlView(topUrl, &top)) return;
  cracked_ = true;
  host_.assign(top.host);
  path_.assign(top.path.substr(0, TopFolderSize(top.path)));
  hostAndPath_ = host_ + path_;
}

bool UrlRange::Contains(std::string_view url) const {
  UrlView cracked;
  return CrackUrlView(url, &cracked, CrackMode::AllowOpaque) && Contains(cracked.host, FromHostOn(url));
}

bool UrlRange::Contains(std::string_view host, std::string_view fromHost) const {
  return OnHost(host) && HasPrefixNoCase(fromHost, fromHost_);
}

bool UrlRange::OnHost(std::string_view host) const {
  return EqualsNoCase(host, host_);
}

bool UrlRange::BeginsWithTop(std::string_view url) const {
  return HasPrefixNoCase(FromHostOn(url), fromHost_);
}

bool UrlRange::ContainsPath(std::string_view path) const {
  return HasPrefixNoCase(path, path_);
}

bool UrlRange::ContainsKey(std::string_view hostAndPath) const {
  return cracked_ && HasPrefixNoCase(hostAndPath, hostAndPath_);
}

}  // namespace ov
