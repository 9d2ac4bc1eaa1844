// Saving a compound file, version 3.  The file is laid out in one pass and
// left without free sectors:
//   header | FAT | DIFAT | directory | mini FAT | mini stream | large streams
// Every stream lies in one run of sectors (or of mini sectors).  Each
// storage's children form a balanced binary tree in the format's name
// order with every node black, which is a valid red-black tree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tasks/cfb_layout.h"
#include "tasks/compound_file.h"

namespace ov {

using namespace cfb;

// Turns the element tree into one forward-only run of bytes. Run first numbers the elements into
// entries_, then sizes them and fixes each sector number; only after that does it send output
// through Put into buffer_, which FlushBuffer hands to the sink. Nothing already sent can be
// patched, so the output order must match the positions computed earlier. Streams are sized and
// written by walking entries_ in the same order, which keeps both in step. entries_ is not reset,
// so a writer serves a single Run.
class CompoundFileWriter {
 public:
  CompoundFileWriter(const CompoundFile& file, ByteSink* sink) : file_(file), sink_(sink) {}

  bool Run(std::vector<CfPlacement>* placements, CfLayout* layout);

 private:
  using Node = CompoundFile::Node;

  // Where each element goes in the directory.
  struct DirEntry {
    // Index into file_.nodes_, whereas left, right and child below are directory ids, that is,
    // indexes into entries_.
    uint32_t node = 0;
    uint32_t left = kNoStream;
    uint32_t right = kNoStream;
    uint32_t child = kNoStream;
    uint32_t start = kEndOfChain;  // first sector or mini sector
    uint64_t size = 0;
    bool mini = false;
  };

  uint32_t Balance(const std::vector<uint32_t>& ids, size_t lo, size_t hi);
  bool Put(const void* data, size_t size);
  bool PutZeros(size_t count);
  bool Put32(uint32_t v) {
    uint8_t b[4];
    // The qualifier is needed: inside the class the plain name finds the one-argument member,
    // which hides the namespace's function.
    cfb::Put32(b, v);
    return Put(b, 4);
  }
  bool PutEntry(const DirEntry& e);
  bool PutStream(const DirEntry& e, size_t unit);
  bool FlushBuffer();

  const CompoundFile& file_;
  ByteSink* sink_;
  std::vector<DirEntry> entries_;
  std::vector<uint8_t> buffer_;  // output gathered into large writes
  std::vector<char> chunk_;      // a stream's bytes on their way to buffer_
};

// Links ids[lo, hi), already in name order, into a search tree and returns its top's directory id,
// or kNoStream for an empty range. Taking the middle keeps the depth logarithmic: for seven ids
// the top is position 3, with 1 and 5 below it. entries_ must not grow meanwhile, since a
// reference into it is held across the recursion.
uint32_t CompoundFileWriter::Balance(const std::vector<uint32_t>& ids, size_t lo, size_t hi) {
  if (lo >= hi) return kNoStream;
  const size_t mid = lo + (hi - lo) / 2;
  DirEntry& e = entries_[ids[mid]];
  e.left = Balance(ids, lo, mid);
  e.right = Balance(ids, mid + 1, hi);
  return ids[mid];
}

bool CompoundFileWriter::FlushBuffer() {
  if (buffer_.empty()) return true;
  const bool ok = sink_->Write(buffer_.data(), buffer_.size());
  // Emptied even when the write failed, so those bytes are gone and the caller must give up the
  // save.
  buffer_.clear();
  return ok;
}

// Success means only that the bytes were accepted; a sink error may surface in a later call. The
// buffer is flushed the moment it is full, so room is never zero on entry to the loop. Putting 100
// KiB into an empty buffer writes 64 KiB and leaves 36 KiB waiting.
bool CompoundFileWriter::Put(const void* data, size_t size) {
  constexpr size_t kBufferSize = 64 * 1024;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t room = kBufferSize - buffer_.size();
    const size_t n = std::min(room, size);
    buffer_.insert(buffer_.end(), p, p + n);
    p += n;
    size -= n;
    if (buffer_.size() == kBufferSize && !FlushBuffer()) return false;
  }
  return true;
}

bool CompoundFileWriter::PutZeros(size_t count) {
  static const uint8_t kZeros[512] = {};
  while (count > 0) {
    const size_t n = std::min(count, sizeof kZeros);
    if (!Put(kZeros, n)) return false;
    count -= n;
  }
  return true;
}

