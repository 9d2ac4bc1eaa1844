// Feeds arbitrary bytes to CombineUrl and the host rules.  The input is a
// base, a link and a second link, separated by NUL bytes; without a NUL it
// is a link on a fixed page.
//
// Invariants:
// - a base read once gives for each link what the base as text gives,
//   whatever links it combined before;
// - blanks and control bytes around a link change nothing;
// - an http or https result, combined from a base that is one itself, is
//   printable ASCII without blanks and a fixed point: combined as a link
//   (against its own page or any other) it comes back unchanged, an empty
//   link on it names it without its fragment, and its authority passes
//   the host rules unchanged;
// - an authority the host rules accept passes them again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_helpers.h"
#include "engine/url_combine.h"
#include "engine/url_host.h"

namespace {

using namespace ov;

bool IsWebUrl(std::string_view url, int* defaultPort) {
  if (HasPrefixNoCase(url, "http://")) {
    *defaultPort = 80;
    return true;
  }
  if (HasPrefixNoCase(url, "https://")) {
    *defaultPort = 443;
    return true;
  }
  return false;
}

// The authority of a web URL that CombineUrl wrote.
std::string_view AuthorityOf(std::string_view url) {
  url.remove_prefix(url.find("//") + 2);
  return url.substr(0, url.find_first_of("/?#"));
}

void CheckHostRules(std::string_view authority, int defaultPort) {
  std::string once;
  if (!NormalizeWebAuthority(authority, defaultPort, &once)) return;
  for (char c : once)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
  std::string twice;
  if (!NormalizeWebAuthority(once, defaultPort, &twice) || twice != once) __builtin_trap();
}

// The checks on a web result combined from a web base.
void CheckWebResult(const std::string& url, int defaultPort) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
  std::string again;
  if (!CombineUrl(url, url, &again) || again != url) __builtin_trap();
  if (!CombineUrl("http://elsewhere.example/x/y.htm?q#f", url, &again) || again != url) __builtin_trap();
  if (!CombineUrl(url, "", &again) || again != url.substr(0, url.find('#'))) __builtin_trap();
  std::string authority;
  if (!NormalizeWebAuthority(AuthorityOf(url), defaultPort, &authority) || authority != AuthorityOf(url))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view base = "http://h/dir/page.htm";
  std::string_view link = input;
  std::string_view second;
  if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
    base = input.substr(0, nul);
    link = input.substr(nul + 1);
    if (const size_t next = link.find('\0'); next != std::string_view::npos) {
      second = link.substr(next + 1);
      link = link.substr(0, next);
    }
  }

  // The base read once, used for two links in turn, against the text.
  UrlBase read(base);
  std::string fromRead, fromText;
  for (std::string_view l : {link, second, link}) {
    const bool ok = CombineUrl(read, l, &fromRead);
    if (ok != CombineUrl(base, l, &fromText) || (ok && fromRead != fromText)) __builtin_trap();
  }

  // Blanks and control bytes around the link are dropped before it is read.
  std::string padded = " \x01\t";
  padded.append(link);
  padded += "\n \x1F";
  const bool ok = CombineUrl(base, link, &fromText);
  std::string fromPadded;
  if (ok != CombineUrl(base, padded, &fromPadded) || (ok && fromPadded != fromText)) __builtin_trap();

  CheckHostRules(link, 80);
  CheckHostRules(link, 443);

  // A web base as the program holds one: a URL CombineUrl wrote.
  std::string webBase;
  int port = 0;
  if (!CombineUrl("http://h/dir/page.htm", base, &webBase) || !IsWebUrl(webBase, &port)) return 0;
  CheckWebResult(webBase, port);
  std::string url;
  for (std::string_view l : {link, second}) {
    if (!CombineUrl(webBase, l, &url) || !IsWebUrl(url, &port)) continue;
    CheckWebResult(url, port);
  }
  return 0;
}
