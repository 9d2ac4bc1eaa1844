#include "engine/task_state.h"

namespace ov {

const char* TaskStateName(int32_t state) {
  switch (state) {
    case kStateIdle: return "Idle";
    case kStateRunning: return "Running";
    case kStateSuspended: return "Suspended";
    case kStateStopRequested: return "StopRequested";
    case kStateFinished: return "Finished";
    case kStateWaiting: return "Waiting";
    case kStateDeleteRequested: return "DeleteRequested";
    case kStateNoConnection: return "NoConnection";
    case kStateConnectionLost: return "ConnectionLost";
    case kStateConnectionTimedOut: return "ConnectionTimedOut";
    case kStateConnectFailed: return "ConnectFailed";
    case kStateFailed: return "Failed";
    case kStateStoppingNow: return "StoppingNow";
    default: return "Unknown";
  }
}

}  // namespace ov
