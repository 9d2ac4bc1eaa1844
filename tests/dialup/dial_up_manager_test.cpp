// The manager's logic against a fake RAS that checks record sizes and byte
// counts as RAS does and keeps its own list of connections.
#include "dialup/dial_up_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ov {
namespace {

constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorAuthenticationFailure = 691;
constexpr uint32_t kStateDeviceConnected = 14;  // a state on the way, not yet connected

struct FakeConnection {
  RasHandle handle;
  std::string entry;
  uint32_t state;
};

struct Dialled {
  RasDialExtensions extensions;
  RasDialParams params;
  uint32_t notifierType;
  void* notifier;
  RasHandle handleIn;  // what *connection held when RasDial was called
};

struct FakeRas {
  std::mutex m;
  // Set by the test.
  bool libraryPresent = true;
  RasApi api;  // the fake functions; a test may clear some
  std::vector<std::string> entries;
  uint32_t enumEntriesResult = 0;
  std::string storedUser, storedPassword, storedDomain;
  bool passwordStored = false;
  uint32_t dialParamsResult = 0;
  std::vector<FakeConnection> connections;
  bool internet = false;
  bool attemptResult = true;
  uint32_t dialResult = 0;       // 0: the dial connects
  RasHandle halfMadeHandle = 0;  // what a failing dial leaves behind
  int dialDelayMs = 0;
  // Seen by the fake.
  int loads = 0, frees = 0, attempts = 0, connectionQueries = 0;
  uint32_t entryBytes = 0, connectionBytes = 0;
  std::string dialParamsEntry;
  std::vector<Dialled> dials;
  std::vector<RasHandle> hangUps;
  RasHandle nextHandle = 100;
};

FakeRas* g_ras = nullptr;

uint32_t OV_RASAPI FakeEnumEntries(const char*, const char*, RasEntryName* table, uint32_t* bytes,
                                   uint32_t* count) {
  std::lock_guard<std::mutex> g(g_ras->m);
  g_ras->entryBytes = *bytes;
  if (table->size != kRasEntryNameSize) return kRasErrorInvalidSize;
  if (g_ras->enumEntriesResult != 0) return g_ras->enumEntriesResult;
  const uint32_t n = static_cast<uint32_t>(g_ras->entries.size());
  if (*bytes < n * kRasEntryNameSize) {
    *bytes = n * kRasEntryNameSize;
    *count = n;
    return kRasErrorBufferTooSmall;
  }
  for (uint32_t i = 0; i < n; ++i) {
    table[i].size = kRasEntryNameSize;
    std::strncpy(table[i].entryName, g_ras->entries[i].c_str(), kRasMaxEntryName);
  }
  *count = n;
  return 0;
}

uint32_t OV_RASAPI FakeGetEntryDialParams(const char*, RasDialParams* p, int32_t* passwordStored) {
  std::lock_guard<std::mutex> g(g_ras->m);
  if (p->size != kRasDialParamsSize) return kRasErrorInvalidSize;
  g_ras->dialParamsEntry = p->entryName;
  if (g_ras->dialParamsResult != 0) return g_ras->dialParamsResult;
  std::strcpy(p->userName, g_ras->storedUser.c_str());
  std::strcpy(p->domain, g_ras->storedDomain.c_str());
  // Only the flag tells whether the password field means anything.
  std::strcpy(p->password, g_ras->storedPassword.c_str());
  *passwordStored = g_ras->passwordStored ? 1 : 0;
  return 0;
}

uint32_t OV_RASAPI FakeDial(RasDialExtensions* ext, const char*, RasDialParams* p, uint32_t notifierType,
                            void* notifier, RasHandle* connection) {
  {
    std::lock_guard<std::mutex> g(g_ras->m);
    if (ext->size != kRasDialExtensionsSize || p->size != kRasDialParamsSize) return kRasErrorInvalidSize;
    g_ras->dials.push_back({*ext, *p, notifierType, notifier, *connection});
  }
  // A dial takes a while; other threads must wait for it, not dial too.
  if (g_ras->dialDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_ras->dialDelayMs));
  std::lock_guard<std::mutex> g(g_ras->m);
  if (g_ras->dialResult == 0) {
    *connection = g_ras->nextHandle++;
    g_ras->connections.push_back({*connection, p->entryName, kRasStateConnected});
    return 0;
  }
  *connection = g_ras->halfMadeHandle;
  if (*connection != 0) g_ras->connections.push_back({*connection, p->entryName, kStateDeviceConnected});
  return g_ras->dialResult;
}

