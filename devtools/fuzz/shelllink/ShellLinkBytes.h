#pragma once
// Builds the bytes of a shell-link file field by field, for the tests and the
// fuzz seeds: header, optional item-id list, link information with a local
// base path and a common path suffix.
#include <cstdint>
#include <string>
#include <vector>

struct ShellLinkLayout {
  bool idList = true;
  uint16_t idListSize = 20;  // bytes of the item-id list after its size word
  bool linkInfo = true;
  bool localPath = true;     // the link-information flag for a local base path
  std::string basePath = "C:\\Pictures\\Holiday";
  std::string suffix = "\\beach.jpg";
};

inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> MakeShellLinkBytes(const ShellLinkLayout& layout) {
  std::vector<uint8_t> out;
  PutU32(out, 0x4C);
  const uint8_t classId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  for (uint8_t b : classId) out.push_back(b);
  PutU32(out, (layout.idList ? 0x01u : 0u) | (layout.linkInfo ? 0x02u : 0u));  // link flags
  PutU32(out, 0x20);                        // file attributes: archive
  for (int i = 0; i < 3; ++i) PutU32(out, 0), PutU32(out, 0);  // three file times
  PutU32(out, 123456);                      // target size
  PutU32(out, 0);                           // icon index
  PutU32(out, 1);                           // show normal
  PutU16(out, 0);                           // hot key
  PutU16(out, 0);
  PutU32(out, 0);
  PutU32(out, 0);
  if (layout.idList) {
    PutU16(out, layout.idListSize);
    for (uint16_t i = 0; i < layout.idListSize; ++i) out.push_back(uint8_t(0xA0 + i % 16));
  }
  if (layout.linkInfo) {
    const uint32_t headerSize = 0x1C;
    const uint32_t volumeOffset = headerSize;
    const uint32_t volumeSize = 0x11;  // volume id: size, type, serial, label offset, empty label
    const uint32_t baseOffset = volumeOffset + volumeSize;
    const uint32_t suffixOffset = baseOffset + uint32_t(layout.basePath.size()) + 1;
    const uint32_t total = suffixOffset + uint32_t(layout.suffix.size()) + 1;
    PutU32(out, total);
    PutU32(out, headerSize);
    PutU32(out, layout.localPath ? 1 : 2);
    PutU32(out, layout.localPath ? volumeOffset : 0);
    PutU32(out, layout.localPath ? baseOffset : 0);
    PutU32(out, 0);  // no network part
    PutU32(out, suffixOffset);
    PutU32(out, volumeSize);
    PutU32(out, 3);  // fixed drive
    PutU32(out, 0x1234ABCD);
    PutU32(out, 0x10);
    out.push_back(0);
    out.insert(out.end(), layout.basePath.begin(), layout.basePath.end());
    out.push_back(0);
    out.insert(out.end(), layout.suffix.begin(), layout.suffix.end());
    out.push_back(0);
  }
  PutU32(out, 0);  // string data and extra blocks: only the terminal block
  return out;
}
