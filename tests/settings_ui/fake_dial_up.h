// A dial-up manager over a fake RAS that lists the phone-book entries a test
// gives (or, for Absent, has no RAS library at all).
#pragma once

#include <string>
#include <vector>

#include "dialup/dial_up_manager.h"

namespace ov::testing {

class FakeDialUp {
 public:
  explicit FakeDialUp(std::vector<std::string> entries, bool present = true);
  // A manager whose system has no dial-up library.
  static FakeDialUp& Absent();

  DialUpManager manager;
};

}  // namespace ov::testing