uint32_t OV_RASAPI FakeHangUp(RasHandle connection) {
  std::lock_guard<std::mutex> g(g_ras->m);
  g_ras->hangUps.push_back(connection);
  auto& c = g_ras->connections;
  auto it = std::find_if(c.begin(), c.end(), [&](const FakeConnection& f) { return f.handle == connection; });
  if (it == c.end()) return kErrorInvalidHandle;
  c.erase(it);
  return 0;
}

uint32_t OV_RASAPI FakeEnumConnections(RasConn* table, uint32_t* bytes, uint32_t* count) {
  std::lock_guard<std::mutex> g(g_ras->m);
  ++g_ras->connectionQueries;
  g_ras->connectionBytes = *bytes;
  if (table->size != kRasConnSize) return kRasErrorInvalidSize;
  const uint32_t n = static_cast<uint32_t>(g_ras->connections.size());
  if (*bytes < n * kRasConnSize) {
    *bytes = n * kRasConnSize;
    return kRasErrorBufferTooSmall;
  }
  for (uint32_t i = 0; i < n; ++i) {
    table[i].size = kRasConnSize;
    table[i].handle = g_ras->connections[i].handle;
    std::strncpy(table[i].entryName, g_ras->connections[i].entry.c_str(), kRasMaxEntryName);
  }
  *count = n;
  return 0;
}

uint32_t OV_RASAPI FakeGetConnectStatus(RasHandle connection, RasConnStatus* status) {
  std::lock_guard<std::mutex> g(g_ras->m);
  if (status->size != kRasConnStatusSize) return kRasErrorInvalidSize;
  for (const FakeConnection& c : g_ras->connections) {
    if (c.handle == connection) {
      status->state = c.state;
      return 0;
    }
  }
  return kErrorInvalidHandle;
}

void* FakeLoad(RasApi* api) {
  ++g_ras->loads;
  if (!g_ras->libraryPresent) return nullptr;
  *api = g_ras->api;
  return g_ras;
}
void FakeFree(void* module) {
  EXPECT_EQ(module, g_ras);
  ++g_ras->frees;
}
bool FakeInternetConnected() {
  return g_ras->internet;
}
bool FakeAttemptConnect() {
  ++g_ras->attempts;
  return g_ras->attemptResult;
}

const DialUpSystem kFakeSystem{FakeLoad, FakeFree, FakeInternetConnected, FakeAttemptConnect};

class DialUpManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ras_.api.enumEntries = FakeEnumEntries;
    ras_.api.getEntryDialParams = FakeGetEntryDialParams;
    ras_.api.dial = FakeDial;
    ras_.api.hangUp = FakeHangUp;
    ras_.api.enumConnections = FakeEnumConnections;
    ras_.api.getConnectStatus = FakeGetConnectStatus;
    g_ras = &ras_;
  }
  void TearDown() override { g_ras = nullptr; }

  FakeRas ras_;
};

std::vector<std::string> Names(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("Entry " + std::to_string(i));
  return v;
}

