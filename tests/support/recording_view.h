// A ListObserver that keeps the rows a view of the list would show, keyed
// by the item's id, and records every call, for tests of the lists that
// tell their changes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/list_observer.h"

namespace ov::testing {

class RecordingView final : public ListObserver {
 public:
  struct Row {
    std::string path, localPath;
    uint64_t size = 0;
    uint32_t flags = 0;
    uint32_t id = 0;
  };

  void ItemAdded(const QueueItem& item) override;
  void ItemRemoved(uint32_t id) override;
  void ItemsCleared() override;
  void ItemMoved(uint32_t id, uint32_t before) override;

  std::vector<Row> Rows();
  std::vector<std::string> Calls();
  std::vector<std::string> Paths();

 private:
  std::mutex lock_;
  std::vector<Row> rows_;
  std::vector<std::string> calls_;
};

}  // namespace ov::testing
