// An environment variable set (or, with null, removed) for the life of the
// object; what was there before is put back.
#pragma once

#include <string>

namespace ov::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_;
};

}  // namespace ov::testing