// A manager that finds no usable RAS behaves as a program without dial-up:
// on line, and connecting only asks the system.
TEST_F(DialUpManagerTest, WithoutUsableRasTheManagerIsAbsent) {
  struct Case {
    const char* name;
    bool libraryPresent;
    int entries;
    uint32_t enumResult;
    int frees;
  } cases[] = {
      {"library missing", false, 0, 0, 0},
      {"21 entries", true, 21, 0, 1},
      {"enumeration fails", true, 1, 610, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ras_.frees = ras_.attempts = 0;
    ras_.libraryPresent = c.libraryPresent;
    ras_.entries = Names(c.entries);
    ras_.enumEntriesResult = c.enumResult;
    {
      DialUpManager m(kFakeSystem);
      EXPECT_FALSE(m.IsLoaded());
      EXPECT_EQ(ras_.frees, c.frees);
      EXPECT_EQ(m.EntryCount(), 0u);
      EXPECT_STREQ(m.EntryName(0), "");
      EXPECT_TRUE(m.IsOnline());
      ras_.attemptResult = false;
      EXPECT_FALSE(m.ConnectDialUp());
      ras_.attemptResult = true;
      EXPECT_TRUE(m.ConnectDialUp());
      EXPECT_EQ(ras_.attempts, 2);
      m.HangUpDialUp();
      EXPECT_FALSE(m.Dial("Entry 0", "", "", nullptr, ""));
    }
    EXPECT_TRUE(ras_.dials.empty());
    EXPECT_TRUE(ras_.hangUps.empty());
    EXPECT_EQ(ras_.frees, c.frees);  // nothing freed twice
  }
}

TEST_F(DialUpManagerTest, ReadsTwentyEntriesAndTheStoredTextsOfTheFirst) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "password stored" : "no password stored");
    ras_.entries = Names(20);
    ras_.storedUser = "ann";
    ras_.storedPassword = "secret";
    ras_.storedDomain = "WORKGROUP";
    ras_.passwordStored = stored;
    {
      DialUpManager m(kFakeSystem);
      ASSERT_TRUE(m.IsLoaded());
      EXPECT_EQ(ras_.entryBytes, 5280u);  // 20 records of 264 bytes
      EXPECT_EQ(m.EntryCount(), 20u);
      EXPECT_STREQ(m.EntryName(0), "Entry 0");
      EXPECT_STREQ(m.EntryName(19), "Entry 19");
      EXPECT_STREQ(m.EntryName(20), "");
      EXPECT_EQ(ras_.dialParamsEntry, "Entry 0");
      EXPECT_STREQ(m.DefaultEntry().c_str(), "Entry 0");
      EXPECT_STREQ(m.UserName().c_str(), "ann");
      EXPECT_STREQ(m.Password().c_str(), stored ? "secret" : "");
      EXPECT_STREQ(m.Domain().c_str(), "WORKGROUP");
    }
    EXPECT_EQ(ras_.frees, 1);
    ras_.frees = 0;
  }

  // Stored texts that cannot be read leave them empty; dial-up still works.
  ras_.dialParamsResult = 623;
  DialUpManager m(kFakeSystem);
  EXPECT_TRUE(m.IsLoaded());
  EXPECT_STREQ(m.DefaultEntry().c_str(), "Entry 0");
  EXPECT_STREQ(m.UserName().c_str(), "");
  EXPECT_STREQ(m.Domain().c_str(), "");
}

TEST_F(DialUpManagerTest, WithNoEntriesADialIsAlwaysHungUpAndFails) {
  for (uint32_t dialResult : {0u, kErrorAuthenticationFailure}) {
    SCOPED_TRACE(dialResult);
    ras_.dials.clear();
    ras_.hangUps.clear();
    ras_.connections.clear();
    ras_.dialResult = dialResult;
    ras_.halfMadeHandle = 55;
    DialUpManager m(kFakeSystem);
    ASSERT_TRUE(m.IsLoaded());
    EXPECT_EQ(m.EntryCount(), 0u);
    EXPECT_STREQ(m.DefaultEntry().c_str(), "");
    EXPECT_FALSE(m.IsOnline());
    EXPECT_FALSE(m.ConnectDialUp());
    ASSERT_EQ(ras_.dials.size(), 1u);
    EXPECT_STREQ(ras_.dials[0].params.entryName, "");
    const RasHandle made = dialResult == 0 ? ras_.nextHandle - 1 : 55;
    EXPECT_EQ(ras_.hangUps, std::vector<RasHandle>{made});
    EXPECT_TRUE(ras_.connections.empty());
  }
}

