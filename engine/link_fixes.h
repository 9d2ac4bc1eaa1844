// Links to mend before a run ends.  A link is rewritten when the page that
// holds it is scanned, before the file it names has been fetched; what the
// fetch then shows can change where the link must lead: the file was stored
// under another name (its answer proved the predicted kind wrong), or a
// link is to point somewhere else than the local name it was given.  The
// fixes say so, name by name, and Apply rewrites the pages of the run that
// hold such links, once, at the end of the run.
//
//   fixes.PageWritten(storeFolder + "a.htm", PageSyntax::Html);
//   fixes.Moved(storeFolder + "x.htm", storeFolder + "x.png");
//   fixes.Apply(storeFolder, true);  // a.htm now links x.png
//
// Thread: the window thread only (it scans the pages and handles the
// reports); one object per task.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/link_spot.h"

namespace ov {

class LinkFixes {
 public:
  // The file that links know as `from` is stored as `to` (local paths under
  // the store folder).
  void Moved(std::string from, std::string to);
  // Links that name the local file `from` are to lead to `target` as it is
  // written (an absolute URL, say).
  void Pointed(std::string from, std::string target);
  // Where links that name `local` lead now: the new local path (moved) or
  // the text to write; null when nothing changed.
  struct Fix {
    std::string target;
    bool local = true;  // target is a local path (write the relative link to it)
  };
  const Fix* Find(std::string_view local) const;

  // A page of the run was written with rewritten links.
  void PageWritten(std::string localPath, PageSyntax syntax);
  // Rewrites every page noted here whose links lead to a fixed name; links
  // are read and written as browser links (percent-encoded) when
  // `browserLinks`.  Returns how many pages were written.
  int Apply(std::string_view storeFolder, bool browserLinks);

  bool empty() const { return fixes_.empty(); }
  void Clear();

 private:
  std::unordered_map<std::string, Fix> fixes_;
  std::vector<std::pair<std::string, PageSyntax>> pages_;
};

}  // namespace ov
