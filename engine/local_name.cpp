#include "engine/local_name.h"

#include <cstdint>

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "engine/browser_name.h"
#include "engine/url_range.h"
#include "platform/path.h"
#include "platform/percent.h"

namespace ov {

namespace {

constexpr std::string_view kQueryMark = "_&q&_";

// The next "/" of URL text at or after `from`, or npos: segments are short,
// and a byte loop costs less than a call to memchr for each.
size_t NextSlash(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == '/') return i;
  return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view what) {
  return at <= text.size() && HasPrefixNoCase(text.substr(at), what);
}

// Length of the device name that `segment` begins with, or 0.  The longer
// names come first, so CONIN$ is not read as CON.
size_t DeviceNameAtStart(std::string_view segment) {
  // Every device name starts with one of these; most segments start with
  // none of them.
  if (segment.size() < 3) return 0;
  const auto code = [](char a, char b, char c) {
    return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 | static_cast<unsigned char>(c);
  };
  const uint32_t start = code(FoldAscii(segment[0]), FoldAscii(segment[1]), FoldAscii(segment[2]));
  if (start != code('c', 'o', 'n') && start != code('p', 'r', 'n') && start != code('a', 'u', 'x') &&
      start != code('n', 'u', 'l') && start != code('c', 'o', 'm') && start != code('l', 'p', 't'))
    return 0;
  static const std::string_view kFixed[] = {"CONIN$", "CONOUT$", "CON", "PRN", "AUX", "NUL"};
  for (std::string_view d : kFixed)
    if (HasPrefixNoCase(segment, d)) return d.size();
  if (segment.size() >= 4 && (HasPrefixNoCase(segment, "COM") || HasPrefixNoCase(segment, "LPT")) &&
      segment[3] >= '0' && segment[3] <= '9')
    return 4;
  return 0;
}

// Whether the rest of a segment after a device name leaves it a device
// name for Windows: nothing, or spaces up to the end or to a dot.  A space
// or dot may also stand written as %20 or %2E.
bool RestKeepsDevice(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '.' || StartsWithNoCase(rest, i, "%2E")) return true;
    if (rest[i] == ' ') {
      ++i;
    } else if (StartsWithNoCase(rest, i, "%20")) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The length of the device name that makes `segment` a device, or 0.
size_t DeviceLength(std::string_view segment) {
  const size_t n = DeviceNameAtStart(segment);
  return n > 0 && RestKeepsDevice(segment.substr(n)) ? n : 0;
}

// Appends one segment of URL text as a file name; `mark` is where in it
// the first "?" of the text stands, written as the query mark, or npos.
void AppendSegment(std::string* out, std::string_view segment, size_t mark) {
  const size_t start = out->size();
  if (mark == std::string_view::npos) {
    AppendPercentEncoded(out, segment, PercentSet::LocalName);
  } else {
    AppendPercentEncoded(out, segment.substr(0, mark), PercentSet::LocalName);
    *out += kQueryMark;
    AppendPercentEncoded(out, segment.substr(mark + 1), PercentSet::LocalName);
  }
  if (const size_t device = DeviceLength(std::string_view(*out).substr(start))) out->insert(start + device, 1, '_');
  // Windows drops dots at the end of a name; a segment of dots only ("."
  // and "..") would be walked.  Either way the dots are written as %2E.
  size_t keep = out->size();
  while (keep > start && (*out)[keep - 1] == '.') --keep;
  const size_t dots = out->size() - keep;
  out->resize(keep);
  for (size_t i = 0; i < dots; ++i) *out += "%2E";
}

// The folder page of URL text that names a folder, or the text's own name.
void AppendFolderPage(std::string_view urlText, std::string* local) {
  if (local->empty()) return;
  if (local->back() != kPathSeparator) {
    if (!NamesFolderPage(urlText)) return;
    *local += kPathSeparator;
  }
  *local += kFolderPageName;
}

// Appends EncodeLocalText(urlText).
void AppendLocalText(std::string* out, std::string_view urlText) {
  const size_t query = urlText.find('?');
  bool leading = true;
  size_t start = 0;
  while (true) {
    const size_t slash = NextSlash(urlText, start);
    const std::string_view segment =
        urlText.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const bool last = slash == std::string_view::npos;
    if (!(leading && segment.empty() && !last)) {
      leading = false;
      const bool marked = query >= start && query - start < segment.size();
      AppendSegment(out, segment, marked ? query - start : std::string_view::npos);
      if (!last) *out += kPathSeparator;
    }
    if (last) break;
    start = slash + 1;
  }
}

// KeyPath's last step on the path from `begin` of *path: ".../default0.htm"
// is the folder ".../".
void FolderPageToFolder(std::string* path, size_t begin) {
  constexpr std::string_view kPage = kFolderPageName;
  const std::string_view own = std::string_view(*path).substr(begin);
  if (own.size() <= kPage.size() || own.find(kQueryMark) != std::string_view::npos) return;
  const size_t at = own.size() - kPage.size();
  if (own[at - 1] == '/' && EqualsNoCase(own.substr(at), kPage)) path->resize(begin + at);
}

}  // namespace

