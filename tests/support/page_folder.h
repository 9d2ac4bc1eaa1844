// A folder of its own for one page-file test, ending in the platform
// separator, removed with everything in it when the test ends.
#pragma once

#include <string>

namespace ov {

class PageFolder {
 public:
  PageFolder();
  ~PageFolder();
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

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
