#include "tests/support/recording_view.h"

#include <algorithm>

namespace ov::testing {

void RecordingView::ItemAdded(const QueueItem& item) {
  std::lock_guard<std::mutex> g(lock_);
  rows_.push_back({item.path, item.localPath, item.size, item.flags, item.id});
  calls_.push_back(std::string("add ") + item.path);
}

void RecordingView::ItemRemoved(uint32_t id) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = std::find_if(rows_.begin(), rows_.end(), [id](const Row& r) { return r.id == id; });
  if (it != rows_.end()) {
    calls_.push_back("delete " + it->path);
    rows_.erase(it);
  }
}

void RecordingView::ItemsCleared() {
  std::lock_guard<std::mutex> g(lock_);
  rows_.clear();
  calls_.push_back("delete all");
}

void RecordingView::ItemMoved(uint32_t id, uint32_t before) {
  std::lock_guard<std::mutex> g(lock_);
  auto find = [this](uint32_t i) {
    return std::find_if(rows_.begin(), rows_.end(), [i](const Row& r) { return r.id == i; });
  };
  auto it = find(id);
  if (it == rows_.end() || id == before) return;
  Row r = *it;
  rows_.erase(it);
  rows_.insert(before ? find(before) : rows_.end(), r);
  calls_.push_back("move " + r.path);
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
