#pragma once
// Native files built by hand: a header, then the sections as given.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "toolbox/LongRect.h"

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

// One layer of a hand-made version-1 layer section: its rectangle, blend key,
// opacity, clipping byte and channels (id and raw rows over the rectangle;
// -2, the layer mask, covers the whole rectangle too).
struct LayerBytes {
  LongRect rect;
  uint32_t key = 0x6E6F726D;  // norm
  uint8_t opacity = 255;
  uint8_t clipping = 0;
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> channels;
};

inline std::vector<uint8_t> LayerSection(const std::vector<LayerBytes>& layers) {
  std::vector<uint8_t> info;
  PutBig(info, uint32_t(layers.size()), 2);
  for (const LayerBytes& layer : layers) {
    for (int32_t v : {layer.rect.top, layer.rect.left, layer.rect.bottom, layer.rect.right}) PutBig(info, uint32_t(v), 4);
    PutBig(info, uint32_t(layer.channels.size()), 2);
    bool masked = false;
    for (const auto& [id, rows] : layer.channels) {
      PutBig(info, uint16_t(id), 2);
      PutBig(info, uint32_t(2 + rows.size()), 4);
      masked = masked || id == -2;
    }
    PutBig(info, 0x3852555A, 4);
    PutBig(info, layer.key, 4);
    info.insert(info.end(), {layer.opacity, layer.clipping, 0, 0});
    PutBig(info, (masked ? 24 : 4) + 44 + 4, 4);
    PutBig(info, masked ? 20 : 0, 4);
    if (masked) {
      for (int32_t v : {layer.rect.top, layer.rect.left, layer.rect.bottom, layer.rect.right})
        PutBig(info, uint32_t(v), 4);
      info.insert(info.end(), {255, 0, 0, 0});
    }
    PutBig(info, 40, 4);
    for (int i = 0; i < 10; ++i) info.insert(info.end(), {0, 0, 255, 255});
    info.insert(info.end(), {3, 'L', 'y', 'r'});
  }
  for (const LayerBytes& layer : layers)
    for (const auto& [id, rows] : layer.channels) {
      PutBig(info, 0, 2);
      info.insert(info.end(), rows.begin(), rows.end());
    }
  if (info.size() % 2) info.push_back(0);
  std::vector<uint8_t> section;
  PutBig(section, uint32_t(info.size()), 4);
  section.insert(section.end(), info.begin(), info.end());
  PutBig(section, 0, 4);
  return section;
}
