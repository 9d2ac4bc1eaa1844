#include "engine/url_combine.h"

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "engine/url_host.h"

namespace ov {

namespace {

// The five components of a URI reference (RFC 3986, appendix B), as views
// into the text that was split.
struct Reference {
  bool hasScheme = false;
  std::string_view scheme;  // as written
  bool hasAuthority = false;
  std::string_view authority;
  std::string_view path;
  bool hasQuery = false;
  std::string_view query;
  bool hasFragment = false;
  std::string_view fragment;
};

constexpr ByteSet kSchemeEnd(":/\\?#");
constexpr ByteSet kAuthorityEnd("/?#");
constexpr ByteSet kQueryOrFragment("?#");

bool IsSchemeText(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && (i == 0 || !other)) return false;
  }
  return true;
}

// The scheme at the start of `text`, or empty: the text before a ":" that
// comes before any "/", "\", "?" or "#".
std::string_view SchemeOf(std::string_view text) {
  const size_t end = FindFirstOf(text, kSchemeEnd);
  if (end == std::string_view::npos || text[end] != ':') return {};
  const std::string_view s = text.substr(0, end);
  return IsSchemeText(s) ? s : std::string_view{};
}

bool IsWebScheme(std::string_view scheme) {
  return EqualsNoCase(scheme, "http") || EqualsNoCase(scheme, "https");
}

Reference Split(std::string_view s) {
  Reference r;
  const std::string_view scheme = SchemeOf(s);
  if (!scheme.empty()) {
    r.hasScheme = true;
    r.scheme = scheme;
    s.remove_prefix(scheme.size() + 1);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    const size_t end = FindFirstOf(s, kAuthorityEnd);
    r.hasAuthority = true;
    r.authority = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  }
  const size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    r.hasFragment = true;
    r.fragment = s.substr(hash + 1);
    s = s.substr(0, hash);
  }
  const size_t question = s.find('?');
  if (question != std::string_view::npos) {
    r.hasQuery = true;
    r.query = s.substr(question + 1);
    s = s.substr(0, question);
  }
  r.path = s;
  return r;
}

// Whether a path has a "." or ".." segment, the only ones that removing
// dot segments changes.
bool HasDotSegment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

// RFC 3986, section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../" || in == "/..") {
      const bool last = in.size() == 3;
      in.remove_prefix(3);
      const size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
      if (last) {
        out += '/';
        break;
      }
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      // Move the first segment, with its leading "/", to the output.
      const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      const std::string_view segment = in.substr(0, next);
      out.append(segment);
      in.remove_prefix(segment.size());
    }
  }
  return out;
}

// The same on *path in place; a path without dot segments stays as it is.
void RemoveDotSegmentsIn(std::string* path) {
  if (HasDotSegment(*path)) *path = RemoveDotSegments(*path);
}

// RFC 3986, section 5.2.3.
std::string Merge(const Reference& base, std::string_view path) {
  std::string merged;
  if (base.hasAuthority && base.path.empty()) {
    merged.reserve(path.size() + 1);
    merged += '/';
  } else {
    const size_t slash = base.path.rfind('/');
    if (slash != std::string_view::npos) {
      merged.reserve(slash + 1 + path.size());
      merged.append(base.path.substr(0, slash + 1));
    }
  }
  merged.append(path);
  return merged;
}

