/*
 * Gives callers handles on the storages and streams of a compound file, which does the actual
 * lookup, reading and writing. A storage lists the handles opened through it without owning them,
 * and each handle points back to it, so either may go first: a destroyed handle takes itself off
 * the list, a closing storage cuts its handles loose. Operations on a closed handle fail without
 * touching the file. The by-name stream calls work through a temporary handle.
 */
#include "tasks/storage_element.h"

#include <cstring>
#include <new>

#include "tasks/element_name.h"

namespace ov {

StorageElement::StorageElement(bool isStorage, uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node,
                               std::string name)
    : file_(file), node_(node), open_(file != nullptr), isStorage_(isStorage), mode_(mode), parent_(parent),
      name_(std::move(name)) {}

StorageElement::~StorageElement() {
  if (parent_ != nullptr) parent_->Unlist(this);
}

// The parent is forgotten first, so the owner can destroy this object after that storage is gone
// without the destructor reaching for it. Close is virtual, so a nested storage detaches its own
// children in turn.
void StorageElement::DetachFromParent() {
  parent_ = nullptr;
  Close();
}

void StorageElement::Close() {
  open_ = false;
  node_ = CfNode();
}

void StorageElement::Reopen(CompoundFile* file, CfNode node) {
  file_ = file;
  node_ = node;
  open_ = file != nullptr;
}

StorageNode::StorageNode(uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node, std::string name)
    : StorageElement(true, mode, parent, file, node, std::move(name)) {}

StorageNode::~StorageNode() { StorageNode::Close(); }

void StorageNode::Close() {
  // Children first: what was opened through a storage closes with it.
  for (int i = children_.Count() - 1; i >= 0; --i) children_.At(i)->DetachFromParent();
  // Detached children no longer unlist themselves, so the list is emptied here.
  children_.RemoveAll();
  StorageElement::Close();
}

void StorageNode::Unlist(StorageElement* child) {
  const int i = children_.IndexOf(child);
  if (i >= 0) children_.RemoveRange(i, 1);
}

template <typename T>
ElementOwner<T> StorageNode::Open(const char* name, bool create, bool storage) {
  if (!open_ || name == nullptr) return nullptr;
  const std::u16string wide = ElementNameFromText(name);
  CfNode node;
  if (create) {
    node = file_->Create(node_, wide, storage ? CfKind::kStorage : CfKind::kStream);
  } else {
    node = file_->Find(node_, wide);
    // An element of the other kind counts as missing.
    if (!node.IsNull() && (storage ? !file_->IsStorage(node) : !file_->IsStream(node))) node = CfNode();
  }
  if (node.IsNull()) return nullptr;
  // Listed before it is handed out, so that its destructor finds itself.
  if (!children_.Append(nullptr)) return nullptr;
  // The mode is inherited, create bit included: under a storage with mode 0x1012, a child opened
  // without create also reports 0x1012.
  ElementOwner<T> element(new (std::nothrow) T(mode() | (create ? uint32_t{kModeCreate} : 0u), this, file_, node, name));
  if (!element) {
    children_.RemoveRange(children_.Count() - 1, 1);
    return nullptr;
  }
  // Nothing was listed or unlisted since the Append, so the reserved null is still the last slot.
  children_.Set(children_.Count() - 1, element.get());
  return element;
}

ElementOwner<StorageNode> StorageNode::OpenStorage(const char* name, bool create) {
  return Open<StorageNode>(name, create, true);
}

ElementOwner<StreamNode> StorageNode::OpenStream(const char* name, bool create) {
  return Open<StreamNode>(name, create, false);
}

bool StorageNode::DestroyElement(const char* name) {
  if (!open_ || name == nullptr) return false;
  return file_->Destroy(node_, ElementNameFromText(name));
}

bool StorageNode::HasElement(const char* name) const {
  if (!open_ || name == nullptr) return false;
  return !file_->Find(node_, ElementNameFromText(name)).IsNull();
}

std::vector<ElementInfo> StorageNode::Enumerate() const {
  std::vector<ElementInfo> out;
  if (!open_) return out;
  std::vector<CfChild> children;
  if (!file_->Children(node_, &children)) return out;
  out.reserve(children.size());
  for (const CfChild& c : children) {
    ElementInfo info;
    if (!ElementNameToText(c.name, &info.name)) continue;
    info.isStorage = c.kind == CfKind::kStorage;
    out.push_back(std::move(info));
  }
  return out;
}

bool StorageNode::ReadStream(const char* name, void* buffer, size_t size, size_t* got) {
  if (got != nullptr) *got = 0;
  ElementOwner<StreamNode> s = OpenStream(name, false);
  if (!s) return false;
  size_t n = 0;
  const bool ok = s->Read(buffer, size, &n);
  s->Close();
  if (got != nullptr) *got = n;
  return ok;
}

bool StorageNode::WriteStream(const char* name, const void* buffer, size_t size) {
  ElementOwner<StreamNode> s = OpenStream(name, true);
  if (!s) return false;
  const bool ok = s->SetSize(0) && s->Write(buffer, size);
  s->Close();
  return ok;
}

bool StorageNode::WriteTextStream(const char* name, const char* text) {
  if (text == nullptr) return false;
  // The NUL is stored too: "abc" takes 4 bytes, an empty text 1.
  return WriteStream(name, text, std::strlen(text) + 1);
}

StreamNode::StreamNode(uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node, std::string name)
    : StorageElement(false, mode, parent, file, node, std::move(name)) {}

uint64_t StreamNode::Size() const { return open_ ? file_->StreamSize(node_) : 0; }

bool StreamNode::Read(void* buffer, size_t size, size_t* got) {
  *got = 0;
  if (!open_) return false;
  if (!file_->Read(node_, position_, buffer, size, got)) return false;
  // Moves by what was read, not by what was asked: blocks of 16384 from a 20000-byte stream give
  // 16384, 3616, then 0.
  position_ += *got;
  return true;
}

bool StreamNode::Write(const void* data, size_t size) {
  if (!open_ || !file_->Write(node_, position_, data, size)) return false;
  position_ += size;
  return true;
}

// The position stays where it was, so a caller that shortens the stream must seek before writing
// on at the new end.
bool StreamNode::SetSize(uint64_t size) { return open_ && file_->SetStreamSize(node_, size); }

}  // namespace ov
