// The message seam between threads and "the window".
//
// Download threads report with synchronous sends that give up after a
// time-out; the scheduler and the drop target only post.  On Windows a
// MessageTarget wraps a window handle; MessagePump (message_pump.h) is the
// portable receiver run by one thread, used by tests and the command line.
// Message numbers and payloads are the same on both.
#pragma once

#include <cstdint>

namespace ov {

enum class SendStatus {
  Delivered,  // handled; *answer holds the receiver's answer
  TimedOut,   // not handled in time; it stays queued and is handled later
  Failed,     // the receiver is gone; the message was not and will not be handled
};

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;

  // Sends a message and waits up to timeoutMs for its answer.
  virtual SendStatus Send(uint32_t message, uintptr_t wParam, intptr_t lParam,
                          uint32_t timeoutMs, intptr_t* answer) = 0;
  // Queues a message and returns at once.  False when the receiver is gone.
  virtual bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// The receiving side: one function that handles every message.  It runs one
// message at a time and returns the answer for a send.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

}  // namespace ov
