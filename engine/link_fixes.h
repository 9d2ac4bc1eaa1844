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
// A page noted with its link targets (the local files its links lead to,
// as Apply reads them) is read again only when one of them was fixed.
//
// Thread: the receiver of the task's reports (it handles them one at a
// time), except Snapshot, which any thread may call; one object per task.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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
  // The fixes as they stand now, never changed by later ones: for a thread
  // that writes links ahead of the receiver, which checks them again.
  // Looked up by a view of the name, without a copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
  };
  using Map = std::unordered_map<std::string, Fix, NameHash, std::equal_to<>>;
  std::shared_ptr<const Map> Snapshot() const;
  static const Fix* Find(const Map& fixes, std::string_view local);

  // The local files that the links of one page lead to, as Apply reads
  // them (kept as hashes: a false match only costs a read).
  class Targets {
   public:
    explicit Targets(bool browserLinks) : browserLinks_(browserLinks) {}
    // A link of the page at pageLocalPath (its fragment included).
    void AddLink(std::string_view storeFolder, std::string_view pageLocalPath, std::string_view link);

   private:
    friend class LinkFixes;
    std::vector<size_t> hashes_;
    bool browserLinks_;
    // The start every target of the page shares (its folder parts), for
    // the store folder and page it was made for; and the target being made.
    bool prefixKnown_ = false;
    std::string prefixStore_, prefixPage_, prefix_, scratch_;
    size_t prefixParts_ = 0;
  };
  // The local file that `link` of the page at pageLocalPath names as Apply
  // reads it (decoded first when `browserLinks`; without its fragment), or
  // empty when the link is no relative path (a URL, a root path, "#x").
  static std::string LinkTarget(std::string_view storeFolder, std::string_view pageLocalPath, std::string_view link,
                                bool browserLinks);

  // A page of the run was written with rewritten links; with `targets`,
  // every link it holds is among them.  `size`: its bytes as read, so the
  // largest pages are mended first.
  void PageWritten(std::string localPath, PageSyntax syntax, uint64_t size = 0);
  void PageWritten(std::string localPath, PageSyntax syntax, Targets targets, uint64_t size = 0);
  // Rewrites every page noted here whose links lead to a fixed name; links
  // are read and written as browser links (percent-encoded) when
  // `browserLinks`.  Returns how many pages were written.
  int Apply(std::string_view storeFolder, bool browserLinks);

  bool empty() const { return fixes_->empty(); }
  void Clear();

 private:
  struct Page {
    std::string local;
    PageSyntax syntax;
    bool targetsKnown;
    bool browserLinks;            // how its targets were read
    std::vector<size_t> hashes;   // of its targets, sorted, when targetsKnown
    uint64_t size;                // as read when noted
  };
  // The map to change, copied first when a snapshot still shares it.
  // Called under snapshotLock_.
  Map& Writable();

  std::shared_ptr<Map> fixes_ = std::make_shared<Map>();  // replaced under snapshotLock_
  mutable std::mutex snapshotLock_;
  mutable bool handedOut_ = false;  // fixes_ went to a snapshot; under snapshotLock_
  std::vector<Page> pages_;
};

}  // namespace ov
