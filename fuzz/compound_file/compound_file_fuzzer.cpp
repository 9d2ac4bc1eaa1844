// The compound-file reader over arbitrary bytes.  Whatever it is given, it
// must neither crash, nor loop, nor read outside the input.  A file that
// loads must list and read whole, and what is saved from it must load again
// with the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/compound_file.h"

namespace {

using ov::CfChild;
using ov::CfKind;
using ov::CfNode;
using ov::CompoundFile;

// Every element as "path" plus, for streams, its bytes.
std::vector<std::u16string> List(const CompoundFile& cf) {
  std::vector<std::u16string> out;
  std::vector<std::pair<CfNode, std::u16string>> pending{{cf.Root(), u""}};
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    std::vector<CfChild> children;
    if (!cf.Children(node, &children)) std::abort();
    for (const CfChild& c : children) {
      std::u16string line = path + u"/" + c.name;
      if (c.kind == CfKind::kStream) {
        std::string bytes(static_cast<size_t>(cf.StreamSize(c.node)), '\0');
        size_t got = 0;
        if (!cf.Read(c.node, 0, bytes.data(), bytes.size(), &got) || got != bytes.size()) std::abort();
        line += u"=";
        for (char b : bytes) line.push_back(static_cast<unsigned char>(b));
      } else {
        pending.emplace_back(c.node, path + u"/" + c.name);
      }
      out.push_back(std::move(line));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  CompoundFile cf;
  if (cf.Load(&source) != ov::CfLoadResult::kOk) return 0;
  const std::vector<std::u16string> listed = List(cf);

  std::string saved;
  ov::MemorySink sink(&saved);
  std::vector<ov::CfPlacement> placements;
  if (!cf.Save(&sink, &placements)) std::abort();
  ov::MemorySource again(saved);
  CompoundFile reloaded;
  if (reloaded.Load(&again) != ov::CfLoadResult::kOk) std::abort();
  if (List(reloaded) != listed) std::abort();
  return 0;
}
