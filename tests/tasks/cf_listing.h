// Test helpers: a compound file's whole content as a flat list, and a file
// on disk loaded for inspection while its owner may still hold it.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tasks/compound_file.h"
#include "tests/support/temp_folder.h"

namespace ov::testing {

struct ListedElement {
  std::string path;  // names joined by "/", in UTF-8
  bool isStorage = false;
  std::string bytes;  // a stream's content
  bool operator==(const ListedElement& o) const {
    return path == o.path && isStorage == o.isStorage && bytes == o.bytes;
  }
  bool operator<(const ListedElement& o) const { return path < o.path; }
};

inline std::string Utf8(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Every element below `storage`, depth first, children in the file's order.
inline void ListCompoundFile(const CompoundFile& cf, CfNode storage, const std::string& prefix,
                             std::vector<ListedElement>* out) {
  std::vector<CfChild> children;
  cf.Children(storage, &children);
  for (const CfChild& c : children) {
    ListedElement e;
    e.path = prefix + Utf8(c.name);
    e.isStorage = c.kind == CfKind::kStorage;
    if (!e.isStorage) {
      e.bytes.resize(static_cast<size_t>(cf.StreamSize(c.node)));
      size_t got = 0;
      cf.Read(c.node, 0, e.bytes.data(), e.bytes.size(), &got);
      e.bytes.resize(got);
    }
    out->push_back(e);
    if (e.isStorage) ListCompoundFile(cf, c.node, e.path + "/", out);
  }
}

inline std::vector<ListedElement> ListCompoundFile(const CompoundFile& cf) {
  std::vector<ListedElement> out;
  ListCompoundFile(cf, cf.Root(), "", &out);
  return out;
}

// Readable failures: the path, and a stream's size.
inline void PrintTo(const ListedElement& e, std::ostream* os) {
  *os << e.path;
  if (!e.isStorage) *os << " (" << e.bytes.size() << " bytes)";
}

// A compound file read from disk into memory.
struct DiskImage {
  std::string bytes;
  std::unique_ptr<MemorySource> source;
  CompoundFile cf;
  CfLoadResult Load(const std::string& path) {
    if (!ReadWholeFile(path, &bytes)) return CfLoadResult::kReadFailed;
    source = std::make_unique<MemorySource>(bytes);
    return cf.Load(source.get());
  }
  // The bytes of the stream at "storage/stream"; false when it is missing.
  bool Stream(const std::vector<std::u16string>& path, std::string* out) const {
    CfNode at = cf.Root();
    for (const auto& name : path) {
      at = cf.Find(at, name);
      if (at.IsNull()) return false;
    }
    if (!cf.IsStream(at)) return false;
    out->resize(static_cast<size_t>(cf.StreamSize(at)));
    size_t got = 0;
    return cf.Read(at, 0, out->data(), out->size(), &got) && got == out->size();
  }
  bool Has(const std::vector<std::u16string>& path) const {
    CfNode at = cf.Root();
    for (const auto& name : path) {
      at = cf.Find(at, name);
      if (at.IsNull()) return false;
    }
    return true;
  }
};

}  // namespace ov::testing
