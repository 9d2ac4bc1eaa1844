// The part of the atomic replace that is the same on every platform: the
// test hook and the start of a replace.
#include "platform/atomic_file.h"

#include <atomic>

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

}  // namespace ov
