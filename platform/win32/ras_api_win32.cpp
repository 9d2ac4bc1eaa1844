// RAS from "RASAPI32.DLL", loaded at run time so that the program also runs
// where the library is missing; the Internet questions go to WinINet.
#include <windows.h>
#include <wininet.h>

#include "platform/ras_api.h"

namespace ov {
namespace {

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
