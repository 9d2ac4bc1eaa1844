// A new, empty folder of one test under the system's temporary folder,
// removed with everything in it when the object goes; and whole-file
// helpers for the files the tests put there.
#pragma once

#include <string>

namespace ov::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Whether the folder was made.
  bool ok() const { return !path_.empty(); }
  // The folder, ending in the separator as the code takes a folder; empty
  // when none was made.
  const std::string& path() const { return path_; }
  // path() + name, with "/" in `name` turned into the separator.
  std::string Sub(const std::string& name) const;
  // Writes `bytes` to the file Sub(name) (replacing it); returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// Writes `content` to a file (replacing it); false on failure.
bool WriteTextFile(const std::string& path, const std::string& content);
// The content of a file, or "<missing>" when it cannot be read.
std::string ReadTextFile(const std::string& path);
// The content of a file into *bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

}  // namespace ov::testing
