// A folder of its own for one test, removed with everything in it when the
// test ends.
#pragma once

#include <string>

namespace ov {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending in the platform separator.
  const std::string& path() const { return path_; }
  // Writes `bytes` to the file `name` in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole content of a file, or "<missing>".
  static std::string Read(const std::string& path);

 private:
  std::string path_;
};

}  // namespace ov
