// Loading a compound file.  Every structure is checked before it is used:
// sector numbers must lie in the file, every sector and mini sector may
// belong to one chain only (so chains can neither loop nor cross), chains
// must be as long as the sizes say, and the directory must be a tree in
// which every entry appears once.  An element whose name could not have
// been written is left out (with what it holds), not the whole file.  Work and memory stay proportional to the
// file's size whatever its fields claim.
#include <cstring>
#include <vector>

#include "tasks/cfb_layout.h"
#include "tasks/compound_file.h"

namespace ov {

using namespace cfb;

class CompoundFileReader {
 public:
  explicit CompoundFileReader(const ByteSource* source) : source_(source) {}

  CfLoadResult Run(std::vector<CompoundFile::Node>* nodes);

 private:
  using Node = CompoundFile::Node;
  using Extent = CompoundFile::Extent;

  // Sector `s` into `out` (sectorSize_ bytes); past the end of a file whose
  // last sector is cut short, zeros.
  bool ReadSector(uint32_t s, uint8_t* out) const;
  // Follows `table` from `start`.  With `take` given, stops after that many
  // sectors; else runs to the end of the chain.  False when the chain leaves
  // the valid range, meets a sector used before, or ends too soon.
  bool Follow(const std::vector<uint32_t>& table, uint32_t start, uint64_t take, uint64_t bound,
              std::vector<bool>* used, std::vector<uint32_t>* out) const;
  bool ReadTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>* table) const;
  bool ReadFat(const uint8_t* header);
  bool ReadDirectory(uint32_t firstSector);
  bool ReadMini(uint32_t firstMiniFatSector);
  bool PlaceStream(const uint8_t* entry, Node* node);
  bool BuildTree(std::vector<Node>* nodes);
  static void AddExtent(Node* node, uint64_t fileOffset, uint64_t length);

  static constexpr uint64_t kToEnd = ~0ull;

  const ByteSource* source_;
  uint64_t fileSize_ = 0;
  uint32_t sectorSize_ = kSectorSize;
  bool version4_ = false;
  uint64_t sectorCount_ = 0;           // sectors present in the file (the last may be short)
  std::vector<bool> used_;             // sectors taken by a chain
  std::vector<uint32_t> fat_;
  std::vector<uint8_t> directory_;
  size_t entryCount_ = 0;
  std::vector<uint32_t> miniFat_;
  std::vector<uint32_t> miniStreamSectors_;
  uint64_t miniStreamSize_ = 0;
  std::vector<bool> miniUsed_;
  mutable bool readFailed_ = false;  // the source failed, not the structure
};

bool CompoundFileReader::ReadSector(uint32_t s, uint8_t* out) const {
  const uint64_t at = (static_cast<uint64_t>(s) + 1) * sectorSize_;
  if (at >= fileSize_) return false;
  const uint64_t present = fileSize_ - at < sectorSize_ ? fileSize_ - at : sectorSize_;
  if (!source_->ReadAt(at, out, static_cast<size_t>(present))) {
    readFailed_ = true;
    return false;
  }
  if (present < sectorSize_) std::memset(out + present, 0, sectorSize_ - static_cast<size_t>(present));
  return true;
}

bool CompoundFileReader::Follow(const std::vector<uint32_t>& table, uint32_t start, uint64_t take, uint64_t bound,
                                std::vector<bool>* used, std::vector<uint32_t>* out) const {
  out->clear();
  uint32_t s = start;
  while (out->size() < take) {
    if (s == kEndOfChain) return take == kToEnd;
    if (s >= bound || s >= table.size() || (*used)[s]) return false;
    (*used)[s] = true;
    out->push_back(s);
    s = table[s];
  }
  return true;
}

bool CompoundFileReader::ReadTable(const std::vector<uint32_t>& sectors, std::vector<uint32_t>* table) const {
  const size_t perSector = sectorSize_ / 4;
  table->assign(sectors.size() * perSector, kFreeSector);
  std::vector<uint8_t> buffer(sectorSize_);
  for (size_t i = 0; i < sectors.size(); ++i) {
    if (!ReadSector(sectors[i], buffer.data())) return false;
    for (size_t j = 0; j < perSector; ++j) (*table)[i * perSector + j] = Get32(&buffer[j * 4]);
  }
  return true;
}

