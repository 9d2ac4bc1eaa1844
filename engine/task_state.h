// TaskState: the state word of a task and of each of its workers, and
// TaskImage, the image of a task's row.
#pragma once

#include <cstdint>

namespace ov {

enum TaskState : int32_t {
  kStateIdle = 0,
  kStateRunning = 2,
  kStateSuspended = 3,
  kStateStopRequested = 4,
  kStateFinished = 5,
  kStateWaiting = 6,
  kStateDeleteRequested = 7,
  kStateNoConnection = 8,
  kStateConnectionLost = 9,
  kStateConnectionTimedOut = 10,
  kStateConnectFailed = 11,
  kStateFailed = 13,
  // Stop was asked again while the threads finished their files: the
  // transfers in progress end at once, their partial files kept.
  kStateStoppingNow = 14,
};

const char* TaskStateName(int32_t state);

enum TaskImage : int32_t {
  kImageWaiting = 1,
  kImageRunning = 2,
  kImageFailed = 3,
  kImageFinished = 4,
  kImageSuspended = 5,
  kImageStopped = 6,
};

}  // namespace ov
