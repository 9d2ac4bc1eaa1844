// Feeds arbitrary bytes to the page scanner as a stored page.
//
// Invariants:
// - a walk that rewrites nothing leaves the page byte for byte, through the
//   page file and back, and every link rewritten as the text it was read
//   as reads the same again (as HTML and as a stylesheet);
// - with the real link handler, a link that is ignored leaves its tag as it
//   was and a refused one is rewritten to nothing but its web URL, so a page
//   without accepted or refused web links is written back byte for byte;
//   every local name the handler gives lies inside the store folder and
//   can be created on Windows;
// - a tag ends at the first ">" outside a quoted value: whatever a quoted
//   value holds (but its quote), the attribute after it is read;
// - the scan a run makes (the download thread's walk, then the receiver's
//   list steps) writes the page and fills the lists as the link handler
//   does taking the steps link by link.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "engine/link_handler.h"
#include "engine/page_file.h"
#include "engine/page_scanner.h"
#include "engine/stored_page_scan.h"
#include "platform/path.h"

namespace {

using namespace ov;

const std::string kStore = std::string("m") + kPathSeparator;

// Records every link it is handed; with `rewrite`, writes each one back as
// the text it was read as, which must read the same again.
class SameValue : public PageScanner {
 public:
  explicit SameValue(bool rewrite, PageSyntax syntax = PageSyntax::Html)
      : PageScanner("http://h/dir/", kStore, false, syntax), rewrite_(rewrite) {}
  bool OnLink(Task*, const LinkSpot& spot, std::string* replacement) noexcept override {
    seen.push_back(std::string(spot.value) + (spot.cut ? " (cut)" : ""));
    if (!rewrite_ || spot.cut) return false;
    *replacement = std::string(spot.value);
    return true;
  }
  std::vector<std::string> seen;

