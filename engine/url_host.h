// The authority of an http or https URL as browsers read it: the user part
// percent-encoded, the host percent-decoded, in its ASCII form (IDNA) and
// lower-cased, IPv4 addresses in their dotted form whatever their spelling
// ("0x7f.1" is "127.0.0.1"), and a default port (80, 443) dropped.
//
//   NormalizeWebAuthority("User@HOST.example:80", 80, &a);  // "User@host.example"
#pragma once

#include <string>
#include <string_view>

namespace ov {

// False when the authority has no host or a host or port that no browser
// accepts.
[[nodiscard]] bool NormalizeWebAuthority(std::string_view authority, int defaultPort, std::string* out);
// The same appended to *out; on false, what was appended is of no use.
[[nodiscard]] bool AppendWebAuthority(std::string_view authority, int defaultPort, std::string* out);

// A start or top URL ("scheme://authority/path...") with its authority as
// links have theirs: "http://Bücher.example/a" is
// "http://xn--bcher-kva.example/a".  The rest is kept as it is.  False
// when the URL has no "://" or its authority is refused.
[[nodiscard]] bool NormalizeWebUrlAuthority(std::string_view url, int defaultPort, std::string* out);

}  // namespace ov
