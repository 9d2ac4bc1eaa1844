// A BoundView that keeps its rows in memory and records every call, for
// tests of the lists that mirror themselves into a view.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/bound_view.h"

namespace ov::testing {

class RecordingView final : public BoundView {
 public:
  struct Row {
    std::string path, localPath;
    uint64_t size = 0;
    int image = 0;
    void* data = nullptr;
    bool selected = false;
  };

  void AddRow(const char* path, const char* localPath, uint64_t size, int image, void* data) override;
  void DeleteByData(void* data) override;
  void DeleteAllRows() override;
  void MoveRow(void* data, void* before) override;
  int GetSelectedIndex() override;
  void* GetItemData(int index) override;

  void Select(int index);
  std::vector<Row> Rows();
  std::vector<std::string> Calls();
  std::vector<std::string> Paths();

 private:
  std::mutex lock_;
  std::vector<Row> rows_;
  std::vector<std::string> calls_;
};

}  // namespace ov::testing