TEST_F(DialUpManagerTest, DialsTheDefaultEntryWhenOffLineAndHangsUpItsOwnConnection) {
  ras_.entries = {"Office", "Home"};
  ras_.storedUser = "ann";
  ras_.storedPassword = "secret";
  ras_.storedDomain = "DOM";
  ras_.passwordStored = true;
  DialUpManager m(kFakeSystem);

  EXPECT_FALSE(m.IsOnline());
  EXPECT_TRUE(m.ConnectDialUp());
  ASSERT_EQ(ras_.dials.size(), 1u);
  const Dialled& d = ras_.dials[0];
  EXPECT_EQ(d.extensions.options, kRasOptionUsePrefixSuffix);
  EXPECT_STREQ(d.params.entryName, "Office");
  EXPECT_STREQ(d.params.phoneNumber, "");
  EXPECT_STREQ(d.params.callbackNumber, "");
  EXPECT_STREQ(d.params.userName, "ann");
  EXPECT_STREQ(d.params.password, "secret");
  EXPECT_STREQ(d.params.domain, "DOM");
  EXPECT_EQ(d.notifierType, 0u);
  EXPECT_EQ(d.notifier, nullptr);
  EXPECT_EQ(ras_.connectionBytes, 20 * kRasConnSize);
  EXPECT_TRUE(m.IsOnline());

  // A second thread's connect finds the line up and does not dial again.
  EXPECT_TRUE(m.ConnectDialUp());
  EXPECT_EQ(ras_.dials.size(), 1u);

  m.HangUpDialUp();
  EXPECT_EQ(ras_.hangUps, std::vector<RasHandle>{100});
  EXPECT_FALSE(m.IsOnline());
  m.HangUpDialUp();  // nothing connected: nothing to hang up
  EXPECT_EQ(ras_.hangUps.size(), 1u);

  // Our handle is spent: a later connection of another program is never
  // hung up through it.
  ras_.connections = {{100, "Office", kRasStateConnected}};
  m.HangUpDialUp();
  EXPECT_EQ(ras_.hangUps, (std::vector<RasHandle>{100, 0}));
}

TEST_F(DialUpManagerTest, AFailedDialIsHungUpAndTheNextOneStartsClean) {
  ras_.entries = {"Office"};
  ras_.dialResult = kErrorAuthenticationFailure;
  ras_.halfMadeHandle = 55;
  DialUpManager m(kFakeSystem);

  EXPECT_FALSE(m.ConnectDialUp());
  EXPECT_EQ(ras_.hangUps, std::vector<RasHandle>{55});
  EXPECT_TRUE(ras_.connections.empty());
  EXPECT_FALSE(m.IsOnline());

  ras_.dialResult = 0;
  EXPECT_TRUE(m.ConnectDialUp());
  m.HangUpDialUp();
  EXPECT_EQ(ras_.hangUps, (std::vector<RasHandle>{55, 100}));
}

