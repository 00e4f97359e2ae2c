#pragma once
// The fixed numbers of the compound file binary format and the little-endian
// field access the reader and the writer share.
#include <cstdint>

#include "platform/ole/Com.h"

namespace compound_layout {

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr uint32_t kHeaderBytes = 512;
inline constexpr uint32_t kHeaderDifatOffset = 76;
inline constexpr uint32_t kHeaderDifatEntries = 109;
inline constexpr uint32_t kDirectoryEntryBytes = 128;
inline constexpr uint32_t kMiniSectorBytes = 64;
// Sector numbers with a meaning of their own.
inline constexpr uint32_t kDifSect = 0xFFFFFFFC;
inline constexpr uint32_t kFatSect = 0xFFFFFFFD;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFreeSect = 0xFFFFFFFF;
inline constexpr uint32_t kNoStream = 0xFFFFFFFF;
// Colours of the directory's red-black trees.
inline constexpr uint8_t kRed = 0;
inline constexpr uint8_t kBlack = 1;

inline uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Read64(const uint8_t* p) { return uint64_t(Read32(p)) | uint64_t(Read32(p + 4)) << 32; }
inline void Write16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void Write64(uint8_t* p, uint64_t v) {
  Write32(p, uint32_t(v));
  Write32(p + 4, uint32_t(v >> 32));
}
// A class id as the format stores it: the first three fields little-endian.
inline GUID ReadGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = Read32(p);
  g.Data2 = Read16(p + 4);
  g.Data3 = Read16(p + 6);
  for (int i = 0; i < 8; ++i) g.Data4[i] = p[8 + i];
  return g;
}
inline void WriteGuid(uint8_t* p, const GUID& g) {
  Write32(p, g.Data1);
  Write16(p + 4, g.Data2);
  Write16(p + 6, g.Data3);
  for (int i = 0; i < 8; ++i) p[8 + i] = g.Data4[i];
}

}  // namespace compound_layout
