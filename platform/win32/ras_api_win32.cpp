// RAS from "RASAPI32.DLL", loaded at run time so that the program also runs
// where the library is missing; the Internet questions go to WinINet.
#include <windows.h>
#include <ras.h>
#include <wininet.h>

#include <cstddef>

#include "platform/ras_api.h"

namespace ov {
namespace {

// Our records are the old-style beginnings of the platform's: every field
// where the platform's header puts it, and the size up to the first field
// that later versions added (rounded to the header's packing of 4).
constexpr size_t Packed(size_t offset) { return (offset + 3) & ~size_t{3}; }

static_assert(sizeof(RasHandle) == sizeof(HRASCONN));

static_assert(offsetof(RasEntryName, entryName) == offsetof(RASENTRYNAMEA, szEntryName));
static_assert(sizeof(RasEntryName) == Packed(offsetof(RASENTRYNAMEA, dwFlags)));

static_assert(offsetof(RasDialParams, entryName) == offsetof(RASDIALPARAMSA, szEntryName));
static_assert(offsetof(RasDialParams, phoneNumber) == offsetof(RASDIALPARAMSA, szPhoneNumber));
static_assert(offsetof(RasDialParams, callbackNumber) == offsetof(RASDIALPARAMSA, szCallbackNumber));
static_assert(offsetof(RasDialParams, userName) == offsetof(RASDIALPARAMSA, szUserName));
static_assert(offsetof(RasDialParams, password) == offsetof(RASDIALPARAMSA, szPassword));
static_assert(offsetof(RasDialParams, domain) == offsetof(RASDIALPARAMSA, szDomain));
static_assert(sizeof(RasDialParams) == Packed(offsetof(RASDIALPARAMSA, dwSubEntry)));

static_assert(offsetof(RasDialExtensions, options) == offsetof(RASDIALEXTENSIONS, dwfOptions));
static_assert(offsetof(RasDialExtensions, parentWindow) == offsetof(RASDIALEXTENSIONS, hwndParent));
static_assert(offsetof(RasDialExtensions, reserved) == offsetof(RASDIALEXTENSIONS, reserved));
static_assert(sizeof(RasDialExtensions) == Packed(offsetof(RASDIALEXTENSIONS, reserved1)));

static_assert(offsetof(RasConn, handle) == offsetof(RASCONNA, hrasconn));
static_assert(offsetof(RasConn, entryName) == offsetof(RASCONNA, szEntryName));
static_assert(offsetof(RasConn, deviceType) == offsetof(RASCONNA, szDeviceType));
static_assert(offsetof(RasConn, deviceName) == offsetof(RASCONNA, szDeviceName));
static_assert(sizeof(RasConn) == Packed(offsetof(RASCONNA, szPhonebook)));

static_assert(offsetof(RasConnStatus, state) == offsetof(RASCONNSTATUSA, rasconnstate));
static_assert(offsetof(RasConnStatus, error) == offsetof(RASCONNSTATUSA, dwError));
static_assert(offsetof(RasConnStatus, deviceType) == offsetof(RASCONNSTATUSA, szDeviceType));
static_assert(offsetof(RasConnStatus, deviceName) == offsetof(RASCONNSTATUSA, szDeviceName));
static_assert(sizeof(RasConnStatus) == Packed(offsetof(RASCONNSTATUSA, szPhoneNumber)));

// Looks a function up by name and gives it the table's type.
template <typename Fn>
void Find(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void* LoadRas(RasApi* api) {
  *api = RasApi{};
  HMODULE module = LoadLibraryA("RASAPI32.DLL");
  if (module == nullptr) return nullptr;
  Find(module, "RasEnumEntriesA", &api->enumEntries);
  Find(module, "RasGetEntryDialParamsA", &api->getEntryDialParams);
  Find(module, "RasDialA", &api->dial);
  Find(module, "RasHangUpA", &api->hangUp);
  Find(module, "RasEnumConnectionsA", &api->enumConnections);
  Find(module, "RasGetConnectStatusA", &api->getConnectStatus);
  return reinterpret_cast<void*>(module);
}

void FreeRas(void* module) {
  if (module != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(module));
}

bool InternetConnected() {
  DWORD flags = 0;
  return InternetGetConnectedState(&flags, 0) != FALSE;
}

bool AttemptConnect() {
  return InternetAttemptConnect(0) == ERROR_SUCCESS;
}

}  // namespace

const DialUpSystem& SystemDialUp() {
  static const DialUpSystem system{LoadRas, FreeRas, InternetConnected, AttemptConnect};
  return system;
}

}  // namespace ov