bool CompoundFileWriter::PutEntry(const DirEntry& e) {
  const Node& n = file_.nodes_[e.node];
  uint8_t b[kDirEntrySize] = {};
  for (size_t i = 0; i < n.name.size(); ++i) cfb::Put16(b + kDName + 2 * i, n.name[i]);
  // The length is in bytes and counts the terminating zero, which the cleared entry already holds:
  // "Root Entry" gives (10 + 1) * 2 = 22.
  cfb::Put16(b + kDNameLength, static_cast<uint16_t>((n.name.size() + 1) * 2));
  b[kDType] = static_cast<uint8_t>(n.kind);
  b[kDColor] = kBlack;
  cfb::Put32(b + kDLeft, e.left);
  cfb::Put32(b + kDRight, e.right);
  cfb::Put32(b + kDChild, e.child);
  std::memcpy(b + kDClsid, n.clsid, 16);
  cfb::Put32(b + kDStateBits, n.stateBits);
  // Streams carry no times; storages keep theirs.
  if (n.kind == CfKind::kStorage) {
    cfb::Put64(b + kDCreated, n.createdTime);
    cfb::Put64(b + kDModified, n.modifiedTime);
  }
  // The root takes the other branch, because its start and size describe the mini stream.
  if (n.kind == CfKind::kStorage) {
    cfb::Put32(b + kDStart, 0);
  } else {
    cfb::Put32(b + kDStart, e.start);
    cfb::Put64(b + kDSize, e.size);
  }
  return Put(b, sizeof b);
}

// Writes the stream's bytes, then zeros up to a multiple of `unit`, so that the next stream begins
// on the boundary its start number assumes. With a unit of 64, a size of 100 leaves a rest of 36
// and adds 28 zeros.
bool CompoundFileWriter::PutStream(const DirEntry& e, size_t unit) {
  if (chunk_.empty()) chunk_.resize(64 * 1024);
  const CfNode handle = file_.HandleOf(e.node);
  uint64_t offset = 0;
  while (offset < e.size) {
    size_t got = 0;
    // Reading nothing before the full size is reached counts as failure; otherwise the loop would
    // never end.
    if (!file_.Read(handle, offset, chunk_.data(), chunk_.size(), &got) || got == 0) return false;
    if (!Put(chunk_.data(), got)) return false;
    offset += got;
  }
  const size_t rest = static_cast<size_t>(e.size % unit);
  return rest == 0 || PutZeros(unit - rest);
}

