#include "tests/settings_ui/sheet_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace ov::testing {

int RunSheet(ScriptedSheet& sheet, TaskSettings* record, int first) {
  const int result = sheet.Edit(record, first, nullptr);
  EXPECT_FALSE(sheet.script.timedOut());
  EXPECT_TRUE(sheet.script.finished());
  return result;
}

void Screenshot(const char* name) {
  const char* dir = std::getenv("OV_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  PumpMessages();
  // Let the windows finish painting before the picture.
  PumpUntil([] { return false; }, 300);
  const std::string base = std::string(dir) + "\\" + name;
  if (FILE* f = std::fopen((base + ".ready").c_str(), "w")) std::fclose(f);
  PumpUntil([&] { return GetFileAttributesA((base + ".done").c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000);
}

}  // namespace ov::testing
