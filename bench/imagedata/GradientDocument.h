#pragma once
// An RGB photo of 8 bits for the view and tool benchmarks: smooth gradients
// with some noise in every channel, the same picture on every run.
#include <cstdint>
#include <random>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"

inline TImageDocument* NewGradientDocument(int32_t height, int32_t width) {
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  document->InitializeImage(height, width, kModeRGB, 8, 72 << 16, 3, false);
  std::mt19937 random(5);
  std::vector<uint8_t> rows(size_t(width) * size_t(height));
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < 3; ++c) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        rows[size_t(y) * size_t(width) + size_t(x)] = uint8_t((x * (c + 1) / 16 + y / 12 + (random() & 15)) & 0xFF);
    CopyPlaneRowsIn(*planes[c], document->BoundsRef(), rows.data(), width);
  }
  return document;
}
