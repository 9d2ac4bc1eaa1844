// The manager on this machine's own RAS.  It never dials: connecting is
// left to the fake-table tests, so no test can bring up a real line.
#include <gtest/gtest.h>

#include <cstdio>

#include "dialup/dial_up_manager.h"

namespace ov {
namespace {

#ifdef _WIN32

// RASAPI32.DLL is loaded at run time; under Wine it may be there with few
// of its functions working.  Either it loads and answers with our record
// sizes, or the manager is cleanly absent.
TEST(SystemDialUpTest, RealLibraryLoadsOrIsCleanlyAbsent) {
  RasApi api;
  void* module = SystemDialUp().loadRas(&api);
  std::printf("RASAPI32.DLL %s; functions:%s%s%s%s%s%s\n", module ? "loaded" : "absent",
              api.enumEntries ? " RasEnumEntriesA" : "",
              api.getEntryDialParams ? " RasGetEntryDialParamsA" : "", api.dial ? " RasDialA" : "",
              api.hangUp ? " RasHangUpA" : "", api.enumConnections ? " RasEnumConnectionsA" : "",
              api.getConnectStatus ? " RasGetConnectStatusA" : "");
  if (module == nullptr) {
    EXPECT_EQ(api.enumEntries, nullptr);
    EXPECT_EQ(api.dial, nullptr);
  } else if (api.enumEntries != nullptr) {
    RasEntryName entries[DialUpManager::kMaxEntries] = {};
    entries[0].size = sizeof(RasEntryName);
    uint32_t bytes = sizeof entries, count = 0;
    const uint32_t rc = api.enumEntries(nullptr, nullptr, entries, &bytes, &count);
    std::printf("RasEnumEntriesA: %u, %u entries\n", rc, count);
    EXPECT_NE(rc, kRasErrorInvalidSize);
  }
  if (module != nullptr && api.enumConnections != nullptr) {
    RasConn connections[DialUpManager::kMaxEntries] = {};
    connections[0].size = sizeof(RasConn);
    uint32_t bytes = sizeof connections, count = 0;
    const uint32_t rc = api.enumConnections(connections, &bytes, &count);
    std::printf("RasEnumConnectionsA: %u, %u connections\n", rc, count);
    EXPECT_NE(rc, kRasErrorInvalidSize);
  }
  SystemDialUp().freeRas(module);

  DialUpManager m;
  std::printf("manager %s, %u entries, system on line: %d\n", m.IsLoaded() ? "loaded" : "absent",
              m.EntryCount(), SystemDialUp().internetConnected() ? 1 : 0);
  EXPECT_LE(m.EntryCount(), DialUpManager::kMaxEntries);
  const bool online = m.IsOnline();
  // A connection the system reports is on line, entries or not.
  if (!m.IsLoaded() || SystemDialUp().internetConnected()) {
    EXPECT_TRUE(online);
  }
  m.HangUpDialUp();  // nothing of ours is connected: a no-op
}

#else

// Without RAS the manager is absent: on line, and connecting only asks the
// system, which has nothing to do.
TEST(SystemDialUpTest, WithoutRasTheManagerIsAbsentAndOnLine) {
  RasApi api;
  EXPECT_EQ(SystemDialUp().loadRas(&api), nullptr);
  EXPECT_EQ(api.enumEntries, nullptr);

  DialUpManager m;
  EXPECT_FALSE(m.IsLoaded());
  EXPECT_EQ(m.EntryCount(), 0u);
  EXPECT_TRUE(m.IsOnline());
  EXPECT_TRUE(m.ConnectDialUp());
  m.HangUpDialUp();
}

#endif

}  // namespace
}  // namespace ov
