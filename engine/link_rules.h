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

namespace ov {

bool IsArchive(std::string_view text);     // .ZIP .TAR .GZ .RPM .LHA .LZH .ARC .RAR .ARJ .Z
bool IsExecutable(std::string_view text);  // .EXE .COM
bool IsMedia(std::string_view text);       // .GIF .PNG .JPG .WMF .WAV .MID .AIF .SND
bool IsPageName(std::string_view text);    // .HTM .SHTM .ASP .CGI .PHP .PL .EXE? .DLL? .PM

}  // namespace ov
