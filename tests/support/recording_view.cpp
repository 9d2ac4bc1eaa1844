#include "tests/support/recording_view.h"

#include <algorithm>

namespace ov::testing {

void RecordingView::AddRow(const char* path, const char* localPath, uint64_t size, int image, void* data) {
  std::lock_guard<std::mutex> g(lock_);
  rows_.push_back({path, localPath, size, image, data, false});
  calls_.push_back(std::string("add ") + path);
}

void RecordingView::DeleteByData(void* data) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = std::find_if(rows_.begin(), rows_.end(), [data](const Row& r) { return r.data == data; });
  if (it != rows_.end()) {
    calls_.push_back("delete " + it->path);
    rows_.erase(it);
  }
}

void RecordingView::DeleteAllRows() {
  std::lock_guard<std::mutex> g(lock_);
  rows_.clear();
  calls_.push_back("delete all");
}

void RecordingView::MoveRow(void* data, void* before) {
  std::lock_guard<std::mutex> g(lock_);
  auto find = [this](void* d) {
    return std::find_if(rows_.begin(), rows_.end(), [d](const Row& r) { return r.data == d; });
  };
  auto it = find(data);
  if (it == rows_.end() || data == before) return;
  Row r = *it;
  rows_.erase(it);
  rows_.insert(before ? find(before) : rows_.end(), r);
  calls_.push_back("move " + r.path);
}

int RecordingView::GetSelectedIndex() {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].selected) return static_cast<int>(i);
  return -1;
}

void* RecordingView::GetItemData(int index) {
  std::lock_guard<std::mutex> g(lock_);
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<size_t>(index)].data;
}

void RecordingView::Select(int index) {
  std::lock_guard<std::mutex> g(lock_);
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i].selected = static_cast<int>(i) == index;
}

std::vector<RecordingView::Row> RecordingView::Rows() {
  std::lock_guard<std::mutex> g(lock_);
  return rows_;
}

std::vector<std::string> RecordingView::Calls() {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}

std::vector<std::string> RecordingView::Paths() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  for (const Row& r : rows_) out.push_back(r.path);
  return out;
}

}  // namespace ov::testing
