// File classes of this test process alone: HKEY_CLASSES_ROOT is pointed at
// a scratch key under HKEY_CURRENT_USER for the life of the object, so the
// tests can name their own viewers and the prefix keeps its own classes.
#pragma once

#include <windows.h>

#include <string>

namespace ov::testing {

class ScratchFileClasses {
 public:
  // `name` tells the tests of one program apart ("viewer classes", ...).
  explicit ScratchFileClasses(const std::string& name);
  ~ScratchFileClasses();
  ScratchFileClasses(const ScratchFileClasses&) = delete;
  ScratchFileClasses& operator=(const ScratchFileClasses&) = delete;

  // Whether the scratch key is there and stands in for the classes.
  bool ok() const { return ok_; }
  // Sets the default value of `key` (created when missing) under the classes.
  bool SetDefault(const std::string& key, const std::string& value);

 private:
  std::string path_;
  HKEY classes_ = nullptr;
  bool ok_ = false;
};

}  // namespace ov::testing
