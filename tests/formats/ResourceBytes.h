/*
 * Builds big-endian blocks in memory and strings them together, each block padded to an even size
 * so the next starts even.
 */
#pragma once
// Image-resource blocks built by hand, as a file would hold them.
#include <cstdint>
#include <string>
#include <vector>

inline void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Highest byte first; bytes may be at most 4, since a 32-bit value can't be shifted further.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// One block: signature, id, padded name, length, padded data.
inline std::vector<uint8_t> ResourceBlock(int16_t id, const std::vector<uint8_t>& data,
                                          const std::string& name = "",
                                          uint32_t signature = 0x3852555A /* 8RUZ */) {
  std::vector<uint8_t> out;
  PutBig(out, signature, 4);
  PutBig(out, uint16_t(id), 2);
  out.push_back(uint8_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  // The length byte counts towards the padding, so an empty name takes two zero bytes.
  if (name.size() % 2 == 0) out.push_back(0);
  // The length leaves out the pad byte: 3 data bytes store 3 but occupy 4.
  PutBig(out, uint32_t(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

inline std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
