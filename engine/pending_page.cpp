#include "engine/pending_page.h"

#include <algorithm>

#include "engine/local_name.h"

namespace ov {

namespace {

// A body past this is written in one piece and goes on in the file, however
// much memory the page was allowed.
constexpr uint64_t kMostEverInMemory = uint64_t{1} << 30;
constexpr size_t kMostPerWrite = size_t{1} << 30;

// Writes `text` from the start of the open file and ends the file there.
// A file no longer than the text is not truncated: a truncation, even to
// the size the file has, makes some file systems (ext4) write the file out
// as it is closed, a cost every new page would pay for nothing.
bool WriteOver(LocalFile& file, std::string_view text) {
  const uint64_t end = text.size();
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kMostPerWrite);
    if (!file.Write(text.data(), static_cast<uint32_t>(n))) return false;
    text.remove_prefix(n);
  }
  uint64_t size = 0;
  return file.Size(&size) && (size <= end || file.TruncateHere());
}

}  // namespace

PendingPage::~PendingPage() {
  Abandon();
}

bool PendingPage::Begin(const char* localPath) {
  Abandon();
  state_ = State::None;
  localPath_ = localPath;
  sideName_ = PartialName(localPath_);
  if (!file_.OpenForWriting(sideName_.c_str())) return false;
  // What a crash left beside the name is no part of this page.
  uint64_t size = 0;
  if (!file_.Size(&size) || size > 0) (void)file_.TruncateHere();
  inMemory_ = mostInMemory_ != 0;
  error_ = LocalFileError::None;
  text_.clear();
  state_ = State::Receiving;
  return true;
}

bool PendingPage::Append(const char* data, uint32_t size) {
  if (state_ != State::Receiving) return false;
  if (size == 0) return true;
  if (inMemory_ && text_.size() + size <= std::min(mostInMemory_, kMostEverInMemory)) {
    text_.append(data, size);
    return true;
  }
  if (inMemory_) {
    const bool kept = file_.Write(text_.data(), static_cast<uint32_t>(text_.size()));
    std::string().swap(text_);
    inMemory_ = false;
    if (!kept) return Failed();
  }
  return file_.Write(data, size) || Failed();
}

bool PendingPage::Complete() {
  if (state_ != State::Receiving) return false;
  if (!file_.Close()) return Failed();
  state_ = State::Waiting;
  return true;
}

bool PendingPage::Failed() {
  error_ = LastLocalFileError();
  return false;
}

PendingPage::Ending PendingPage::Commit(std::string_view text) {
  if (state_ != State::Waiting) return Ending::Lost;
  Ending ending = Ending::AsFetched;
  // A side file cut by a failed write is removed: it never takes the name.
  if (file_.OpenForWriting(sideName_.c_str())) {
    const bool written = (WriteOver(file_, text) || Failed()) && (file_.Close() || Failed());
    file_.Close();
    if (!written) {
      (void)DeleteLocalFile(sideName_.c_str());
      state_ = State::Lost;
      std::string().swap(text_);
      return Ending::Lost;
    }
    ending = Ending::Written;
  }
  return Rename(ending);
}

bool PendingPage::CommitAsFetched() {
  if (state_ != State::Waiting) return false;
  // A page kept in memory is written as it arrived.
  if (inMemory_) return Commit(text_) != Ending::Lost;
  return Rename(Ending::AsFetched) != Ending::Lost;
}

void PendingPage::Abandon() {
  if (state_ == State::Receiving) file_.Close();
  if (state_ == State::Receiving || state_ == State::Waiting) {
    (void)DeleteLocalFile(sideName_.c_str());
    state_ = State::None;
  }
  std::string().swap(text_);
}

PendingPage::Ending PendingPage::Rename(Ending named) {
  std::string().swap(text_);
  if (ReplaceLocalFile(sideName_.c_str(), localPath_.c_str())) {
    state_ = State::Named;
    return named;
  }
  (void)Failed();
  (void)DeleteLocalFile(sideName_.c_str());
  state_ = State::Lost;
  return Ending::Lost;
}

}  // namespace ov