bool CompoundFileReader::ReadFat(const uint8_t* header) {
  const uint32_t fatCount = Get32(header + kHFatSectorCount);
  if (fatCount == 0 || fatCount > sectorCount_) return false;
  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(fatCount);
  auto take = [&](uint32_t s) {
    if (s >= sectorCount_ || used_[s]) return false;
    used_[s] = true;
    fatSectors.push_back(s);
    return true;
  };
  for (uint32_t i = 0; i < kHeaderDifatCount && fatSectors.size() < fatCount; ++i) {
    if (!take(Get32(header + kHDifat + 4 * i))) return false;
  }
  // The rest of the FAT's sectors are listed in the DIFAT chain: each
  // DIFAT sector holds sector numbers and, last, the next DIFAT sector.
  std::vector<uint8_t> buffer(sectorSize_);
  const size_t perSector = sectorSize_ / 4 - 1;
  uint32_t next = Get32(header + kHFirstDifatSector);
  while (fatSectors.size() < fatCount) {
    if (next >= sectorCount_ || used_[next]) return false;
    used_[next] = true;
    if (!ReadSector(next, buffer.data())) return false;
    for (size_t j = 0; j < perSector && fatSectors.size() < fatCount; ++j) {
      if (!take(Get32(&buffer[j * 4]))) return false;
    }
    next = Get32(&buffer[perSector * 4]);
  }
  return ReadTable(fatSectors, &fat_);
}

bool CompoundFileReader::ReadDirectory(uint32_t firstSector) {
  std::vector<uint32_t> sectors;
  if (!Follow(fat_, firstSector, kToEnd, sectorCount_, &used_, &sectors) || sectors.empty()) return false;
  directory_.resize(sectors.size() * sectorSize_);
  for (size_t i = 0; i < sectors.size(); ++i) {
    if (!ReadSector(sectors[i], &directory_[i * sectorSize_])) return false;
  }
  entryCount_ = directory_.size() / kDirEntrySize;
  return true;
}

bool CompoundFileReader::ReadMini(uint32_t firstMiniFatSector) {
  const uint8_t* root = directory_.data();
  if (root[kDType] != static_cast<uint8_t>(CfKind::kRoot)) return false;
  miniStreamSize_ = version4_ ? Get64(root + kDSize) : Get32(root + kDSize);
  if (miniStreamSize_ > 0) {
    const uint64_t sectors = (miniStreamSize_ + sectorSize_ - 1) / sectorSize_;
    if (sectors > sectorCount_) return false;
    if (!Follow(fat_, Get32(root + kDStart), sectors, sectorCount_, &used_, &miniStreamSectors_)) return false;
  }
  if (firstMiniFatSector != kEndOfChain) {
    std::vector<uint32_t> sectors;
    if (!Follow(fat_, firstMiniFatSector, kToEnd, sectorCount_, &used_, &sectors)) return false;
    if (!ReadTable(sectors, &miniFat_)) return false;
  }
  miniUsed_.assign(static_cast<size_t>((miniStreamSize_ + kMiniSectorSize - 1) / kMiniSectorSize), false);
  return true;
}

void CompoundFileReader::AddExtent(Node* node, uint64_t fileOffset, uint64_t length) {
  if (!node->base.empty()) {
    Extent& last = node->base.back();
    if (last.fileOffset + last.length == fileOffset) {
      last.length += length;
      return;
    }
  }
  Extent e;
  e.fileOffset = fileOffset;
  e.streamOffset = node->base.empty() ? 0 : node->base.back().streamOffset + node->base.back().length;
  e.length = length;
  node->base.push_back(e);
}

bool CompoundFileReader::PlaceStream(const uint8_t* entry, Node* node) {
  const uint64_t size = version4_ ? Get64(entry + kDSize) : Get32(entry + kDSize);
  if (size == 0) return true;
  if (size > kCfMaxStreamSize && !version4_) return false;
  const uint32_t start = Get32(entry + kDStart);
  std::vector<uint32_t> chain;
  if (size < kMiniStreamCutoff) {
    const uint64_t needed = (size + kMiniSectorSize - 1) / kMiniSectorSize;
    if (!Follow(miniFat_, start, needed, miniUsed_.size(), &miniUsed_, &chain)) return false;
    for (size_t i = 0; i < chain.size(); ++i) {
      const uint64_t inMini = static_cast<uint64_t>(chain[i]) * kMiniSectorSize;
      const uint64_t sector = miniStreamSectors_[static_cast<size_t>(inMini / sectorSize_)];
      const uint64_t length = i + 1 < chain.size() ? kMiniSectorSize : size - i * kMiniSectorSize;
      AddExtent(node, (sector + 1) * sectorSize_ + inMini % sectorSize_, length);
    }
  } else {
    const uint64_t needed = (size + sectorSize_ - 1) / sectorSize_;
    if (needed > sectorCount_) return false;
    if (!Follow(fat_, start, needed, sectorCount_, &used_, &chain)) return false;
    for (size_t i = 0; i < chain.size(); ++i) {
      const uint64_t length = i + 1 < chain.size() ? sectorSize_ : size - i * static_cast<uint64_t>(sectorSize_);
      AddExtent(node, (static_cast<uint64_t>(chain[i]) + 1) * sectorSize_, length);
    }
  }
  node->baseSize = size;
  return true;
}