bool NamesFolderPage(std::string_view urlText) {
  const size_t slash = urlText.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? urlText : urlText.substr(slash + 1);
  // Judged alike on a URL and on the local name a link was rewritten to:
  // an escaped dot and the query mark count as "." and "?".
  static constexpr ByteSet kDotOrQuery(".?");
  return !last.empty() && FindFirstOf(last, kDotOrQuery) == std::string_view::npos &&
         urlText.find('?') == std::string_view::npos && FindNoCase(last, "%2E") == std::string_view::npos &&
         urlText.find(kQueryMark) == std::string_view::npos;
}

std::string PartialName(std::string_view localPath) {
  std::string name(localPath);
  name += "{p}";
  return name;
}

std::string WithTrailingSeparator(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != kPathSeparator) out += kPathSeparator;
  return out;
}

std::string EncodeLocalText(std::string_view urlText) {
  std::string out;
  out.reserve(urlText.size() + 16);
  AppendLocalText(&out, urlText);
  return out;
}

bool MakeLocalName(std::string_view storeFolder, std::string_view urlText, std::string* out,
                   std::optional<LinkRole> browserRole) {
  std::string local;
  if (!MakeLocalNameIn(storeFolder, urlText, &local, browserRole)) return false;
  *out = std::move(local);
  return true;
}

bool MakeLocalNameIn(std::string_view storeFolder, std::string_view urlText, std::string* room,
                     std::optional<LinkRole> browserRole) {
  if (storeFolder.empty()) return false;
  std::string& local = *room;
  local.clear();
  local.reserve(storeFolder.size() + urlText.size() + 24);
  local.append(storeFolder);
  if (local.back() != kPathSeparator) local += kPathSeparator;
  AppendLocalText(&local, urlText);
  AppendFolderPage(urlText, &local);
  // The last segment of the name is the one after the last separator,
  // as AppendBrowserExtension reads it: no segment holds a separator.
  if (browserRole) AppendBrowserExtensionFor(&local, *browserRole);
  return local.size() <= kMaxLocalName;
}

std::string KeyPath(std::string_view urlPath, bool browserNames) {
  std::string out;
  AppendKeyPath(&out, urlPath, browserNames);
  return out;
}

void AppendKeyPath(std::string* to, std::string_view urlPathText, bool browserNames) {
  const std::string_view urlPath = browserNames ? WithoutBrowserExtensionView(urlPathText) : urlPathText;
  std::string& out = *to;
  const size_t begin = out.size();
  out.reserve(begin + urlPath.size());
  size_t start = 0;
  while (true) {
    const size_t slash = NextSlash(urlPath, start);
    std::string_view segment =
        urlPath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const size_t device = DeviceNameAtStart(segment);
    if (device > 0 && device < segment.size() && segment[device] == '_' &&
        RestKeepsDevice(segment.substr(device + 1))) {
      out.append(segment.substr(0, device));
      out.append(segment.substr(device + 1));
    } else {
      out.append(segment);
    }
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  FolderPageToFolder(&out, begin);
  const size_t mark = out.find(kQueryMark, begin);
  if (mark != std::string::npos) out.replace(mark, kQueryMark.size(), 1, '?');
}

bool StartPageLocalName(std::string_view storeFolder, std::string_view startPath, std::string_view topPath,
                        std::string* out, bool browserNames) {
  if (storeFolder.empty()) return false;
  // The range's folder (url_range.h); a top path without "/" is none.
  const size_t topDir = topPath.find('/') == std::string_view::npos ? 0 : TopFolderSize(topPath);
  const std::string_view rest = startPath.size() > topDir ? startPath.substr(topDir) : std::string_view{};
  std::string local = WithTrailingSeparator(storeFolder);
  local += EncodeLocalText(rest);
  // A start path that ends in "/" (or leaves no name) is the folder's page.
  AppendFolderPage(rest, &local);
  // The start URL is a page as far as its name says so, as a link's is;
  // its answer may show otherwise either way (the file is renamed then).
  if (browserNames) AppendBrowserExtensionFor(&local, LinkRole::Navigation);
  if (local.size() > kMaxLocalName) return false;
  *out = std::move(local);
  return true;
}

}  // namespace ov
