// Relative links between the files of a mirror: the link by which a stored
// page leads to another stored file, with the rule for its length, and
// whether a link is a relative path at all.
//
//   const RelativeLink rel(store, store + "sub/a.htm", store + "x/b c.htm");
//   rel.Fits();        // true: at most 255 characters
//   rel.Text(false);   // "../x/b c.htm" (with the platform separator)
//   rel.Text(true);    // "../x/b%20c.htm": for the browser (BrowserLink)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

// Whether `link` is a path relative to its page: not empty, not from a
// root ("/" or "\"), and without a scheme, that is without a ":" before
// its first "/", "\", "?" or "#".
bool IsRelativePath(std::string_view link);

// The link from the page stored at pageLocalPath to the file localPath:
// one "..<separator>" for every separator of pageLocalPath after the store
// folder, then localPath without the store folder.  Both paths begin with
// storeFolder (as given to MakeLocalName); the link views into localPath.
class RelativeLink {
 public:
  RelativeLink(std::string_view storeFolder, std::string_view pageLocalPath, std::string_view localPath);

  // Its length in characters, before any encoding for the browser.
  size_t size() const { return ups_ * 3 + below_.size(); }
  // The length rule: the link handler writes no link longer than a local
  // name may be (255 characters); such a link is ignored.
  bool Fits() const;
  // Whether `link` is this link as it is written (percent-encoded for the
  // browser when `browserLinks`), told without making it.
  bool SpelledBy(std::string_view link, bool browserLinks) const;
  // Appends the link, percent-encoded for the browser when `browserLinks`.
  void AppendTo(std::string* out, bool browserLinks) const;
  std::string Text(bool browserLinks = false) const;

 private:
  size_t ups_ = 0;          // folders of the page below the store folder
  std::string_view below_;  // the target below the store folder
};

}  // namespace ov
