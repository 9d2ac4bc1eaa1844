// The thin layer of open elements through which the settings file is read
// and written: a storage or a stream of the compound file, opened through
// the storage that holds it.
//
//   ElementOwner<StorageNode> task = settings.OpenStorage("example.com1234", false);
//   if (task) {
//     task->ReadStream("Param1", buffer, sizeof buffer);
//     task->Close();
//   }
//
// The caller owns the element object it opened; the storage it was opened
// through lists it until the object is destroyed.  Closing a storage closes
// every element listed with it first: those objects stay valid for their
// owners but refer to nothing any more (every operation on them fails, and
// their parent() is null).  Element names are 8-bit text (see
// element_name.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ptr_array.h"
#include "tasks/compound_file.h"

namespace ov {

// Access modes, with the platform's values: read/write, shared with nobody,
// and the flag that creates (replacing an element of that name).
enum StorageMode : uint32_t {
  kModeReadWrite = 0x2,
  kModeShareExclusive = 0x10,
  kModeCreate = 0x1000,
};

class StorageNode;
class StreamNode;
class StorageElement;

// The caller's hold on an opened element.
template <typename T>
using ElementOwner = std::unique_ptr<T>;

struct ElementInfo {
  std::string name;
  bool isStorage = false;
};

class StorageElement {
 public:
  virtual ~StorageElement();
  StorageElement(const StorageElement&) = delete;
  StorageElement& operator=(const StorageElement&) = delete;

  bool IsStorage() const { return isStorage_; }
  bool IsOpen() const { return open_; }
  uint32_t mode() const { return mode_; }
  StorageNode* parent() const { return parent_; }
  const std::string& name() const { return name_; }

  // Closes what was opened through this element, then the element itself.
  // Closing a closed element does nothing.
  virtual void Close();

 protected:
  StorageElement(bool isStorage, uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node,
                 std::string name);
  // The parent is closing: close, and forget the parent.
  void DetachFromParent();
  friend class StorageNode;
  // Makes a closed element refer to (another) open object.
  void Reopen(CompoundFile* file, CfNode node);

  CompoundFile* file_;
  CfNode node_;  // the open object in the compound file
  bool open_;

 private:
  bool isStorage_;
  uint32_t mode_;
  StorageNode* parent_;
  std::string name_;
};

class StorageNode : public StorageElement {
 public:
  ~StorageNode() override;

  // The child storage `name`; with `create`, a new one replacing any
  // element of that name.  Null when there is none or the name is refused.
  [[nodiscard]] ElementOwner<StorageNode> OpenStorage(const char* name, bool create);
  // The same for a child stream.
  [[nodiscard]] ElementOwner<StreamNode> OpenStream(const char* name, bool create);
  // Destroys the child element `name` with everything in it.
  bool DestroyElement(const char* name);
  // The children in the compound file's order; names that do not convert
  // to 8-bit text are left out.
  std::vector<ElementInfo> Enumerate() const;
  bool HasElement(const char* name) const;

  // Reads up to `size` bytes of the stream `name` into `buffer`; a missing
  // stream leaves the buffer unchanged.  *got (when given) is what was read.
  bool ReadStream(const char* name, void* buffer, size_t size, size_t* got = nullptr);
  // Creates the stream `name` (replacing an old one) with these bytes.
  bool WriteStream(const char* name, const void* buffer, size_t size);
  // The same with a text and its NUL.
  bool WriteTextStream(const char* name, const char* text);

  void Close() override;

 protected:
  StorageNode(uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node, std::string name);

 private:
  friend class SettingsFile;
  friend class StorageElement;
  template <typename T>
  ElementOwner<T> Open(const char* name, bool create, bool storage);
  void Unlist(StorageElement* child);

  // The live element objects opened through this storage (not owned).
  PtrArray<StorageElement> children_;
};

class StreamNode : public StorageElement {
 public:
  uint64_t Size() const;
  // Reads at the position and moves it on; *got is 0 at the end.
  bool Read(void* buffer, size_t size, size_t* got);
  // Writes at the position and moves it on.
  bool Write(const void* data, size_t size);
  void Seek(uint64_t position) { position_ = position; }
  void SeekToEnd() { position_ = Size(); }
  bool SetSize(uint64_t size);

 private:
  friend class StorageNode;
  StreamNode(uint32_t mode, StorageNode* parent, CompoundFile* file, CfNode node, std::string name);

  uint64_t position_ = 0;
};

}  // namespace ov
