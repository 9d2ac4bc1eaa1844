/*
 * Hands out item ids from one process-wide atomic counter, skipping 0 on wrap-around.
 */
#include "engine/queue_item.h"

#include <atomic>

namespace ov {

uint32_t NewQueueItemId() {
  static std::atomic<uint32_t> next{1};
  uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  if (id == 0) id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

}  // namespace ov