// The line drops (the connection is gone without our hang-up): the next
// dial starts from a null handle, as RasDial wants, after the stale one is
// released.
TEST_F(DialUpManagerTest, AfterADroppedLineTheNextDialStartsFromANullHandle) {
  ras_.entries = {"Office"};
  DialUpManager m(kFakeSystem);
  ASSERT_TRUE(m.ConnectDialUp());
  ASSERT_EQ(ras_.dials.size(), 1u);
  EXPECT_EQ(ras_.dials[0].handleIn, 0u);
  ras_.connections.clear();  // dropped
  EXPECT_FALSE(m.IsOnline());

  EXPECT_TRUE(m.ConnectDialUp());
  ASSERT_EQ(ras_.dials.size(), 2u);
  EXPECT_EQ(ras_.dials[1].handleIn, 0u);
  EXPECT_EQ(ras_.hangUps, std::vector<RasHandle>{100});  // the stale handle, released
  m.HangUpDialUp();
  EXPECT_EQ(ras_.hangUps, (std::vector<RasHandle>{100, 101}));
}

// Another program's connection counts, but only our own handle (0 here) is
// ever hung up.
TEST_F(DialUpManagerTest, AConnectionOfAnotherProgramCountsButIsNotHungUp) {
  ras_.entries = {"Office"};
  ras_.connections = {{77, "OFFICE", kRasStateConnected}};
  DialUpManager m(kFakeSystem);

  EXPECT_TRUE(m.IsOnline());
  EXPECT_TRUE(m.ConnectDialUp());
  EXPECT_TRUE(ras_.dials.empty());
  m.HangUpDialUp();
  EXPECT_EQ(ras_.hangUps, std::vector<RasHandle>{0});
  EXPECT_EQ(ras_.connections.size(), 1u);
}

TEST_F(DialUpManagerTest, IsConnectedLooksAtTheFirstConnectionToTheEntry) {
  struct Case {
    const char* name;
    std::vector<FakeConnection> connections;
    const char* entry;
    bool connected;
  } cases[] = {
      {"connected", {{77, "Office", kRasStateConnected}}, "Office", true},
      {"case ignored", {{77, "OFFICE", kRasStateConnected}}, "office", true},
      {"still dialling", {{77, "Office", kStateDeviceConnected}}, "Office", false},
      {"no handle", {{0, "Office", kRasStateConnected}}, "Office", false},
      {"other entry", {{77, "Home", kRasStateConnected}}, "Office", false},
      {"after others",
       {{76, "Home", kRasStateConnected}, {77, "Office", kRasStateConnected}},
       "Office",
       true},
      {"first decides",
       {{77, "Office", kStateDeviceConnected}, {78, "Office", kRasStateConnected}},
       "Office",
       false},
      {"empty name", {{77, "", kRasStateConnected}}, "", false},
  };
  ras_.entries = {"Office"};
  DialUpManager m(kFakeSystem);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ras_.connections = c.connections;
    EXPECT_EQ(m.IsConnected(c.entry), c.connected);
  }
}

// A LAN or any other connection the system reports is on line: no dial and
// no question to RAS.  Dial-up users are on line through their entry.
TEST_F(DialUpManagerTest, AConnectionTheSystemReportsIsOnLine) {
  ras_.entries = {"Office"};
  ras_.internet = true;
  DialUpManager m(kFakeSystem);

  EXPECT_TRUE(m.IsOnline());
  EXPECT_TRUE(m.ConnectDialUp());
  EXPECT_EQ(ras_.connectionQueries, 0);
  EXPECT_TRUE(ras_.dials.empty());
  m.HangUpDialUp();
  EXPECT_TRUE(ras_.hangUps.empty());

  ras_.internet = false;
  ras_.connections = {{77, "Office", kRasStateConnected}};
  EXPECT_TRUE(m.IsOnline());
  ras_.connections.clear();
  EXPECT_FALSE(m.IsOnline());
}

