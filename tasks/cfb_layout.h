// Figures of the Compound File Binary format shared by the reader and the
// writer: special sector numbers, sizes and the places of the header's and
// a directory entry's fields.  All integers are little-endian.
#pragma once

#include <cstdint>

namespace ov::cfb {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr uint32_t kDifatSector = 0xFFFFFFFCu;  // marks a DIFAT sector in the FAT
constexpr uint32_t kFatSector = 0xFFFFFFFDu;    // marks a FAT sector in the FAT
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;     // no sibling / child

constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kSectorSize = 512;  // version 3
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kHeaderDifatCount = 109;

// Header fields.
constexpr int kHMinorVersion = 24;
constexpr int kHMajorVersion = 26;
constexpr int kHByteOrder = 28;
constexpr int kHSectorShift = 30;
constexpr int kHMiniSectorShift = 32;
constexpr int kHDirSectorCount = 40;
constexpr int kHFatSectorCount = 44;
constexpr int kHFirstDirSector = 48;
constexpr int kHTransaction = 52;
constexpr int kHMiniCutoff = 56;
constexpr int kHFirstMiniFatSector = 60;
constexpr int kHMiniFatSectorCount = 64;
constexpr int kHFirstDifatSector = 68;
constexpr int kHDifatSectorCount = 72;
constexpr int kHDifat = 76;

// Directory entry fields.
constexpr int kDName = 0;
constexpr int kDNameLength = 64;
constexpr int kDType = 66;
constexpr int kDColor = 67;
constexpr int kDLeft = 68;
constexpr int kDRight = 72;
constexpr int kDChild = 76;
constexpr int kDClsid = 80;
constexpr int kDStateBits = 96;
constexpr int kDCreated = 100;
constexpr int kDModified = 108;
constexpr int kDStart = 116;
constexpr int kDSize = 120;

constexpr uint8_t kBlack = 1;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace ov::cfb
