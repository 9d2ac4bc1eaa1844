// The part of the atomic replace that is the same on every platform: the
// test hook and the start of a replace.
#include "platform/atomic_file.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ov {
namespace {
std::atomic<AtomicFileHook> g_hook{nullptr};
}  // namespace

void SetAtomicFileHookForTesting(AtomicFileHook hook) { g_hook = hook; }

void AtomicFileWriter::Notify(AtomicFileStage stage, uint64_t written) {
  if (AtomicFileHook hook = g_hook.load()) hook(stage, written);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) Abandon();
}

bool AtomicFileWriter::Begin(const std::string& target) {
  Abandon();
  target_ = target;
  temp_ = target + ".new";
  finished_ = committed_ = false;
  written_ = 0;
  return OpenTemp();
}

bool AtomicFileWriter::Commit() {
  if (!finished_ || committed_) return false;
  Notify(AtomicFileStage::kBeforeRename, written_);
  constexpr auto kPatience = std::chrono::milliseconds(1000);
  constexpr auto kPause = std::chrono::milliseconds(50);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    bool transient = false;
    if (RenameOnce(&transient)) break;
    if (!transient || std::chrono::steady_clock::now() + kPause > deadline) return false;
    std::this_thread::sleep_for(kPause);
  }
  committed_ = true;
  Notify(AtomicFileStage::kAfterRename, written_);
  return true;
}

}  // namespace ov
