// No Remote Access Service here: the library is always absent, and the
// system is taken to be on line (the network is the system's business).
#include "platform/ras_api.h"

namespace ov {
namespace {

void* LoadRas(RasApi* api) {
  *api = RasApi{};
  return nullptr;
}
void FreeRas(void*) {}
bool InternetConnected() {
  return true;
}
bool AttemptConnect() {
  return true;
}

}  // namespace

const DialUpSystem& SystemDialUp() {
  static const DialUpSystem system{LoadRas, FreeRas, InternetConnected, AttemptConnect};
  return system;
}

}  // namespace ov
