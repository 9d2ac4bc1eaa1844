#include "engine/url_combine.h"

#include "common/text_helpers.h"
#include "engine/url_host.h"

namespace ov {

namespace {

// The five components of a URI reference (RFC 3986, appendix B).
struct Reference {
  bool hasScheme = false;
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  bool hasQuery = false;
  std::string query;
  bool hasFragment = false;
  std::string fragment;
};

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
  const size_t end = text.find_first_of(":/\\?#");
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
    r.scheme = FoldedCopy(scheme);
    s.remove_prefix(scheme.size() + 1);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    const size_t end = s.find_first_of("/?#");
    r.hasAuthority = true;
    r.authority = std::string(s.substr(0, end));
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  }
  const size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    r.hasFragment = true;
    r.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  const size_t question = s.find('?');
  if (question != std::string_view::npos) {
    r.hasQuery = true;
    r.query = std::string(s.substr(question + 1));
    s = s.substr(0, question);
  }
  r.path = std::string(s);
  return r;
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

// RFC 3986, section 5.2.3.
std::string Merge(const Reference& base, std::string_view path) {
  if (base.hasAuthority && base.path.empty()) return "/" + std::string(path);
  const size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(path);
  return base.path.substr(0, slash + 1) + std::string(path);
}

// The link as a browser reads it: no surrounding blanks, no tabs or line
// breaks, and for web URLs "\" read as "/" before the query.
std::string Clean(std::string_view reference, bool webBase) {
  size_t begin = 0, end = reference.size();
  while (begin < end && static_cast<unsigned char>(reference[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(reference[end - 1]) <= 0x20) --end;
  std::string s;
  s.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    const char c = reference[i];
    if (c != '\t' && c != '\n' && c != '\r') s += c;
  }
  const std::string_view scheme = SchemeOf(s);
  if (scheme.empty() ? webBase : IsWebScheme(scheme)) {
    const size_t stop = s.find_first_of("?#");
    for (size_t i = 0; i < s.size() && i < stop; ++i)
      if (s[i] == '\\') s[i] = '/';
  }
  return s;
}

// The slashes before a web URL's host, as browsers count them: any number
// of them ("http:///h/x", "///h/x") starts the host, and a web scheme other
// than the base's needs none ("https:h/x").
std::string WebSlashes(std::string s, std::string_view baseScheme) {
  const std::string_view scheme = SchemeOf(s);
  if (!scheme.empty() && !IsWebScheme(scheme)) return s;
  const size_t restAt = scheme.empty() ? 0 : scheme.size() + 1;
  const std::string_view rest = std::string_view(s).substr(restAt);
  const bool otherScheme = !scheme.empty() && !EqualsNoCase(scheme, baseScheme);
  if (!otherScheme && rest.substr(0, 2) != "//") return s;
  const size_t host = rest.find_first_not_of('/');
  return s.substr(0, restAt) + "//" + std::string(host == std::string_view::npos ? std::string_view{} : rest.substr(host));
}

}  // namespace

bool CombineUrl(std::string_view baseText, std::string_view referenceText, std::string* out) {
  Reference base = Split(baseText);
  if (!base.hasScheme) return false;
  const bool webBase = IsWebScheme(base.scheme);
  if (webBase) {
    // The base is read the same way as the links.
    const size_t stop = base.path.find_first_of("?#");
    for (size_t i = 0; i < base.path.size() && i < stop; ++i)
      if (base.path[i] == '\\') base.path[i] = '/';
  }
  Reference r = Split(webBase || IsWebScheme(SchemeOf(referenceText))
                          ? WebSlashes(Clean(referenceText, webBase), base.scheme)
                          : Clean(referenceText, webBase));
  // "http:x.htm" on an http page is a relative link, as browsers read it.
  if (r.hasScheme && webBase && r.scheme == base.scheme && !r.hasAuthority) r.hasScheme = false;

  Reference t;
  if (r.hasScheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      if (r.path.empty()) {
        t.path = base.path;
        t.hasQuery = r.hasQuery || base.hasQuery;
        t.query = r.hasQuery ? r.query : base.query;
      } else {
        t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(base, r.path));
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

  if (IsWebScheme(t.scheme)) {
    // The authority, path, query and fragment as browsers write them.
    if (!t.hasAuthority) return false;
    std::string authority;
    if (!NormalizeWebAuthority(t.authority, t.scheme == "https" ? 443 : 80, &authority)) return false;
    t.authority = std::move(authority);
    
    if (t.path.empty()) t.path = "/";
    t.path = PercentEncode(t.path, PercentSet::Path);
    t.query = PercentEncode(t.query, PercentSet::Query);
    t.fragment = PercentEncode(t.fragment, PercentSet::Fragment);
  }

  std::string s = t.scheme;
  s += ':';
  if (t.hasAuthority) {
    s += "//";
    s += t.authority;
  }
  s += t.path;
  if (t.hasQuery) {
    s += '?';
    s += t.query;
  }
  if (t.hasFragment) {
    s += '#';
    s += t.fragment;
  }
  *out = std::move(s);
  return true;
}

}  // namespace ov
