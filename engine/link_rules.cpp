#include "engine/link_rules.h"

#include <initializer_list>

#include "common/text_helpers.h"

namespace ov {

namespace {

bool ExtensionStartsWithAny(std::string_view text, std::initializer_list<std::string_view> patterns) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view tail = text.substr(dot);
  for (std::string_view p : patterns)
    if (HasPrefixNoCase(tail, p)) return true;
  return false;
}

}  // namespace

bool IsArchive(std::string_view text) {
  return ExtensionStartsWithAny(
      text, {".ZIP", ".TAR", ".GZ", ".RPM", ".LHA", ".LZH", ".ARC", ".RAR", ".ARJ", ".Z"});
}

bool IsExecutable(std::string_view text) {
  return ExtensionStartsWithAny(text, {".EXE", ".COM"});
}

bool IsMedia(std::string_view text) {
  return ExtensionStartsWithAny(text, {".GIF", ".PNG", ".JPG", ".WMF", ".WAV", ".MID", ".AIF", ".SND"});
}

bool IsPageName(std::string_view text) {
  return ExtensionStartsWithAny(text,
                                {".HTM", ".SHTM", ".ASP", ".CGI", ".PHP", ".PL", ".EXE?", ".DLL?", ".PM"});
}

}  // namespace ov