 private:
  bool rewrite_;
};

std::vector<std::string> LinksOf(const std::string& page, PageSyntax syntax) {
  SameValue scanner(false, syntax);
  scanner.ParseText("/dir/a.htm", kStore + "a.htm", page);
  scanner.WalkLinks(nullptr);
  return scanner.seen;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The real link handler, watched link by link.
class Watched : public PageScanner {
 public:
  Watched() : PageScanner("http://h/dir/", kStore, false) {}
  bool OnLink(Task* task, const LinkSpot& spot, std::string* replacement) noexcept override {
    std::optional<std::string> rewrite;
    const LinkOutcome outcome = ov::OnLink(context(), task, spot, &rewrite);
    if (outcome == LinkOutcome::Known || outcome == LinkOutcome::Queued || outcome == LinkOutcome::Based) {
      accepted = true;
    } else if (rewrite && outcome == LinkOutcome::Refused) {
      // A refused web link leads to the web: its absolute URL, nothing else.
      if (!HasPrefixNoCase(*rewrite, "http://") && !HasPrefixNoCase(*rewrite, "https://"))
        Fail("a refused link was rewritten to no web URL", *rewrite);
      accepted = true;
    } else if (rewrite) {
      Fail("a link not followed was rewritten", std::string(spot.value));
    }
    if (!rewrite) return false;
    *replacement = *rewrite;
    return true;
  }
  bool accepted = false;
};

void CheckName(const char* local) {
  const std::string name(local);
  if (name.size() > 255) Fail("name too long", name);
  if (name.compare(0, kStore.size(), kStore) != 0) Fail("name outside the store", name);
  size_t start = kStore.size();
  while (true) {
    const size_t end = name.find(kPathSeparator, start);
    const std::string seg = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (start == kStore.size() && seg.empty()) Fail("name at a root", name);
    if (seg == "." || seg == "..") Fail("dot segment", name);
    for (char ch : seg) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(ch) != std::string_view::npos)
        Fail("byte no Windows name holds", name);
    }
    if (!seg.empty() && (seg.back() == '.' || seg.back() == ' ')) Fail("trailing dot or space", name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// A list's items in order, every field that a link's list steps set.
std::vector<std::string> Listed(UrlList& list) {
  std::vector<std::string> out;
  for (const QueueItem& q : list.Snapshot())
    out.push_back(std::string(q.host) + q.path + " " + q.localPath + " " + std::to_string(q.flags) + " " +
                  std::to_string(q.port) + " " + std::to_string(static_cast<int>(q.scheme)) + " " +
                  std::to_string(static_cast<int>(q.reason)));
  return out;
}

std::string TempName(const char* what) {
  return (std::filesystem::temp_directory_path() / ("ov-fuzz-" + std::to_string(getpid()) + "-" + what))
      .string();
}

// The two page files of this process, removed when it ends.
struct PageFiles {
  std::string in = TempName("in.htm"), out = TempName("out.htm");
  ~PageFiles() {
    std::error_code ec;
    std::filesystem::remove(in, ec);
    std::filesystem::remove(out, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);

  // Through the page file: Parse, a walk that changes nothing, WriteBack.
  static const PageFiles files;
  const std::string& in = files.in;
  const std::string& out = files.out;
  if (!WritePageFile(in, {page})) Fail("cannot write the input", in);
  {
    SameValue scanner(false);
    if (scanner.Parse("/dir/a.htm", in) != ScanResult::Ok) Fail("parse failed", in);
    scanner.WalkLinks(nullptr);
    if (!scanner.WriteBack(out)) Fail("write back failed", out);
    std::string back;
    if (ReadPageFile(out, kDefaultScanLimit, &back) != PageFileResult::Ok || back != page)
      Fail("page not written back byte for byte", "");
  }

  // Every link written back as the text it was read as, escaped for its
  // place, reads the same again, as HTML and as a stylesheet.
  for (PageSyntax syntax : {PageSyntax::Html, PageSyntax::Css}) {
    SameValue scanner(true, syntax);
    scanner.ParseText("/dir/a.htm", kStore + "a.htm", page);
    scanner.WalkLinks(nullptr);
    if (LinksOf(scanner.Text(), syntax) != scanner.seen) Fail("a link rewritten as itself reads otherwise", "");
  }

  // Whatever a quoted value holds, the tag goes on behind its quote.
  for (const char quote : {'"', '\''}) {
    std::string held = page.substr(0, 64);
    std::erase(held, quote);
    const std::string tag = std::string("<img alt=") + quote + held + quote + " src=\"after.png\">";
    if (LinksOf(tag, PageSyntax::Html) != std::vector<std::string>{"after.png"})
      Fail("a quoted value ended its tag", tag);
  }

  // The real link handler.
  {
    Task task;
    task.EditSettings(
        [](TaskSettings& s, RunTexts&) { s.filterFlags = kFilterAllPictures | kFilterAllFiles; });
    Watched scanner;
    if (scanner.ParseText("/dir/sub/a.htm", kStore + "sub" + kPathSeparator + "a.htm", page) !=
        ScanResult::Ok)
      Fail("parse failed", "");
    scanner.WalkLinks(&task);
    for (const QueueItem& q : task.fileQueue->Snapshot()) CheckName(q.localPath);
    for (const QueueItem& q : task.filteredList->Snapshot()) CheckName(q.localPath);
    if (!scanner.accepted && scanner.Text() != page) Fail("page without accepted links changed", "");

    // The run's scan of the same page.
    Task run;
    run.EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags = kFilterAllPictures | kFilterAllFiles; });
    RunPageScan scan(&run, "http://h/dir/", kStore, false);
    if (scan.ScanText("/dir/sub/a.htm", kStore + "sub" + kPathSeparator + "a.htm", page) != ScanResult::Ok)
      Fail("the run's scan failed", "");
    if (scan.Text() != scanner.Text()) Fail("the run's scan wrote the page otherwise", "");
    if (Listed(*run.fileQueue) != Listed(*task.fileQueue)) Fail("the run's scan queued otherwise", "");
    if (Listed(*run.filteredList) != Listed(*task.filteredList)) Fail("the run's scan filtered otherwise", "");
  }
  return 0;
}
