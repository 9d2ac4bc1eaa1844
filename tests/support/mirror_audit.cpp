/*
 * Checks that the links in a stored mirror open the files they should. AuditMirror walks the
 * folder and treats each file with a url meta tag as a page. In a page, a tag with data-to names
 * the URL its href or src should lead to. The link is resolved to a path as a browser would, then
 * the path has to lie inside the mirror, exist as a file and stand for that URL. The first of
 * these checks to fail adds one line to the returned faults, and the audit goes on.
 */
#include "tests/support/mirror_audit.h"

#include <filesystem>
#include <string_view>

#include "tests/support/temp_folder.h"

namespace ov::testing {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters alone and keeps the length, so a position found in the lowered text is
// valid in the original too.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The value of attribute `name` in one tag's text, entities decoded; false
// when the tag has none.
bool Attribute(std::string_view tag, std::string_view name, std::string* value) {
  // Names are sought in the lowered copy, so `name` must be lower case; the value is cut from
  // `tag` itself and keeps its case.
  const std::string lower = Lower(tag);
  for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    const char before = at > 0 ? lower[at - 1] : ' ';
    // Whitespace has to come before the name, or "href" would also match inside "data-href". A
    // name at the very start of the tag counts as well.
    if (!(before == ' ' || before == '\t' || before == '\n' || before == '\r')) continue;
    size_t i = at + name.size();
    while (i < tag.size() && tag[i] == ' ') ++i;
    // The name may be a mere word inside another value, so the search goes on when no "=" follows.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && tag[i] == ' ') ++i;
    std::string raw;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      const char quote = tag[i];
      const size_t end = tag.find(quote, i + 1);
      // A quote left open takes the rest of the tag as the value.
      raw = std::string(tag.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
    } else {
      size_t end = i;
      while (end < tag.size() && tag[end] != ' ' && tag[end] != '>') ++end;
      raw = std::string(tag.substr(i, end - i));
    }
    std::string decoded;
    // A single pass decodes each entity once: "&amp;quot;" becomes "&quot;" and not a quote. The
    // steps added to k are one short of the entity's length because the loop adds the last.
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw.compare(k, 5, "&amp;") == 0) {
        decoded += '&';
        k += 4;
      } else if (raw.compare(k, 6, "&quot;") == 0) {
        decoded += '"';
        k += 5;
      } else if (raw.compare(k, 5, "&#39;") == 0) {
        decoded += '\'';
        k += 4;
      } else {
        decoded += raw[k];
      }
    }
    *value = decoded;
    return true;
  }
  return false;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A link as a browser opens it from the file `page`: "\" read as "/", the
// fragment and the query dropped, %XX decoded, relative to the page's
// folder.  False for a link with a scheme (it leaves the mirror).
bool OpenedFile(const fs::path& page, std::string link, fs::path* out) {
  for (char& c : link)
    if (c == '\\') c = '/';
  const size_t colon = link.find(':');
  const size_t slash = link.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return false;
  // Cut before decoding, so that an encoded %23 stays part of the file name instead of starting a
  // fragment.
  const size_t cut = link.find_first_of("#?");
  if (cut != std::string::npos) link.resize(cut);
  std::string decoded;
  for (size_t i = 0; i < link.size(); ++i) {
    // "%20" gives 2 * 16 + 0 = 32, a space. A "%" without two hex digits after it is kept as it
    // stands.
    if (link[i] == '%' && i + 2 < link.size() && Hex(link[i + 1]) >= 0 && Hex(link[i + 2]) >= 0) {
      decoded += static_cast<char>(Hex(link[i + 1]) * 16 + Hex(link[i + 2]));
      i += 2;
    } else {
      decoded += link[i];
    }
  }
  // A link such as "#top" has nothing left after the cut and opens the page itself.
  if (decoded.empty()) {
    *out = page;
    return true;
  }
  *out = (page.parent_path() / fs::path(decoded)).lexically_normal();
  return true;
}

// The URL a stored file stands for: a page's meta, else the file's bytes.
bool NamesUrl(const fs::path& file, const std::string& url) {
  const std::string bytes = ReadTextFile(file.string());
  const size_t meta = Lower(bytes).find("<meta name=\"url\"");
  // A file that is not a page passes when the URL occurs anywhere in its bytes, so the content a
  // test serves has to carry its own URL.
  if (meta == std::string::npos) return bytes.find(url) != std::string::npos;
  const size_t end = bytes.find('>', meta);
  std::string own;
  return Attribute(std::string_view(bytes).substr(meta, end - meta), "content", &own) && own == url;
}

}  // namespace

std::vector<std::string> AuditMirror(const std::string& storeFolder, int* pagesSeen) {
  std::vector<std::string> faults;
  int pages = 0;
  const fs::path root = fs::path(storeFolder).lexically_normal();
  std::error_code ec;
  // A folder that cannot be opened yields no faults, so the page count is what tells the caller
  // that something was audited. Calls in the body write to ec too; increment sets it anew before
  // it is tested.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path page = it->path();
    const std::string text = ReadTextFile(page.string());
    if (Lower(text).find("<meta name=\"url\"") == std::string::npos) continue;
    ++pages;
    const std::string name = fs::relative(page, root).generic_string();
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
      const size_t close = text.find('>', open);
      if (close == std::string::npos) break;
      const std::string_view tag = std::string_view(text).substr(open + 1, close - open - 1);
      std::string to;
      if (!Attribute(tag, "data-to", &to)) continue;
      std::string link;
      if (!Attribute(tag, "href", &link) && !Attribute(tag, "src", &link)) {
        faults.push_back(name + ": a tag with data-to has no link: <" + std::string(tag) + ">");
        continue;
      }
      fs::path target;
      if (!OpenedFile(page, link, &target)) {
        faults.push_back(name + ": link " + link + " (to " + to + ") leaves the mirror");
        continue;
      }
      const std::string rel = fs::relative(target, root, ec).generic_string();
      // Asked before the file's existence, so that a file outside the root is a fault even when it
      // is there.
      if (ec || rel.rfind("..", 0) == 0) {
        faults.push_back(name + ": link " + link + " opens " + target.string() + ", outside the mirror");
      } else if (!fs::is_regular_file(target, ec)) {
        faults.push_back(name + ": link " + link + " (to " + to + ") opens nothing");
      } else if (!NamesUrl(target, to)) {
        faults.push_back(name + ": link " + link + " opens " + rel + ", which is not " + to);
      }
    }
  }
  if (pagesSeen) *pagesSeen = pages;
  return faults;
}

// Ends every line with a newline; no faults give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace ov::testing
