// The path decisions of the uninstaller: its own path from the command line,
// the test whether it already runs from the temporary folder, joining a
// folder and a name into a fixed buffer, and the judgement of the home folder
// read from the registry.  Nothing here calls the system, so a test can feed
// any input.  Texts are 8-bit and NUL-terminated; only A-Z and a-z are
// folded when case is ignored.
#pragma once

#include <cstddef>

namespace ov::uninstall {

// Every path the uninstaller builds lives in a buffer of this many bytes
// (the terminating NUL included).
constexpr size_t kPathCapacity = 256;

// Upper-cases the letters a-z of `text` in place.
void UpperCaseAscii(char* text);

// True when `text` begins with `prefix`, ignoring the case of A-Z.
bool StartsWithNoCase(const char* text, const char* prefix);

// The program's own path: the first argument of `commandLine`, without the
// double quotes that may surround it, upper-cased.  An unquoted argument ends
// at the first space or tab, a quoted one at the closing quote (or at the end
// of the line when it has none).  False, with `out` empty, when the argument
// is empty or does not fit into `capacity` bytes.
bool ParseOwnPath(const char* commandLine, char* out, size_t capacity);

// The arguments after the program's own path (see ParseOwnPath): whether
// one is "/S" (either case), which asks for a run without questions or
// messages, and the value of "/WAIT=N" (decimal), the handle by which the
// first run hands its copy the first run's own process; 0 without one.
struct CopyArguments {
  bool silent = false;
  unsigned long long waitHandle = 0;
};
CopyArguments ParseArguments(const char* commandLine);

// The copy's command line: its path in quotes (a space in the temporary
// folder's name must not cut it), then " /S" when silent and " /WAIT=N"
// when `waitHandle` is not 0.  False, with `out` empty, when it does not
// fit into `capacity` bytes.
bool CopyCommandLine(const char* copyPath, bool silent, unsigned long long waitHandle, char* out,
                     size_t capacity);

// `folder` and `name` with exactly one "\" between them.  False, with `out`
// empty, when the result does not fit into `capacity` bytes: a path is never
// cut, since a cut name could name another file.
bool JoinPath(const char* folder, const char* name, char* out, size_t capacity);

// True when `a` and `b` name the same folder text: equal ignoring the case of
// A-Z and one trailing "\" on either side.
bool SameFolderText(const char* a, const char* b);

// The folder (ending in "\") of the program that `uninstallString` names:
// the text in double quotes when it begins with one (what may follow is
// arguments), else the whole text.  False, with `out` empty, when there is
// no folder or it does not fit into `capacity` bytes.
bool UninstallerFolder(const char* uninstallString, char* out, size_t capacity);

enum class HomePathVerdict {
  kUsable,    // the folder's files may be deleted
  kMissing,   // empty: nothing on the disk is touched
  kTooLong,   // the search pattern would not fit the path buffer
  kRejected,  // not a folder the uninstaller may empty
};

// Judges the home folder read from the registry.  Any program of the user can
// write that value, so only a plain absolute folder below a drive root or a
// UNC share is usable: "X:\dir\..." or "\\server\share\dir\...".  Rejected
// are relative paths, drive roots, share roots, device paths ("\\?\",
// "\\.\"), any of `protectedFolders` (the Windows folder), and every
// spelling that could name another folder than it reads: "/" separators,
// empty, "." or ".." components, components ending in "." or " ", stream
// names (":") and characters that are not allowed in file names.
// `protectedFolders` holds `protectedCount` entries; null or empty entries
// are ignored.
HomePathVerdict JudgeHomePath(const char* home, const char* const* protectedFolders, size_t protectedCount);

}  // namespace ov::uninstall
