/*
 * Stands in for the RAS library by giving the dial-up manager plain functions. These carry no
 * context of their own, so the entries and the present flag reach them through file-level
 * variables. Install sets both before it returns the function table, and as it runs as the
 * argument of the manager's constructor, they are ready before that constructor starts.
 */
#include "tests/settings_ui/fake_dial_up.h"

#include <cstring>

namespace ov::testing {
namespace {

// What the manager being constructed finds; read only while it loads.
std::vector<std::string> g_entries;
bool g_present = true;
int g_module = 0;

uint32_t OV_RASAPI FakeEnumEntries(const char*, const char*, RasEntryName* entries, uint32_t* bytes,
                                   uint32_t* count) {
  const uint32_t needed = static_cast<uint32_t>(g_entries.size() * sizeof(RasEntryName));
  // Too small a buffer is answered with the bytes needed, so the caller can call again. With no
  // entries 0 bytes are needed and the call succeeds.
  if (*bytes < needed) {
    *bytes = needed;
    return kRasErrorBufferTooSmall;
  }
  for (size_t i = 0; i < g_entries.size(); ++i) {
    entries[i].size = sizeof(RasEntryName);
    std::strncpy(entries[i].entryName, g_entries[i].c_str(), kRasMaxEntryName);
  }
  *count = static_cast<uint32_t>(g_entries.size());
  return 0;
}

uint32_t OV_RASAPI FakeDialParams(const char*, RasDialParams*, int32_t* passwordStored) {
  *passwordStored = 0;
  return 0;
}

void* FakeLoad(RasApi* api) {
  if (!g_present) return nullptr;
  api->enumEntries = &FakeEnumEntries;
  api->getEntryDialParams = &FakeDialParams;
  return &g_module;
}
void FakeFree(void*) {}
bool FakeOnline() {
  return true;
}
bool FakeAttempt() {
  return true;
}

const DialUpSystem& Install(std::vector<std::string> entries, bool present) {
  static const DialUpSystem system{FakeLoad, FakeFree, FakeOnline, FakeAttempt};
  g_entries = std::move(entries);
  g_present = present;
  return system;
}

}  // namespace

FakeDialUp::FakeDialUp(std::vector<std::string> entries, bool present)
    : manager(Install(std::move(entries), present)) {}

FakeDialUp& FakeDialUp::Absent() {
  static FakeDialUp absent({}, false);
  return absent;
}

}  // namespace ov::testing