bool CompoundFileReader::BuildTree(std::vector<Node>* nodes) {
  std::vector<bool> seen(entryCount_, false);
  seen[0] = true;
  nodes->clear();
  nodes->emplace_back();
  Node& root = nodes->front();
  root.kind = CfKind::kRoot;
  root.name = u"Root Entry";
  std::memcpy(root.clsid, directory_.data() + kDClsid, 16);
  root.stateBits = Get32(directory_.data() + kDStateBits);

  // Storages whose children are still to be read: (entry, node).
  std::vector<std::pair<uint32_t, uint32_t>> storages{{0, 0}};
  std::vector<uint32_t> path;
  while (!storages.empty()) {
    const auto [storageEntry, storageNode] = storages.back();
    storages.pop_back();
    // In-order walk of the siblings' tree, without recursion.
    uint32_t at = Get32(&directory_[storageEntry * kDirEntrySize + kDChild]);
    path.clear();
    while (at != kNoStream || !path.empty()) {
      while (at != kNoStream) {
        if (at >= entryCount_ || seen[at]) return false;  // outside, or a cycle
        seen[at] = true;
        path.push_back(at);
        at = Get32(&directory_[at * kDirEntrySize + kDLeft]);
      }
      const uint32_t entryIndex = path.back();
      path.pop_back();
      const uint8_t* entry = &directory_[entryIndex * kDirEntrySize];
      at = Get32(entry + kDRight);

      const CfKind kind = static_cast<CfKind>(entry[kDType]);
      if (kind != CfKind::kStorage && kind != CfKind::kStream) return false;
      const uint16_t nameBytes = Get16(entry + kDNameLength);
      if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0) return false;
      Node node;
      node.kind = kind;
      node.parent = storageNode;
      for (int i = 0; i < nameBytes / 2 - 1; ++i) node.name.push_back(static_cast<char16_t>(Get16(entry + 2 * i)));
      // A name that no element could have been created with (empty, or
      // with a character the format forbids) cannot be opened, saved or
      // removed by name: the element and what is in it are left out, and
      // the rest of the file loads.
      if (!IsValidElementName(node.name)) continue;
      std::memcpy(node.clsid, entry + kDClsid, 16);
      node.stateBits = Get32(entry + kDStateBits);
      node.createdTime = Get64(entry + kDCreated);
      node.modifiedTime = Get64(entry + kDModified);
      if (kind == CfKind::kStream && !PlaceStream(entry, &node)) return false;

      const uint32_t index = static_cast<uint32_t>(nodes->size());
      if (!(*nodes)[storageNode].children.emplace(node.name, index).second) return false;  // two of one name
      nodes->push_back(std::move(node));
      if (kind == CfKind::kStorage) storages.emplace_back(entryIndex, index);
    }
  }
  return true;
}

CfLoadResult CompoundFileReader::Run(std::vector<CompoundFile::Node>* nodes) {
  fileSize_ = source_->Size();
  if (fileSize_ < kHeaderSize) return CfLoadResult::kNotCompoundFile;
  uint8_t header[kHeaderSize];
  if (!source_->ReadAt(0, header, sizeof header)) return CfLoadResult::kReadFailed;
  if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return CfLoadResult::kNotCompoundFile;

  const uint16_t major = Get16(header + kHMajorVersion);
  const uint16_t shift = Get16(header + kHSectorShift);
  if (major == 3 && shift == 9) {
    sectorSize_ = 512;
  } else if (major == 4 && shift == 12) {
    sectorSize_ = 4096;
    version4_ = true;
  } else {
    return CfLoadResult::kDamaged;
  }
  if (Get16(header + kHByteOrder) != 0xFFFE || Get16(header + kHMiniSectorShift) != 6 ||
      Get32(header + kHMiniCutoff) != kMiniStreamCutoff || fileSize_ < sectorSize_) {
    return CfLoadResult::kDamaged;
  }
  sectorCount_ = (fileSize_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
  if (sectorCount_ > kMaxRegularSector) return CfLoadResult::kDamaged;
  used_.assign(static_cast<size_t>(sectorCount_), false);

  if (!ReadFat(header) || !ReadDirectory(Get32(header + kHFirstDirSector)) ||
      !ReadMini(Get32(header + kHFirstMiniFatSector)) || !BuildTree(nodes)) {
    return readFailed_ ? CfLoadResult::kReadFailed : CfLoadResult::kDamaged;
  }
  return CfLoadResult::kOk;
}

CfLoadResult CompoundFile::Load(const ByteSource* source) {
  std::vector<Node> nodes;
  CompoundFileReader reader(source);
  const CfLoadResult result = reader.Run(&nodes);
  Clear();
  if (result != CfLoadResult::kOk) return result;
  nodes_ = std::move(nodes);
  source_ = source;
  return result;
}

}  // namespace ov