TEST_F(DialUpManagerTest, TextsOfTheDialingPageAndArgumentsAreUsedForDialling) {
  ras_.entries = {"Office", "Home"};  // nothing stored for either
  DialUpManager m(kFakeSystem);
  EXPECT_STREQ(m.UserName().c_str(), "");

  m.SetDialing("Home", "bob", "pw", "WG");
  EXPECT_TRUE(m.ConnectDialUp());
  ASSERT_EQ(ras_.dials.size(), 1u);
  EXPECT_STREQ(ras_.dials[0].params.entryName, "Home");
  EXPECT_STREQ(ras_.dials[0].params.userName, "bob");
  EXPECT_STREQ(ras_.dials[0].params.password, "pw");
  EXPECT_STREQ(ras_.dials[0].params.domain, "WG");

  // Given arguments win over the manager's texts; empty ones do not.
  int notifier = 0;
  EXPECT_TRUE(m.Dial("Office", "carol", "", &notifier, nullptr));
  ASSERT_EQ(ras_.dials.size(), 2u);
  EXPECT_STREQ(ras_.dials[1].params.entryName, "Office");
  EXPECT_STREQ(ras_.dials[1].params.userName, "carol");
  EXPECT_STREQ(ras_.dials[1].params.password, "pw");
  EXPECT_STREQ(ras_.dials[1].params.domain, "WG");
  EXPECT_EQ(ras_.dials[1].notifier, &notifier);
}

// A function the library lacks makes only the operations that need it fail.
TEST_F(DialUpManagerTest, AMissingFunctionFailsQuietly) {
  ras_.entries = {"Office"};
  ras_.storedUser = "ann";
  {
    ras_.api.enumEntries = nullptr;
    DialUpManager m(kFakeSystem);
    EXPECT_TRUE(m.IsLoaded());  // the library stays loaded
    EXPECT_FALSE(m.EnumerateEntries());
    EXPECT_EQ(m.EntryCount(), 0u);
    EXPECT_STREQ(m.DefaultEntry().c_str(), "");
    ras_.api.enumEntries = FakeEnumEntries;
  }
  {
    ras_.api.getEntryDialParams = nullptr;
    DialUpManager m(kFakeSystem);
    EXPECT_STREQ(m.DefaultEntry().c_str(), "Office");
    EXPECT_STREQ(m.UserName().c_str(), "");
    ras_.api.getEntryDialParams = FakeGetEntryDialParams;
  }
  {
    ras_.api.dial = nullptr;
    DialUpManager m(kFakeSystem);
    EXPECT_FALSE(m.ConnectDialUp());
    EXPECT_TRUE(ras_.connections.empty());
    ras_.api.dial = FakeDial;
  }
  for (bool listing : {true, false}) {
    SCOPED_TRACE(listing ? "no RasEnumConnectionsA" : "no RasGetConnectStatusA");
    ras_.connections = {{77, "Office", kRasStateConnected}};
    if (listing) {
      ras_.api.enumConnections = nullptr;
    } else {
      ras_.api.getConnectStatus = nullptr;
    }
    DialUpManager m(kFakeSystem);
    EXPECT_FALSE(m.IsConnected("Office"));
    EXPECT_FALSE(m.IsOnline());
    SetUp();
  }
  {
    ras_.connections.clear();
    ras_.hangUps.clear();
    ras_.api.hangUp = nullptr;
    DialUpManager m(kFakeSystem);
    EXPECT_TRUE(m.ConnectDialUp());
    m.HangUpDialUp();
    EXPECT_TRUE(ras_.hangUps.empty());
    EXPECT_TRUE(m.IsOnline());  // still connected
  }
}

// Threads that find the line down while one dials wait for that dial and
// see its result; the Dialing page may change the texts meanwhile.
TEST_F(DialUpManagerTest, OneThreadDialsAtATime) {
  ras_.entries = {"Office"};
  ras_.dialDelayMs = 20;
  DialUpManager m(kFakeSystem);

  std::atomic<int> connected{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (m.ConnectDialUp()) ++connected;
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 50; ++i) m.SetDialing("Office", i % 2 ? "ann" : "bob", "pw", "");
  });
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(connected.load(), 4);
  EXPECT_EQ(ras_.dials.size(), 1u);
}

}  // namespace
}  // namespace ov
