#include "uninstall/uninstall_paths.h"

namespace ov::uninstall {

namespace {

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

// Characters that no file or folder name may hold; ":" is checked apart,
// since the drive form has one.
bool IsForbiddenInName(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '"' || c == '<' || c == '>' || c == '|' ||
         c == '*' || c == '?';
}

// Checks the "\"-separated components from `rest` on and counts them.  The
// path may end with one "\"; any other empty component, a component ending in
// "." or " " (the system drops those, so "dir." names "dir") and a ":" make
// the path unusable.
bool CountPlainComponents(const char* rest, size_t* count) {
  *count = 0;
  const char* p = rest;
  while (*p != '\0') {
    const char* start = p;
    while (*p != '\0' && *p != '\\') {
      if (*p == ':' || IsForbiddenInName(*p)) return false;
      ++p;
    }
    if (p == start) return false;
    const char last = p[-1];
    if (last == '.' || last == ' ') return false;
    ++*count;
    if (*p == '\\') ++p;
  }
  return true;
}

}  // namespace

void UpperCaseAscii(char* text) {
  for (; *text != '\0'; ++text) *text = UpperAscii(*text);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text == '\0' || UpperAscii(*text) != UpperAscii(*prefix)) return false;
  }
  return true;
}

bool ParseOwnPath(const char* commandLine, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const char* p = commandLine;
  while (*p == ' ' || *p == '\t') ++p;
  const bool quoted = *p == '"';
  if (quoted) ++p;
  size_t n = 0;
  for (; *p != '\0'; ++p) {
    if (quoted ? *p == '"' : (*p == ' ' || *p == '\t')) break;
    if (n + 1 >= capacity) {
      out[0] = '\0';
      return false;
    }
    out[n++] = *p;
  }
  out[n] = '\0';
  UpperCaseAscii(out);
  return n > 0;
}

CopyArguments ParseArguments(const char* commandLine) {
  CopyArguments arguments;
  // Past the own path, as ParseOwnPath reads it.
  const char* p = commandLine;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    const size_t length = static_cast<size_t>(p - start);
    if (length == 2 && start[0] == '/' && UpperAscii(start[1]) == 'S') arguments.silent = true;
    if (length > 6 && StartsWithNoCase(start, "/WAIT=")) {
      unsigned long long value = 0;
      bool digits = true;
      for (const char* d = start + 6; d < p; ++d) {
        if (*d < '0' || *d > '9' || value > (~0ULL - 9) / 10) {
          digits = false;
          break;
        }
        value = value * 10 + static_cast<unsigned>(*d - '0');
      }
      if (digits) arguments.waitHandle = value;
    }
  }
  return arguments;
}

bool CopyCommandLine(const char* copyPath, bool silent, unsigned long long waitHandle, char* out,
                     size_t capacity) {
  if (capacity == 0) return false;
  char number[24];
  size_t digits = 0;
  for (unsigned long long v = waitHandle; v != 0; v /= 10) number[digits++] = static_cast<char>('0' + v % 10);
  const size_t total = 2 + Length(copyPath) + (silent ? 3 : 0) + (waitHandle != 0 ? 7 + digits : 0);
  if (total + 1 > capacity) {
    out[0] = '\0';
    return false;
  }
  char* w = out;
  *w++ = '"';
  for (const char* r = copyPath; *r != '\0'; ++r) *w++ = *r;
  *w++ = '"';
  if (silent) {
    for (const char* r = " /S"; *r != '\0'; ++r) *w++ = *r;
  }
  if (waitHandle != 0) {
    for (const char* r = " /WAIT="; *r != '\0'; ++r) *w++ = *r;
    while (digits > 0) *w++ = number[--digits];
  }
  *w = '\0';
  return true;
}

bool JoinPath(const char* folder, const char* name, char* out, size_t capacity) {
  if (capacity == 0) return false;
  const size_t folderLength = Length(folder);
  const bool needsSeparator = folderLength == 0 || folder[folderLength - 1] != '\\';
  const size_t total = folderLength + (needsSeparator ? 1 : 0) + Length(name);
  if (total + 1 > capacity) {
    out[0] = '\0';
    return false;
  }
  char* w = out;
  for (const char* r = folder; *r != '\0'; ++r) *w++ = *r;
  if (needsSeparator) *w++ = '\\';
  for (const char* r = name; *r != '\0'; ++r) *w++ = *r;
  *w = '\0';
  return true;
}

bool SameFolderText(const char* a, const char* b) {
  size_t la = Length(a);
  size_t lb = Length(b);
  if (la > 0 && a[la - 1] == '\\') --la;
  if (lb > 0 && b[lb - 1] == '\\') --lb;
  if (la != lb) return false;
  for (size_t i = 0; i < la; ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool UninstallerFolder(const char* uninstallString, char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const char* p = uninstallString;
  while (*p == ' ' || *p == '\t') ++p;
  const bool quoted = *p == '"';
  if (quoted) ++p;
  const char* end = p;
  while (*end != '\0' && !(quoted && *end == '"')) ++end;
  if (!quoted) {
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  }
  // Up to and with the last separator; a name must follow it.
  const char* lastSeparator = nullptr;
  for (const char* q = p; q < end; ++q)
    if (*q == '\\') lastSeparator = q;
  if (lastSeparator == nullptr || lastSeparator + 1 == end) return false;
  const size_t n = static_cast<size_t>(lastSeparator + 1 - p);
  if (n + 1 > capacity) return false;
  for (size_t i = 0; i < n; ++i) out[i] = p[i];
  out[n] = '\0';
  return true;
}

HomePathVerdict JudgeHomePath(const char* home, const char* const* protectedFolders, size_t protectedCount) {
  if (home[0] == '\0') return HomePathVerdict::kMissing;

  // The folder is searched with "*.*" after it; that pattern must fit whole.
  char pattern[kPathCapacity];
  if (!JoinPath(home, "*.*", pattern, sizeof pattern)) return HomePathVerdict::kTooLong;

  size_t components = 0;
  if (IsLetter(home[0]) && home[1] == ':' && home[2] == '\\') {
    // "X:\" and at least one folder below it.
    if (!CountPlainComponents(home + 3, &components) || components < 1) return HomePathVerdict::kRejected;
  } else if (home[0] == '\\' && home[1] == '\\') {
    // "\\server\share\" and at least one folder below it.  "\\?\" and "\\.\"
    // fail here, as "?" and "." are no server names.
    if (!CountPlainComponents(home + 2, &components) || components < 3) return HomePathVerdict::kRejected;
  } else {
    return HomePathVerdict::kRejected;
  }

  for (size_t i = 0; i < protectedCount; ++i) {
    const char* folder = protectedFolders[i];
    if (folder != nullptr && folder[0] != '\0' && SameFolderText(home, folder))
      return HomePathVerdict::kRejected;
  }
  return HomePathVerdict::kUsable;
}

}  // namespace ov::uninstall
