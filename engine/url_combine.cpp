#include "engine/url_combine.h"

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "engine/url_host.h"
#include "platform/percent.h"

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
// dot segments changes; one look at every byte.
bool HasDotSegment(std::string_view path) {
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    if (path[i] != '.' || (i > 0 && path[i - 1] != '/')) continue;
    // A "." that starts a segment: "." or ".." up to the segment's end.
    size_t end = i + 1;
    if (end < n && path[end] == '.') ++end;
    if (end == n || path[end] == '/') return true;
  }
  return false;
}

// RFC 3986, section 5.2.4, on *path in place: the output never outruns
// the input, so it is written over the bytes already read.  A path
// without dot segments stays as it is.
void RemoveDotSegmentsIn(std::string* path) {
  if (!HasDotSegment(*path)) return;
  std::string& s = *path;
  const size_t end = s.size();
  size_t r = 0;  // the input is s[r, end)
  size_t w = 0;  // the output is s[0, w)
  // Only a "." or a "/." can start what the rules change; anything else is
  // a segment that moves to the output as it is.
  while (r < end) {
    const size_t left = end - r;
    if (s[r] == '.') {
      if (left == 1 || (left == 2 && s[r + 1] == '.')) {  // "." or ".."
        r = end;
        continue;
      }
      if (s[r + 1] == '/') {  // "./"
        r += 2;
        continue;
      }
      if (s[r + 1] == '.' && s[r + 2] == '/') {  // "../"
        r += 3;
        continue;
      }
    } else if (s[r] == '/' && left >= 2 && s[r + 1] == '.') {
      if (left == 2) {  // "/." becomes "/"
        s[end - 1] = '/';
        r = end - 1;
        continue;
      }
      if (s[r + 2] == '/') {  // "/./" becomes "/"
        r += 2;
        continue;
      }
      if (s[r + 2] == '.' && (left == 3 || s[r + 3] == '/')) {  // "/.." or "/../": up one
        const bool last = left == 3;
        r += 3;
        while (w > 0 && s[w - 1] != '/') --w;
        if (w > 0) --w;  // the "/" before the segment goes with it
        if (last) {
          s[w++] = '/';
          break;
        }
        continue;
      }
    }
    // Move the first segment, with its leading "/", to the output.
    size_t n = s[r] == '/' ? 1 : 0;
    while (r + n < end && s[r + n] != '/') ++n;
    if (w != r) std::char_traits<char>::move(&s[w], &s[r], n);
    w += n;
    r += n;
  }
  s.resize(w);
}

// RFC 3986, section 5.2.3, into *merged.
void MergeInto(std::string* merged, bool baseHasAuthority, std::string_view basePath, std::string_view path) {
  merged->clear();
  if (baseHasAuthority && basePath.empty()) {
    *merged += '/';
  } else {
    const size_t slash = basePath.rfind('/');
    if (slash != std::string_view::npos) merged->append(basePath.substr(0, slash + 1));
  }
  merged->append(path);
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

// The merge and the removal of dot segments at once, for the commonest
// relative path: a run of "../" and "./" and then no dot segment, against
// a folder that starts at "/" and has none.  Each ".." takes off the last
// folder, never the root, as removing them from the merged path does.
// False when the path is not of that shape.
bool MergeUp(std::string* merged, std::string_view folder, bool plainFolder, std::string_view path) {
  if (!plainFolder) return false;
  std::string_view rest = path;
  while (!rest.empty() && rest[0] == '.') {
    if (rest == "." || rest.substr(0, 2) == "./") {
      rest.remove_prefix(rest.size() == 1 ? 1 : 2);
    } else if (rest == ".." || rest.substr(0, 3) == "../") {
      rest.remove_prefix(rest.size() == 2 ? 2 : 3);
      // "/a/b/" goes up to "/a/"; "/" stays.
      if (folder.size() > 1) folder = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
    } else {
      break;  // a name that starts with "."
    }
  }
  if (HasDotSegment(rest)) return false;
  merged->assign(folder);
  merged->append(rest);
  return true;
}

// Appends the path, query and fragment of a result: for a web URL as
// browsers write them, else as they are.
void AppendRest(std::string* s, bool web, std::string_view path, bool hasQuery, std::string_view query,
                bool hasFragment, std::string_view fragment) {
  if (web) {
    if (path.empty()) {
      *s += '/';
    } else {
      AppendPercentEncoded(s, path, PercentSet::UrlPath);
    }
    if (hasQuery) {
      *s += '?';
      AppendPercentEncoded(s, query, PercentSet::UrlQuery);
    }
    if (hasFragment) {
      *s += '#';
      AppendPercentEncoded(s, fragment, PercentSet::UrlFragment);
    }
  } else {
    s->append(path);
    if (hasQuery) {
      *s += '?';
      s->append(query);
    }
    if (hasFragment) {
      *s += '#';
      s->append(fragment);
    }
  }
}

}  // namespace

