// Checks a mirror as a reader offline sees it: every link of every stored
// page, resolved as a browser resolves it from the file, opens a stored
// file, and that file is the one for the link's URL.
//
// The fixture's pages name their own URL in <meta name="url" content="...">
// and give each link that the mirror must keep the URL of the page or file
// it leads to in data-to="..." (for a page: the URL it ends at, after
// redirects); a stored file that is no page holds its URL in its bytes.
//
//   std::vector<std::string> faults = AuditMirror(storeFolder);
//   EXPECT_TRUE(faults.empty()) << Joined(faults);
#pragma once

#include <string>
#include <vector>

namespace ov::testing {

// One line per fault ("a.htm: link sub/b.htm opens nothing"); empty when
// the mirror holds.  `pagesSeen`, when given, receives the number of pages
// that named their URL.
std::vector<std::string> AuditMirror(const std::string& storeFolder, int* pagesSeen = nullptr);

std::string Joined(const std::vector<std::string>& lines);

}  // namespace ov::testing
