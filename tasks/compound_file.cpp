#include "tasks/compound_file.h"

#include <algorithm>
#include <cstring>

#include "tasks/cfb_layout.h"

namespace ov {

using namespace cfb;

CompoundFile::CompoundFile() { Clear(); }

CompoundFile::~CompoundFile() = default;

void CompoundFile::Clear() {
  nodes_.clear();
  freeNodes_.clear();
  Node root;
  root.kind = CfKind::kRoot;
  root.name = u"Root Entry";
  nodes_.push_back(std::move(root));
  source_ = nullptr;
  modified_ = false;
  layout_ = CfLayout();
  appendsOnly_ = false;
}

CompoundFile::Node* CompoundFile::Get(CfNode node) {
  if (node.index >= nodes_.size()) return nullptr;
  Node& n = nodes_[node.index];
  if (n.kind == CfKind::kNone || n.generation != node.generation) return nullptr;
  return &n;
}

const CompoundFile::Node* CompoundFile::Get(CfNode node) const {
  return const_cast<CompoundFile*>(this)->Get(node);
}

CfNode CompoundFile::HandleOf(uint32_t index) const {
  CfNode h;
  h.index = index;
  h.generation = nodes_[index].generation;
  return h;
}

CfNode CompoundFile::Root() const { return HandleOf(0); }

bool CompoundFile::IsStorage(CfNode node) const {
  const Node* n = Get(node);
  return n != nullptr && (n->kind == CfKind::kStorage || n->kind == CfKind::kRoot);
}

bool CompoundFile::IsStream(CfNode node) const {
  const Node* n = Get(node);
  return n != nullptr && n->kind == CfKind::kStream;
}

uint32_t CompoundFile::NewNode(CfKind kind, std::u16string name, uint32_t parent) {
  uint32_t index;
  if (!freeNodes_.empty()) {
    index = freeNodes_.back();
    freeNodes_.pop_back();
  } else {
    index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  Node& n = nodes_[index];
  n.kind = kind;
  n.name = std::move(name);
  n.parent = parent;
  return index;
}

void CompoundFile::FreeSubtree(uint32_t index) {
  std::vector<uint32_t> pending{index};
  while (!pending.empty()) {
    const uint32_t i = pending.back();
    pending.pop_back();
    Node& n = nodes_[i];
    for (const auto& child : n.children) pending.push_back(child.second);
    const uint32_t generation = n.generation + 1;
    n = Node();
    n.generation = generation;
    freeNodes_.push_back(i);
  }
}

CfNode CompoundFile::Find(CfNode storage, std::u16string_view name) const {
  if (!IsStorage(storage)) return CfNode();
  const Node* s = Get(storage);
  const auto it = s->children.find(std::u16string(name));
  if (it == s->children.end()) return CfNode();
  return HandleOf(it->second);
}

CfNode CompoundFile::Create(CfNode storage, std::u16string_view name, CfKind kind) {
  if (!IsStorage(storage) || !IsValidElementName(name)) return CfNode();
  if (kind != CfKind::kStorage && kind != CfKind::kStream) return CfNode();
  Destroy(storage, name);
  const uint32_t index = NewNode(kind, std::u16string(name), storage.index);
  // NewNode may have moved the table: look the storage up again.
  nodes_[storage.index].children.emplace(std::u16string(name), index);
  modified_ = true;
  appendsOnly_ = false;
  return HandleOf(index);
}

bool CompoundFile::Destroy(CfNode storage, std::u16string_view name) {
  if (!IsStorage(storage)) return false;
  Node* s = Get(storage);
  const auto it = s->children.find(std::u16string(name));
  if (it == s->children.end()) return false;
  const uint32_t index = it->second;
  s->children.erase(it);
  FreeSubtree(index);
  modified_ = true;
  appendsOnly_ = false;
  return true;
}

bool CompoundFile::Children(CfNode storage, std::vector<CfChild>* out) const {
  out->clear();
  if (!IsStorage(storage)) return false;
  const Node* s = Get(storage);
  out->reserve(s->children.size());
  for (const auto& [name, index] : s->children) {
    CfChild c;
    c.name = nodes_[index].name;
    c.kind = nodes_[index].kind;
    c.node = HandleOf(index);
    out->push_back(std::move(c));
  }
  return true;
}

uint64_t CompoundFile::StreamSize(CfNode stream) const {
  const Node* n = Get(stream);
  if (n == nullptr || n->kind != CfKind::kStream) return 0;
  return n->baseSize + n->tail.size();
}

// Reads bytes of the part kept in the source.  A file whose last sector
// is cut short reads as zeros past its end.
bool CompoundFile::ReadBase(const Node& node, uint64_t offset, void* buffer, size_t size) const {
  if (size == 0) return true;
  if (source_ == nullptr) return false;
  char* out = static_cast<char*>(buffer);
  // The extent that holds `offset`: the last one that starts at or before it.
  auto it = std::upper_bound(node.base.begin(), node.base.end(), offset,
                             [](uint64_t off, const Extent& e) { return off < e.streamOffset; });
  if (it == node.base.begin()) return false;
  --it;
  const uint64_t sourceSize = source_->Size();
  while (size > 0) {
    if (it == node.base.end() || offset < it->streamOffset || offset >= it->streamOffset + it->length) return false;
    const uint64_t within = offset - it->streamOffset;
    const uint64_t take = std::min<uint64_t>(size, it->length - within);
    const uint64_t at = it->fileOffset + within;
    uint64_t present = 0;
    if (at < sourceSize) present = std::min<uint64_t>(take, sourceSize - at);
    if (present > 0 && !source_->ReadAt(at, out, static_cast<size_t>(present))) return false;
    if (present < take) std::memset(out + present, 0, static_cast<size_t>(take - present));
    out += take;
    offset += take;
    size -= static_cast<size_t>(take);
    ++it;
  }
  return true;
}

bool CompoundFile::Read(CfNode stream, uint64_t offset, void* buffer, size_t size, size_t* got) const {
  *got = 0;
  const Node* n = Get(stream);
  if (n == nullptr || n->kind != CfKind::kStream) return false;
  const uint64_t total = n->baseSize + n->tail.size();
  if (offset >= total) return true;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(size, total - offset));
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  if (offset < n->baseSize) {
    const size_t fromBase = static_cast<size_t>(std::min<uint64_t>(want, n->baseSize - offset));
    if (!ReadBase(*n, offset, out, fromBase)) return false;
    done = fromBase;
  }
  if (done < want) {
    const uint64_t inTail = offset + done - n->baseSize;
    std::memcpy(out + done, n->tail.data() + inTail, want - done);
  }
  *got = want;
  return true;
}

bool CompoundFile::Materialize(Node* node) {
  if (node->baseSize == 0) {
    node->base.clear();
    return true;
  }
  std::string all(static_cast<size_t>(node->baseSize), '\0');
  if (!ReadBase(*node, 0, all.data(), all.size())) return false;
  all += node->tail;
  node->tail.swap(all);
  node->base.clear();
  node->baseSize = 0;
  return true;
}

bool CompoundFile::Write(CfNode stream, uint64_t offset, const void* data, size_t size) {
  Node* n = Get(stream);
  if (n == nullptr || n->kind != CfKind::kStream) return false;
  if (offset > kCfMaxStreamSize || size > kCfMaxStreamSize - offset) return false;
  if (size == 0) return true;
  // Only bytes added at the end of a stream in whole sectors can be written in place.
  if (offset != n->baseSize + n->tail.size() || n->lastSector == CfNode::kNoIndex) appendsOnly_ = false;
  // Bytes within the part kept in the source: bring that part into memory.
  if (offset < n->baseSize && !Materialize(n)) return false;
  const uint64_t inTail = offset - n->baseSize;
  if (n->tail.size() < inTail + size) n->tail.resize(static_cast<size_t>(inTail + size), '\0');
  std::memcpy(n->tail.data() + inTail, data, size);
  modified_ = true;
  return true;
}

bool CompoundFile::SetStreamSize(CfNode stream, uint64_t size) {
  Node* n = Get(stream);
  if (n == nullptr || n->kind != CfKind::kStream || size > kCfMaxStreamSize) return false;
  if (size == n->baseSize + n->tail.size()) return true;
  if (size == 0 && n->lastSector != CfNode::kNoIndex) {
    // Emptied: what is written next can go to new sectors in place.
    std::vector<Extent>().swap(n->base);
    n->baseSize = 0;
    std::string().swap(n->tail);
    n->relocated = true;
    modified_ = true;
    return true;
  }
  if (size >= n->baseSize) {
    n->tail.resize(static_cast<size_t>(size - n->baseSize), '\0');
  } else {
    n->baseSize = size;
    n->tail.clear();
    while (!n->base.empty() && n->base.back().streamOffset >= size) n->base.pop_back();
    if (!n->base.empty()) n->base.back().length = std::min(n->base.back().length, size - n->base.back().streamOffset);
  }
  modified_ = true;
  appendsOnly_ = false;
  return true;
}

void CompoundFile::Rebase(const ByteSource* source, const std::vector<CfPlacement>& placements, CfLayout layout) {
  // Every stream now lies in the new file; those that are not placed are empty.
  for (Node& n : nodes_) {
    if (n.kind != CfKind::kStream) continue;
    std::vector<Extent>().swap(n.base);
    n.baseSize = 0;
    std::string().swap(n.tail);  // the memory goes too
  }
  for (const CfPlacement& p : placements) {
    if (p.index >= nodes_.size() || nodes_[p.index].kind != CfKind::kStream) continue;
    Node& n = nodes_[p.index];
    n.base.push_back(Extent{p.offset, 0, p.size});
    n.baseSize = p.size;
  }
  source_ = source;
  for (Node& n : nodes_) {
    n.dirIndex = n.lastSector = CfNode::kNoIndex;
    n.relocated = false;
  }
  if (layout.valid) {
    for (const CfLayout::Stream& st : layout.streams) {
      if (st.node >= nodes_.size() || nodes_[st.node].kind != CfKind::kStream) continue;
      nodes_[st.node].dirIndex = st.dirIndex;
      nodes_[st.node].lastSector = st.lastSector;
    }
  }
  layout_ = std::move(layout);
  appendsOnly_ = layout_.valid;
  modified_ = false;
}

bool CompoundFile::DetachFromSource() {
  // All or nothing: read everything first, then take it.
  std::vector<std::string> bytes(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    if (n.kind != CfKind::kStream || n.baseSize == 0) continue;
    bytes[i].resize(static_cast<size_t>(n.baseSize));
    if (!ReadBase(n, 0, bytes[i].data(), bytes[i].size())) return false;
  }
  for (size_t i = 0; i < nodes_.size(); ++i) {
    Node& n = nodes_[i];
    if (n.kind != CfKind::kStream) continue;
    bytes[i] += n.tail;
    n.tail.swap(bytes[i]);
    std::vector<Extent>().swap(n.base);
    n.baseSize = 0;
  }
  source_ = nullptr;
  modified_ = true;
  layout_ = CfLayout();
  appendsOnly_ = false;
  for (Node& n : nodes_) {
    n.dirIndex = n.lastSector = CfNode::kNoIndex;
    n.relocated = false;
  }
  return true;
}

bool CompoundFile::CanAppendInPlace() const {
  if (!layout_.valid || !appendsOnly_ || source_ == nullptr) return false;
  uint64_t needed = 0;
  for (const Node& n : nodes_) {
    if (n.kind != CfKind::kStream) continue;
    if (n.relocated) {
      // Written anew: it must still lie in whole sectors.
      if (n.tail.size() < kMiniStreamCutoff) return false;
      needed += (n.tail.size() + kSectorSize - 1) / kSectorSize;
      continue;
    }
    if (n.tail.empty()) continue;
    if (n.lastSector == CfNode::kNoIndex || n.baseSize < kMiniStreamCutoff) return false;
    const uint64_t used = n.baseSize % kSectorSize;
    const uint64_t slack = used == 0 ? 0 : kSectorSize - used;
    if (n.tail.size() > slack) needed += (n.tail.size() - slack + kSectorSize - 1) / kSectorSize;
  }
  return layout_.sectorCount + needed <= layout_.fat.size() && layout_.sectorCount + needed < kMaxRegularSector;
}

bool CompoundFile::AppendInPlace(ByteTarget* file) {
  if (!CanAppendInPlace()) return false;
  struct Grown {
    uint32_t index;
    uint64_t slackOffset;
    size_t slackBytes;
    uint64_t newOffset;  // where the bytes past the slack begin, in new sectors
    uint32_t lastSector;
  };
  std::vector<Grown> grown;
  std::vector<uint32_t> fat = layout_.fat;
  std::vector<bool> fatDirty((fat.size() + kSectorSize / 4 - 1) / (kSectorSize / 4), false);
  uint64_t next = layout_.sectorCount;
  std::string block;

  // 1. The bytes, past every stream's old end: no reader of the file as it
  // is now looks there.
  for (uint32_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    if (n.kind != CfKind::kStream || n.tail.empty()) continue;
    const uint64_t used = n.baseSize % kSectorSize;
    const size_t slack = static_cast<size_t>(used == 0 || n.relocated ? 0 : kSectorSize - used);
    const size_t take = std::min(slack, n.tail.size());
    Grown g{i, (uint64_t{n.lastSector} + 1) * kSectorSize + used, take, (next + 1) * kSectorSize, n.lastSector};
    if (take > 0 && !file->WriteAt(g.slackOffset, n.tail.data(), take)) return false;
    const size_t rest = n.tail.size() - take;
    if (rest > 0) {
      const uint64_t count = (rest + kSectorSize - 1) / kSectorSize;
      block.assign(n.tail, take, rest);
      block.resize(static_cast<size_t>(count * kSectorSize), '\0');
      if (!file->WriteAt(g.newOffset, block.data(), block.size())) return false;
      // A stream written anew starts a chain of its own; its old one stays
      // as it is for readers of the file as it was.
      uint32_t previous = n.relocated ? CfNode::kNoIndex : n.lastSector;
      for (uint64_t k = 0; k < count; ++k) {
        const uint32_t sector = static_cast<uint32_t>(next + k);
        if (previous != CfNode::kNoIndex) {
          fat[previous] = sector;
          fatDirty[previous / (kSectorSize / 4)] = true;
        }
        previous = sector;
      }
      fat[previous] = kEndOfChain;
      fatDirty[previous / (kSectorSize / 4)] = true;
      g.lastSector = previous;
      next += count;
    }
    grown.push_back(g);
  }
  if (!file->Sync()) return false;

  // 2. The allocation table: the chains grow, the sizes still end where
  // they did.
  uint8_t sector[kSectorSize];
  for (size_t k = 0; k < fatDirty.size(); ++k) {
    if (!fatDirty[k]) continue;
    for (size_t j = 0; j < kSectorSize / 4; ++j) cfb::Put32(sector + 4 * j, fat[k * (kSectorSize / 4) + j]);
    if (!file->WriteAt((uint64_t{layout_.fatSectors[k]} + 1) * kSectorSize, sector, sizeof sector)) return false;
  }
  if (!file->Sync()) return false;

  // 3. The sizes, each in its own directory entry; a stream written anew
  // changes its first sector in the same write (the two fields are side by
  // side).
  for (const Grown& g : grown) {
    const Node& n = nodes_[g.index];
    const uint64_t entry =
        (uint64_t{layout_.dirStart} + n.dirIndex / 4 + 1) * kSectorSize + (n.dirIndex % 4) * kDirEntrySize;
    uint8_t fields[8];
    static_assert(kDSize == kDStart + 4);
    cfb::Put32(fields, static_cast<uint32_t>(g.newOffset / kSectorSize - 1));
    cfb::Put32(fields + 4, static_cast<uint32_t>(n.baseSize + n.tail.size()));
    const bool ok = n.relocated ? file->WriteAt(entry + kDStart, fields, 8) : file->WriteAt(entry + kDSize, fields + 4, 4);
    if (!ok) return false;
  }
  if (!file->Sync()) return false;

  // The content now lies in the file as it is.
  for (const Grown& g : grown) {
    Node& n = nodes_[g.index];
    const uint64_t rest = n.tail.size() - g.slackBytes;
    if (g.slackBytes > 0) {
      Extent& last = n.base.back();
      if (last.fileOffset + last.length == g.slackOffset) {
        last.length += g.slackBytes;
      } else {
        n.base.push_back(Extent{g.slackOffset, n.baseSize, g.slackBytes});
      }
    }
    if (rest > 0) n.base.push_back(Extent{g.newOffset, n.baseSize + g.slackBytes, rest});
    n.baseSize += n.tail.size();
    std::string().swap(n.tail);
    n.lastSector = g.lastSector;
    n.relocated = false;
  }
  layout_.fat.swap(fat);
  layout_.sectorCount = next;
  modified_ = false;
  return true;
}

}  // namespace ov
