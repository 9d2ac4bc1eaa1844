// The dial-up seam: the Remote Access Service functions that the dial-up
// manager calls, gathered in one table of plain function pointers, and the
// two questions it asks the system about the Internet connection.
//
//   RasApi api;
//   void* module = SystemDialUp().loadRas(&api);   // null: no RAS here
//   if (module && api.enumEntries) ...
//   SystemDialUp().freeRas(module);
//
// On Windows the table is filled from "RASAPI32.DLL", loaded at run time,
// each function looked up by name; a function the library lacks stays null.
// Elsewhere there is no RAS: the library is always absent.  Tests hand the
// manager a table of their own.
//
// The records have the layout of the oldest RAS (Windows 95 / NT 4), which
// every later version still accepts, packed to 4 bytes as the platform's
// header packs them.  Their size fields carry the record's size as laid out
// for this process: on a 32-bit build those are the classic figures 264,
// 1052, 16, 412 and 160; the two records that hold a handle
// (RasDialExtensions, RasConn) are larger on a 64-bit build.  The Windows
// build checks every record against the platform's own header.
#pragma once

#include <cstdint>

namespace ov {

#if defined(_WIN32) && !defined(_WIN64)
#define OV_RASAPI __stdcall
#else
#define OV_RASAPI
#endif

using RasHandle = uintptr_t;  // a RAS connection handle; 0 = none

constexpr uint32_t kRasMaxEntryName = 256;
constexpr uint32_t kRasMaxPhoneNumber = 128;
constexpr uint32_t kRasMaxCallbackNumber = 128;
constexpr uint32_t kRasMaxUserName = 256;
constexpr uint32_t kRasMaxPassword = 256;
constexpr uint32_t kRasMaxDomain = 15;
constexpr uint32_t kRasMaxDeviceType = 16;
constexpr uint32_t kRasMaxDeviceName = 128;

constexpr uint32_t kRasOptionUsePrefixSuffix = 1;  // RDEOPT_UsePrefixSuffix
constexpr uint32_t kRasStateConnected = 0x2000;    // RASCS_Connected
constexpr uint32_t kRasErrorBufferTooSmall = 603;
constexpr uint32_t kRasErrorInvalidSize = 632;

#pragma pack(push, 4)

// One phone-book entry name (RASENTRYNAMEA).
struct RasEntryName {
  uint32_t size;
  char entryName[kRasMaxEntryName + 1];
};

// What a dial uses (RASDIALPARAMSA); empty phone and callback numbers make
// RAS use the phone book's.
struct RasDialParams {
  uint32_t size;
  char entryName[kRasMaxEntryName + 1];
  char phoneNumber[kRasMaxPhoneNumber + 1];
  char callbackNumber[kRasMaxCallbackNumber + 1];
  char userName[kRasMaxUserName + 1];
  char password[kRasMaxPassword + 1];
  char domain[kRasMaxDomain + 1];
};

// Dial options (RASDIALEXTENSIONS).
struct RasDialExtensions {
  uint32_t size;
  uint32_t options;
  uintptr_t parentWindow;
  uintptr_t reserved;
};

// One active connection (RASCONNA).
struct RasConn {
  uint32_t size;
  RasHandle handle;
  char entryName[kRasMaxEntryName + 1];
  char deviceType[kRasMaxDeviceType + 1];
  char deviceName[kRasMaxDeviceName + 1];
};

// The state of one connection (RASCONNSTATUSA).
struct RasConnStatus {
  uint32_t size;
  uint32_t state;
  uint32_t error;
  char deviceType[kRasMaxDeviceType + 1];
  char deviceName[kRasMaxDeviceName + 1];
};

#pragma pack(pop)

constexpr uint32_t kRasEntryNameSize = 264;
constexpr uint32_t kRasDialParamsSize = 1052;
constexpr uint32_t kRasConnStatusSize = 160;
constexpr uint32_t kRasDialExtensionsSize = sizeof(void*) == 4 ? 16 : 24;
constexpr uint32_t kRasConnSize = sizeof(void*) == 4 ? 412 : 416;
static_assert(sizeof(RasEntryName) == kRasEntryNameSize);
static_assert(sizeof(RasDialParams) == kRasDialParamsSize);
static_assert(sizeof(RasConnStatus) == kRasConnStatusSize);
static_assert(sizeof(RasDialExtensions) == kRasDialExtensionsSize);
static_assert(sizeof(RasConn) == kRasConnSize);

// The RAS functions by their library names.  Each returns 0 on success or a
// RAS error code.  Null = the library does not have it.
struct RasApi {
  // "RasEnumEntriesA": reserved (null), phone book (null = default), table,
  // in: bytes of the table, out: bytes needed; out: entries.
  uint32_t(OV_RASAPI* enumEntries)(const char* reserved, const char* phoneBook, RasEntryName* entries,
                                   uint32_t* bytes, uint32_t* count) = nullptr;
  // "RasGetEntryDialParamsA": the stored user name, password and domain of
  // params->entryName; *passwordStored non-zero when a password came back.
  uint32_t(OV_RASAPI* getEntryDialParams)(const char* phoneBook, RasDialParams* params,
                                          int32_t* passwordStored) = nullptr;
  // "RasDialA": without a notifier the call returns when the connection is
  // made or has failed.  *connection may be set even when it fails.
  uint32_t(OV_RASAPI* dial)(RasDialExtensions* extensions, const char* phoneBook, RasDialParams* params,
                            uint32_t notifierType, void* notifier, RasHandle* connection) = nullptr;
  // "RasHangUpA".
  uint32_t(OV_RASAPI* hangUp)(RasHandle connection) = nullptr;
  // "RasEnumConnectionsA": table, in/out bytes, out: connections.
  uint32_t(OV_RASAPI* enumConnections)(RasConn* connections, uint32_t* bytes, uint32_t* count) = nullptr;
  // "RasGetConnectStatusA".
  uint32_t(OV_RASAPI* getConnectStatus)(RasHandle connection, RasConnStatus* status) = nullptr;
};

// What the dial-up manager needs from the system, as plain functions.
struct DialUpSystem {
  // Loads the RAS library and fills `api`; the library's handle, or null
  // (with `api` all null) when there is none.
  void* (*loadRas)(RasApi* api);
  // Frees what loadRas gave; null is ignored.
  void (*freeRas)(void* module);
  // True when the system reports an Internet connection of any kind (a LAN
  // counts).  Without such a report: true.
  bool (*internetConnected)();
  // Asks the system to bring up an Internet connection; true on success.
  bool (*attemptConnect)();
};

// This machine's functions.
const DialUpSystem& SystemDialUp();

}  // namespace ov