bool CompoundFileWriter::Run(std::vector<CfPlacement>* placements, CfLayout* layout) {
  placements->clear();
  if (layout != nullptr) *layout = CfLayout();
  const std::vector<Node>& nodes = file_.nodes_;

  // Directory ids in depth-first order, the root first.
  std::vector<uint32_t> dirOf(nodes.size(), kNoStream);
  std::vector<uint32_t> pending{0};
  while (!pending.empty()) {
    const uint32_t i = pending.back();
    pending.pop_back();
    dirOf[i] = static_cast<uint32_t>(entries_.size());
    DirEntry e;
    e.node = i;
    entries_.push_back(e);
    // Pushed in reverse, so that the stack yields children in name order.
    for (auto it = nodes[i].children.rbegin(); it != nodes[i].children.rend(); ++it) pending.push_back(it->second);
  }
  if (entries_.size() >= kMaxRegularSector) return false;

  // The siblings' trees, and the place of every stream's bytes.
  uint64_t miniUnits = 0;
  uint64_t largeSectors = 0;
  std::vector<uint32_t> ids;
  for (DirEntry& e : entries_) {
    const Node& n = nodes[e.node];
    if (n.kind == CfKind::kStream) {
      e.size = n.baseSize + n.tail.size();
      if (e.size > kCfMaxStreamSize) return false;
      // An empty stream keeps kEndOfChain as its start and takes no space.
      if (e.size == 0) continue;
      e.mini = e.size < kMiniStreamCutoff;
      if (e.mini) {
        // Mini sector numbers are final at once, as they count from the mini stream's start. Sizes
        // 100 and 10 get starts 0 and 2.
        e.start = static_cast<uint32_t>(miniUnits);
        miniUnits += (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
      } else {
        e.start = static_cast<uint32_t>(largeSectors);  // relative for now
        largeSectors += (e.size + kSectorSize - 1) / kSectorSize;
      }
      continue;
    }
    ids.clear();
    // The map iterates in name order, which Balance relies on. Ids of all children are known by
    // now because the numbering pass has finished.
    for (const auto& child : n.children) ids.push_back(dirOf[child.second]);
    e.child = Balance(ids, 0, ids.size());
  }

  const uint64_t perSector = kSectorSize / 4;
  const uint64_t dirSectors = (entries_.size() + 3) / 4;
  const uint64_t miniFatSectors = (miniUnits + perSector - 1) / perSector;
  const uint64_t miniStreamBytes = miniUnits * kMiniSectorSize;
  const uint64_t miniStreamSectors = (miniStreamBytes + kSectorSize - 1) / kSectorSize;
  const uint64_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors + largeSectors;
  // FAT and DIFAT sectors describe themselves too: grow until they fit.
  // An eighth more entries stay free for streams that grow in place.
  const uint64_t spare = dataSectors / 8;
  uint64_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    // The header lists the first 109 FAT sectors and each DIFAT sector 127 more: 236 FAT sectors
    // need one, 237 need two.
    difatSectors = fatSectors > kHeaderDifatCount ? (fatSectors - kHeaderDifatCount + perSector - 2) / (perSector - 1) : 0;
    const uint64_t need = (dataSectors + fatSectors + difatSectors + spare + perSector - 1) / perSector;
    // With 1000 data sectors and 125 spare, the first round asks for 9 FAT sectors; counting those
    // 9 as well still gives 9, so the loop stops.
    if (need <= fatSectors) break;
    fatSectors = need;
  }
  const uint64_t total = fatSectors + difatSectors + dataSectors;
  // Also bounds the counts narrowed to 32 bits above and below. Nothing has reached the sink yet,
  // so a refusal up to here leaves it untouched.
  if (total >= kMaxRegularSector || miniStreamBytes > kCfMaxStreamSize) return false;

  const uint32_t difatStart = static_cast<uint32_t>(fatSectors);
  const uint32_t dirStart = static_cast<uint32_t>(difatStart + difatSectors);
  const uint32_t miniFatStart = static_cast<uint32_t>(dirStart + dirSectors);
  const uint32_t miniStreamStart = static_cast<uint32_t>(miniFatStart + miniFatSectors);
  const uint32_t largeStart = static_cast<uint32_t>(miniStreamStart + miniStreamSectors);

  // Entries from `total` onward stay free; they are the spare ones.
  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors * perSector), kFreeSector);
  // Links a run of sectors: start 5, count 3 sets 5 to 6, 6 to 7 and 7 to the end mark. A count of
  // zero changes nothing.
  auto chain = [&fat](uint64_t start, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i)
      fat[static_cast<size_t>(start + i)] = i + 1 < count ? static_cast<uint32_t>(start + i + 1) : kEndOfChain;
  };
  for (uint64_t i = 0; i < fatSectors; ++i) fat[static_cast<size_t>(i)] = kFatSector;
  for (uint64_t i = 0; i < difatSectors; ++i) fat[static_cast<size_t>(difatStart + i)] = kDifatSector;
  chain(dirStart, dirSectors);
  chain(miniFatStart, miniFatSectors);
  chain(miniStreamStart, miniStreamSectors);
  std::vector<uint32_t> miniFat(static_cast<size_t>(miniFatSectors * perSector), kFreeSector);
  for (DirEntry& e : entries_) {
    if (e.size == 0 || nodes[e.node].kind != CfKind::kStream) continue;
    CfPlacement p;
    p.index = e.node;
    p.size = e.size;
    if (e.mini) {
      const uint64_t units = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
      for (uint64_t i = 0; i < units; ++i)
        miniFat[static_cast<size_t>(e.start + i)] = i + 1 < units ? static_cast<uint32_t>(e.start + i + 1) : kEndOfChain;
      // Sector s begins at (s + 1) * 512, because the header fills the first 512 bytes. A mini
      // stream at sector 10 and a start of 3 give 5632 + 192 = 5824.
      p.offset = (static_cast<uint64_t>(miniStreamStart) + 1) * kSectorSize + uint64_t{e.start} * kMiniSectorSize;
    } else {
      // From here on the start is an absolute sector number, which the layout and PutEntry need.
      e.start += largeStart;
      chain(e.start, (e.size + kSectorSize - 1) / kSectorSize);
      p.offset = (static_cast<uint64_t>(e.start) + 1) * kSectorSize;
    }
    placements->push_back(p);
  }
  if (layout != nullptr) {
    layout->fat = fat;
    for (uint32_t i = 0; i < fatSectors; ++i) layout->fatSectors.push_back(i);
    layout->dirStart = dirStart;
    layout->sectorCount = total;
    for (size_t d = 0; d < entries_.size(); ++d) {
      const DirEntry& e = entries_[d];
      // Streams in the mini stream get no record, as they do not lie in whole sectors.
      if (e.size == 0 || e.mini || nodes[e.node].kind != CfKind::kStream) continue;
      const uint64_t count = (e.size + kSectorSize - 1) / kSectorSize;
      layout->streams.push_back({e.node, static_cast<uint32_t>(d), static_cast<uint32_t>(e.start + count - 1)});
    }
  }
  // The root entry holds the mini stream.
  entries_[0].start = miniStreamSectors > 0 ? miniStreamStart : kEndOfChain;
  // Set only now, so that the passes above see a root of size zero.
  entries_[0].size = miniStreamBytes;

  // Header.
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kSignature, sizeof kSignature);
  cfb::Put16(header + kHMinorVersion, 0x003E);
  cfb::Put16(header + kHMajorVersion, 3);
  cfb::Put16(header + kHByteOrder, 0xFFFE);
  cfb::Put16(header + kHSectorShift, 9);
  cfb::Put16(header + kHMiniSectorShift, 6);
  cfb::Put32(header + kHFatSectorCount, static_cast<uint32_t>(fatSectors));
  cfb::Put32(header + kHFirstDirSector, dirStart);
  cfb::Put32(header + kHMiniCutoff, kMiniStreamCutoff);
  cfb::Put32(header + kHFirstMiniFatSector, miniFatSectors > 0 ? miniFatStart : kEndOfChain);
  cfb::Put32(header + kHMiniFatSectorCount, static_cast<uint32_t>(miniFatSectors));
  cfb::Put32(header + kHFirstDifatSector, difatSectors > 0 ? difatStart : kEndOfChain);
  cfb::Put32(header + kHDifatSectorCount, static_cast<uint32_t>(difatSectors));
  // The FAT occupies sectors 0 upward, so the i-th FAT sector's number is i itself.
  for (uint32_t i = 0; i < kHeaderDifatCount; ++i)
    cfb::Put32(header + kHDifat + 4 * i, i < fatSectors ? i : kFreeSector);
  if (!Put(header, sizeof header)) return false;

  for (uint32_t v : fat)
    if (!Put32(v)) return false;
  // DIFAT: the FAT sectors past the header's 109, 127 to a sector, each
  // sector ending with the next one's number.
  uint64_t fatIndex = kHeaderDifatCount;
  // fatIndex runs on across sectors; slots after the last FAT sector are marked free.
  for (uint64_t d = 0; d < difatSectors; ++d) {
    for (uint64_t j = 0; j < perSector - 1; ++j, ++fatIndex)
      if (!Put32(fatIndex < fatSectors ? static_cast<uint32_t>(fatIndex) : kFreeSector)) return false;
    if (!Put32(d + 1 < difatSectors ? static_cast<uint32_t>(difatStart + d + 1) : kEndOfChain)) return false;
  }
  for (const DirEntry& e : entries_)
    if (!PutEntry(e)) return false;
  // Fills the last directory sector: five entries take two sectors, hence three unused ones.
  for (size_t i = entries_.size(); i < dirSectors * 4; ++i) {
    uint8_t unused[kDirEntrySize] = {};
    cfb::Put32(unused + kDLeft, kNoStream);
    cfb::Put32(unused + kDRight, kNoStream);
    cfb::Put32(unused + kDChild, kNoStream);
    if (!Put(unused, sizeof unused)) return false;
  }
  for (uint32_t v : miniFat)
    if (!Put32(v)) return false;
  for (const DirEntry& e : entries_)
    if (e.mini && !PutStream(e, kMiniSectorSize)) return false;
  // Mini streams end on 64-byte bounds only; three units make 192 bytes and need 320 zeros here.
  if (miniStreamBytes % kSectorSize != 0 && !PutZeros(kSectorSize - miniStreamBytes % kSectorSize)) return false;
  // The kind test keeps out the root, whose size is now the mini stream's and whose bytes are
  // already written.
  for (const DirEntry& e : entries_)
    if (e.size > 0 && !e.mini && nodes[e.node].kind == CfKind::kStream && !PutStream(e, kSectorSize)) return false;
  // The last partial buffer goes out before the layout is marked valid, so a failed save never
  // leaves a valid one.
  if (!FlushBuffer()) return false;
  if (layout != nullptr) layout->valid = true;
  return true;
}

// Leaves the content and its modified state alone; it refers to the new file only after Rebase.
bool CompoundFile::Save(ByteSink* sink, std::vector<CfPlacement>* placements, CfLayout* layout) const {
  CompoundFileWriter writer(*this, sink);
  return writer.Run(placements, layout);
}

}  // namespace ov
