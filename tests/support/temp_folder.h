// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <string>

namespace ov::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, without a separator at the end; empty when none was made.
  const std::string& path() const { return path_; }
  // path() + separator + name (with "/" in `name` turned into the separator).
  std::string Sub(const std::string& name) const;

 private:
  std::string path_;
};

// Writes `content` to a file (replacing it); false on failure.
bool WriteTextFile(const std::string& path, const std::string& content);
// The content of a file, or "<missing>" when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace ov::testing
