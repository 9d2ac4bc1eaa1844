// Helpers of the uninstaller tests: a scratch folder of the test's own in the
// temporary folder, which is the only place the tests create or delete files,
// and small file and registry probes.
#pragma once

#include <windows.h>

#include <string>

namespace ov::uninstall::testing {

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string content;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return content;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
  CloseHandle(file);
  return content;
}

inline bool WriteWholeFile(const std::string& path, const std::string& content) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  CloseHandle(file);
  return ok;
}

inline bool KeyExists(HKEY root, const char* subKey) {
  HKEY key;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline std::string UpperCopy(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

inline std::string LowerCopy(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A fresh folder "ov_uninstall_<process>_<n>\" in the temporary folder,
// removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int count = 0;
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) return;
    // Process ids come again, so a name left by an earlier run is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string root = std::string(temp) + "ov_uninstall_" + std::to_string(GetCurrentProcessId()) +
                               "_" + std::to_string(++count) + "\\";
      if (CreateDirectoryA(root.c_str(), nullptr)) {
        root_ = root;
        return;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
  }
  ~ScratchFolder() {
    if (!root_.empty()) RemoveTree(root_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !root_.empty(); }
  // The folder's path, ending in "\".
  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + relative; }

  bool MakeFolder(const std::string& relative) const {
    return CreateDirectoryA(Path(relative).c_str(), nullptr) != 0;
  }
  bool MakeFile(const std::string& relative, const std::string& content = "x") const {
    return WriteWholeFile(Path(relative), content);
  }
  bool Has(const std::string& relative) const { return Exists(Path(relative)); }

 private:
  // `folder` ends in "\" and lies inside the scratch folder.
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveTree(folder + name + "\\");
        } else {
          SetFileAttributesA((folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA((folder + name).c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }

  std::string root_;
};

}  // namespace ov::uninstall::testing
