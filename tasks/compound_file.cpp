#include "tasks/compound_file.h"

#include <algorithm>
#include <cstring>

namespace ov {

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
  if (size >= n->baseSize) {
    n->tail.resize(static_cast<size_t>(size - n->baseSize), '\0');
  } else {
    n->baseSize = size;
    n->tail.clear();
    while (!n->base.empty() && n->base.back().streamOffset >= size) n->base.pop_back();
    if (!n->base.empty()) n->base.back().length = std::min(n->base.back().length, size - n->base.back().streamOffset);
  }
  modified_ = true;
  return true;
}

void CompoundFile::Rebase(const ByteSource* source, const std::vector<CfPlacement>& placements) {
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
  return true;
}

}  // namespace ov
