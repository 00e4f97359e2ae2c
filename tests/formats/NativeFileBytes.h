#pragma once
// Native files built by hand: a header, then the sections as given.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/formats/ResourceBytes.h"

struct NativeFileBytes {
  uint32_t signature = 0x38425447;  // 8BTG
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t rows = 2;
  uint32_t columns = 2;
  uint16_t depth = 8;
  uint16_t mode = 3;
  std::vector<uint8_t> colourTable;  // written with its length
  std::vector<uint8_t> resources;    // written with its length
  std::vector<uint8_t> layers;       // written with its length
  uint16_t compression = 0;
  std::vector<uint8_t> data;  // row counts and rows

  // Raw data of `channels` planes filled with the value.
  NativeFileBytes& Filled(uint8_t value) {
    data.assign(size_t(channels) * rows * ((columns * depth + 7) / 8), value);
    return *this;
  }
  std::string Bytes() const {
    std::vector<uint8_t> out;
    PutBig(out, signature, 4);
    PutBig(out, version, 2);
    PutBig(out, 0, 4);
    PutBig(out, 0, 2);
    PutBig(out, channels, 2);
    PutBig(out, rows, 4);
    PutBig(out, columns, 4);
    PutBig(out, depth, 2);
    PutBig(out, mode, 2);
    for (const std::vector<uint8_t>* part : {&colourTable, &resources, &layers}) {
      PutBig(out, uint32_t(part->size()), 4);
      out.insert(out.end(), part->begin(), part->end());
    }
    PutBig(out, compression, 2);
    out.insert(out.end(), data.begin(), data.end());
    return std::string(out.begin(), out.end());
  }
};

inline uint32_t BigAt(const std::string& bytes, size_t at, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}
