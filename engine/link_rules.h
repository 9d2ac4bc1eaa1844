// The file-kind classifiers of links and local names.
//
// A classifier takes the text from the last "." of what it is given (a whole
// URL or path, not only its last segment) and tests whether that text,
// upper-cased, begins with one of its patterns.  So "x.html" and "x.Htm" are
// pages, "x.php3" is a page, "x.gif?s=2" is media, and a URL whose only "."
// is in its host name is classified by the host's last label
// ("http://h.com/a" is an executable).  A text without "." is in no class.
#pragma once

#include <string_view>

#include "engine/filter_reason.h"
#include "tasks/task_settings.h"

namespace ov {

bool IsArchive(std::string_view text);     // .ZIP .TAR .GZ .RPM .LHA .LZH .ARC .RAR .ARJ .Z
bool IsExecutable(std::string_view text);  // .EXE .COM
bool IsMedia(std::string_view text);       // .GIF .PNG .JPG .WMF .WAV .MID .AIF .SND
bool IsPageName(std::string_view text);    // .HTM .SHTM .ASP .CGI .PHP .PL .EXE? .DLL? .PM

// What the link handler knows about a resolved link when it judges it.
struct LinkFacts {
  std::string_view absolute;  // the resolved URL
  std::string_view local;     // its local name (the extension lists look at it)
  bool webScheme = false;     // http or https
  bool sameHost = false;      // on the top URL's host
  bool inScope = false;       // on that host and below the top URL
  int level = 1;              // levels below the top URL
};

// Whether the task follows a link, and if not by which rule.  In order:
// the scheme; for pictures their switches, for everything else the range
// and the depth; the file-kind switches for programs and archives; the
// always-skip list.  An extension in the always-download list passes the
// kind rules (pictures included) and the always-skip list, as it does in
// the download loop; range, host and depth still hold for it.
FilterReason JudgeLink(const TaskSettings& settings, const LinkFacts& link);

}  // namespace ov