// The link as a browser reads it: no surrounding blanks, no tabs or line
// breaks, and for web URLs "\" read as "/" before the query.  Returns a
// view of `reference` when nothing changes, else of *scratch.
std::string_view Clean(std::string_view reference, bool webBase, std::string* scratch) {
  size_t begin = 0, end = reference.size();
  while (begin < end && static_cast<unsigned char>(reference[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(reference[end - 1]) <= 0x20) --end;
  std::string_view s = reference.substr(begin, end - begin);
  // One look at every byte for what may have to change: most links hold
  // neither tabs, line breaks nor backslashes.
  bool tabs = false, backslashes = false;
  for (char c : s) {
    if (c == '\\') backslashes = true;
    if (c == '\t' || c == '\n' || c == '\r') tabs = true;
  }
  if (!tabs && !backslashes) return s;
  bool copied = false;
  if (tabs) {
    scratch->clear();
    scratch->reserve(s.size());
    for (char c : s)
      if (c != '\t' && c != '\n' && c != '\r') *scratch += c;
    s = *scratch;
    copied = true;
  }
  const std::string_view scheme = SchemeOf(s);
  if (scheme.empty() ? webBase : IsWebScheme(scheme)) {
    const size_t stop = FindFirstOf(s, kQueryOrFragment);
    const size_t backslash = s.find('\\');
    if (backslash != std::string_view::npos && backslash < stop) {
      if (!copied) {
        scratch->assign(s);
        s = *scratch;
      }
      for (size_t i = backslash; i < scratch->size() && i < stop; ++i)
        if ((*scratch)[i] == '\\') (*scratch)[i] = '/';
    }
  }
  return s;
}

// The slashes before a web URL's host, as browsers count them: any number
// of them ("http:///h/x", "///h/x") starts the host, and a web scheme other
// than the base's needs none ("https:h/x").  Returns `s` when nothing
// changes, else a view of *scratch.
std::string_view WebSlashes(std::string_view s, std::string_view baseScheme, std::string* scratch) {
  const std::string_view scheme = SchemeOf(s);
  if (!scheme.empty() && !IsWebScheme(scheme)) return s;
  const size_t restAt = scheme.empty() ? 0 : scheme.size() + 1;
  const std::string_view rest = s.substr(restAt);
  const bool otherScheme = !scheme.empty() && !EqualsNoCase(scheme, baseScheme);
  if (!otherScheme && rest.substr(0, 2) != "//") return s;
  const size_t host = rest.find_first_not_of('/');
  if (host == 2) return s;  // already two
  scratch->assign(s.substr(0, restAt));
  *scratch += "//";
  if (host != std::string_view::npos) scratch->append(rest.substr(host));
  return *scratch;
}

}  // namespace

bool CombineUrl(std::string_view baseText, std::string_view referenceText, std::string* out) {
  Reference base = Split(baseText);
  if (!base.hasScheme) return false;
  const bool webBase = IsWebScheme(base.scheme);
  std::string basePath;
  if (webBase && base.path.find('\\') != std::string_view::npos) {
    // The base is read the same way as the links.
    basePath.assign(base.path);
    for (char& c : basePath)
      if (c == '\\') c = '/';
    base.path = basePath;
  }
  std::string cleanScratch, slashScratch;
  std::string_view cleaned = Clean(referenceText, webBase, &cleanScratch);
  if (webBase || IsWebScheme(SchemeOf(referenceText))) cleaned = WebSlashes(cleaned, base.scheme, &slashScratch);
  Reference r = Split(cleaned);
  // "http:x.htm" on an http page is a relative link, as browsers read it.
  if (r.hasScheme && webBase && EqualsNoCase(r.scheme, base.scheme) && !r.hasAuthority) r.hasScheme = false;

  Reference t;
  std::string path;
  if (r.hasScheme) {
    t = r;
    path.assign(r.path);
    RemoveDotSegmentsIn(&path);
  } else {
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      path.assign(r.path);
      RemoveDotSegmentsIn(&path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        path.assign(base.path);
        t.hasQuery = r.hasQuery || base.hasQuery;
        t.query = r.hasQuery ? r.query : base.query;
      } else {
        if (r.path[0] == '/') {
          path.assign(r.path);
        } else {
          path = Merge(base, r.path);
        }
        RemoveDotSegmentsIn(&path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
      t.hasAuthority = base.hasAuthority;
      t.authority = base.authority;
    }
    t.scheme = base.scheme;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
  }

  std::string s;
  s.reserve(t.scheme.size() + t.authority.size() + path.size() + t.query.size() + t.fragment.size() + 16);
  for (char c : t.scheme) s += FoldAscii(c);
  s += ':';
  if (IsWebScheme(t.scheme)) {
    // The authority, path, query and fragment as browsers write them.
    if (!t.hasAuthority) return false;
    s += "//";
    if (!AppendWebAuthority(t.authority, EqualsNoCase(t.scheme, "https") ? 443 : 80, &s)) return false;
    if (path.empty()) {
      s += '/';
    } else {
      AppendPercentEncoded(&s, path, PercentSet::Path);
    }
    if (t.hasQuery) {
      s += '?';
      AppendPercentEncoded(&s, t.query, PercentSet::Query);
    }
    if (t.hasFragment) {
      s += '#';
      AppendPercentEncoded(&s, t.fragment, PercentSet::Fragment);
    }
  } else {
    if (t.hasAuthority) {
      s += "//";
      s += t.authority;
    }
    s += path;
    if (t.hasQuery) {
      s += '?';
      s += t.query;
    }
    if (t.hasFragment) {
      s += '#';
      s += t.fragment;
    }
  }
  *out = std::move(s);
  return true;
}

}  // namespace ov
