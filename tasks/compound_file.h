// CompoundFile: a compound file (the published Compound File Binary format,
// version 3 with 512-byte sectors) held as a tree of storages and streams.
//
// Load reads and checks the whole structure of a file (header, FAT, DIFAT,
// mini FAT, directory) and keeps only where each stream's bytes lie; the
// bytes themselves are read from the source when they are needed.  Changes
// live in memory.  Save writes the whole tree as a new, compact file (every
// stream in one run of sectors, no free sectors left behind), and Rebase
// then makes the content refer to that new file, so that memory holds only
// what changed since.
//
//   CompoundFile cf;
//   MemorySource src(bytes);
//   if (cf.Load(&src) == CfLoadResult::kOk) {
//     CfNode s = cf.Find(cf.Root(), u"DefaultConfig");
//     ...
//   }
//
// Elements are named by CfNode handles; a handle of an element that has
// been destroyed no longer resolves, and every operation on it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/byte_io.h"
#include "tasks/element_name.h"

namespace ov {

enum class CfKind : uint8_t { kNone = 0, kStorage = 1, kStream = 2, kRoot = 5 };

struct CfNode {
  static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
  uint32_t index = kNoIndex;
  uint32_t generation = 0;
  bool IsNull() const { return index == kNoIndex; }
};

enum class CfLoadResult {
  kOk,
  kReadFailed,       // the source could not be read
  kNotCompoundFile,  // too short, or no compound-file signature
  kDamaged,          // a compound file whose structure does not hold together
};

struct CfChild {
  std::u16string name;
  CfKind kind = CfKind::kNone;
  CfNode node;
};

// Where a saved stream's bytes begin in the new file (they are contiguous).
struct CfPlacement {
  uint32_t index = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Where a saved file keeps its allocation table, its directory and the
// last sector of each stream that lies in whole sectors: what an append in
// place needs to know.
struct CfLayout {
  bool valid = false;
  std::vector<uint32_t> fat;         // every entry the FAT sectors hold, spare ones free
  std::vector<uint32_t> fatSectors;  // the FAT's own sectors, in order
  uint32_t dirStart = 0;             // the directory's first sector; it runs on unbroken
  uint64_t sectorCount = 0;          // sectors the file holds after its header
  struct Stream {
    uint32_t node = 0;
    uint32_t dirIndex = 0;
    uint32_t lastSector = 0;
  };
  std::vector<Stream> streams;
};

// The largest stream a version 3 file may hold.
constexpr uint64_t kCfMaxStreamSize = 0x80000000ull;

class CompoundFile {
 public:
  CompoundFile();  // an empty file: the root storage alone
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Replaces the content by the file in `source`.  The source must stay
  // alive and unchanged while the content refers to it (until the next
  // Load, Rebase or Clear).  On failure the content is an empty file.
  CfLoadResult Load(const ByteSource* source);
  // Makes the content an empty file that refers to no source.
  void Clear();

  CfNode Root() const;
  bool IsStorage(CfNode node) const;  // the root included
  bool IsStream(CfNode node) const;
  // The child of `storage` with that name (compared as the format does);
  // null when there is none.
  CfNode Find(CfNode storage, std::u16string_view name) const;
  // A new, empty child of `storage`, replacing an element of that name
  // with everything in it.  Null when the name is not allowed.
  CfNode Create(CfNode storage, std::u16string_view name, CfKind kind);
  // Destroys the child of that name with everything in it.
  bool Destroy(CfNode storage, std::u16string_view name);
  // The children of `storage` in the format's order (its tree order).
  bool Children(CfNode storage, std::vector<CfChild>* out) const;

  uint64_t StreamSize(CfNode stream) const;
  // Reads up to `size` bytes at `offset`; *got is what was read (0 at the end).
  bool Read(CfNode stream, uint64_t offset, void* buffer, size_t size, size_t* got) const;
  // Writes at `offset`, growing the stream (a gap reads as zeros).
  bool Write(CfNode stream, uint64_t offset, const void* data, size_t size);
  bool SetStreamSize(CfNode stream, uint64_t size);

  // True when the content changed since the last Load, Rebase or Clear.
  bool modified() const { return modified_; }
  // Live elements, the root included.
  size_t ElementCount() const { return nodes_.size() - freeNodes_.size(); }

  // Writes the whole content as a new file; `placements` receives where
  // every non-empty stream lies in it, `layout` (when given) how the file
  // is laid out.  The allocation table keeps spare entries for appends.
  bool Save(ByteSink* sink, std::vector<CfPlacement>* placements, CfLayout* layout = nullptr) const;
  // After a Save: the content now refers to the saved file in `source`.
  void Rebase(const ByteSource* source, const std::vector<CfPlacement>& placements, CfLayout layout = CfLayout());

  // True when every change since the last Rebase with a layout is bytes
  // appended to streams that lie in whole sectors (or such a stream emptied
  // and written anew, still past the mini-stream cutoff), and the file's
  // spare table entries can take them.
  bool CanAppendInPlace() const;
  // Writes those appends into `file`, the saved file the content refers
  // to: the new bytes go after each stream's old end (the rest of its last
  // sector, then new sectors past the file's end; a stream written anew
  // goes wholly to new sectors and leaves its old ones unused until the
  // next Save), then the allocation table, then the streams' sizes (and
  // first sectors), with the disk synced between, so that a reader at any
  // moment finds each stream as it was or as it is now.
  // False (the content unchanged, still modified) when it could not.
  bool AppendInPlace(ByteTarget* file);
  // Reads every stream's bytes into memory, so that the content no longer
  // refers to its source; the content counts as changed.  False when the
  // source could not be read (the content is then as it was).
  bool DetachFromSource();

 private:
  friend class CompoundFileReader;
  friend class CompoundFileWriter;

  // A run of a stream's bytes in the source.
  struct Extent {
    uint64_t fileOffset = 0;
    uint64_t streamOffset = 0;
    uint64_t length = 0;
  };
  struct Node {
    uint32_t generation = 0;
    CfKind kind = CfKind::kNone;  // kNone: a free slot
    uint32_t parent = CfNode::kNoIndex;
    std::u16string name;
    std::map<std::u16string, uint32_t, ElementNameLess> children;
    uint8_t clsid[16] = {};
    uint32_t stateBits = 0;
    uint64_t createdTime = 0;
    uint64_t modifiedTime = 0;
    // A stream's bytes: the first baseSize come from the source, the rest
    // from `tail`.
    std::vector<Extent> base;
    uint64_t baseSize = 0;
    std::string tail;
    // From the layout: the stream's directory entry and last sector
    // (kNoIndex when it does not lie in whole sectors of a known layout).
    uint32_t dirIndex = CfNode::kNoIndex;
    uint32_t lastSector = CfNode::kNoIndex;
    // Emptied and written anew since: all of it goes to new sectors.
    bool relocated = false;
  };

  Node* Get(CfNode node);
  const Node* Get(CfNode node) const;
  CfNode HandleOf(uint32_t index) const;
  uint32_t NewNode(CfKind kind, std::u16string name, uint32_t parent);
  void FreeSubtree(uint32_t index);
  bool ReadBase(const Node& node, uint64_t offset, void* buffer, size_t size) const;
  bool Materialize(Node* node);

  std::vector<Node> nodes_;
  std::vector<uint32_t> freeNodes_;
  const ByteSource* source_ = nullptr;
  bool modified_ = false;
  CfLayout layout_;
  // Every change since the layout was taken is an append (see CanAppendInPlace).
  bool appendsOnly_ = false;
};

}  // namespace ov