UrlBase::UrlBase(std::string_view base) : text_(base) {
  const Reference r = Split(text_);
  hasScheme_ = r.hasScheme;
  if (!hasScheme_) return;
  scheme_ = r.scheme;
  webBase_ = IsWebScheme(scheme_);
  hasAuthority_ = r.hasAuthority;
  authority_ = r.authority;
  hasQuery_ = r.hasQuery;
  query_ = r.query;
  path_.assign(r.path);
  if (webBase_) {
    // The base is read the same way as the links.
    for (char& c : path_)
      if (c == '\\') c = '/';
  }
  if (hasAuthority_ && path_.empty()) {
    folder_ = "/";
  } else {
    const size_t slash = std::string_view(path_).rfind('/');
    if (slash != std::string_view::npos) folder_ = std::string_view(path_).substr(0, slash + 1);
  }
  plainFolder_ = !folder_.empty() && folder_[0] == '/' && !HasDotSegment(folder_);
  for (char c : scheme_) origin_ += FoldAscii(c);
  origin_ += ':';
  if (webBase_) {
    if (!hasAuthority_) return;
    origin_ += "//";
    originValid_ = AppendWebAuthority(authority_, EqualsNoCase(scheme_, "https") ? 443 : 80, &origin_);
  } else {
    if (hasAuthority_) {
      origin_ += "//";
      origin_.append(authority_);
    }
    originValid_ = true;
  }
}

bool CombineUrl(std::string_view baseText, std::string_view referenceText, std::string* out) {
  UrlBase base(baseText);
  std::string s;
  if (!CombineUrl(base, referenceText, &s)) return false;
  *out = std::move(s);
  return true;
}

bool CombineUrl(UrlBase& base, std::string_view referenceText, std::string* out) {
  if (!base.hasScheme_) return false;
  const bool webBase = base.webBase_;
  std::string cleanScratch, slashScratch;
  std::string_view cleaned = Clean(referenceText, webBase, &cleanScratch);
  if (webBase || IsWebScheme(SchemeOf(cleaned))) cleaned = WebSlashes(cleaned, base.scheme_, &slashScratch);
  Reference r = Split(cleaned);
  // "http:x.htm" on an http page is a relative link, as browsers read it.
  if (r.hasScheme && webBase && EqualsNoCase(r.scheme, base.scheme_) && !r.hasAuthority) r.hasScheme = false;

  std::string& path = base.scratch_;
  out->clear();
  if (!r.hasScheme && !r.hasAuthority) {
    // The base's scheme and authority, written once for the page.
    if (!base.originValid_) return false;
    bool hasQuery;
    std::string_view query;
    if (r.path.empty()) {
      path.assign(base.path_);
      hasQuery = r.hasQuery || base.hasQuery_;
      query = r.hasQuery ? r.query : base.query_;
    } else {
      if (r.path[0] == '/') {
        path.assign(r.path);
        RemoveDotSegmentsIn(&path);
      } else if (!MergeUp(&path, base.folder_, base.plainFolder_, r.path)) {
        MergeInto(&path, base.hasAuthority_, base.path_, r.path);
        RemoveDotSegmentsIn(&path);
      }
      hasQuery = r.hasQuery;
      query = r.query;
    }
    out->reserve(base.origin_.size() + path.size() + query.size() + r.fragment.size() + 16);
    out->append(base.origin_);
    AppendRest(out, webBase, path, hasQuery, query, r.hasFragment, r.fragment);
    return true;
  }

  Reference t;
  if (r.hasScheme) {
    t = r;
  } else {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.hasQuery = r.hasQuery;
    t.query = r.query;
    t.scheme = base.scheme_;
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
  }
  path.assign(r.path);
  RemoveDotSegmentsIn(&path);

  std::string& s = *out;
  s.reserve(t.scheme.size() + t.authority.size() + path.size() + t.query.size() + t.fragment.size() + 16);
  for (char c : t.scheme) s += FoldAscii(c);
  s += ':';
  const bool web = IsWebScheme(t.scheme);
  if (web) {
    // The authority as browsers write it.
    if (!t.hasAuthority) return false;
    s += "//";
    if (!AppendWebAuthority(t.authority, EqualsNoCase(t.scheme, "https") ? 443 : 80, &s)) return false;
  } else if (t.hasAuthority) {
    s += "//";
    s += t.authority;
  }
  AppendRest(&s, web, path, t.hasQuery, t.query, t.hasFragment, t.fragment);
  return true;
}

}  // namespace ov
