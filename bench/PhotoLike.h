#pragma once
// A photo-like picture for the benchmarks: smooth colour gradients, blobs,
// hard-edged patches and film grain; interleaved red, green, blue bytes. The
// grain spans 2^grainBits levels (8 by default; 64 for a grainy photo taken
// in poor light).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> PhotoLike(int width, int height, int grainBits = 3) {
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 3);
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int(state >> (32 - grainBits)) - (1 << (grainBits - 1));
      const double fx = double(x) / width, fy = double(y) / height;
      const double blob = 50 * std::sin(fx * 23.0 + fy * 11.0) * std::cos(fy * 17.0 - fx * 5.0) +
                          25 * std::sin(fx * 160.0) * std::sin(fy * 120.0);
      const bool edge = ((x / 97) + (y / 61)) % 7 == 0;
      for (int c = 0; c < 3; ++c) {
        double v = 40 + 150 * (c == 0 ? fx : c == 1 ? fy : (1 - fx) * 0.5 + fy * 0.5) + blob * (c == 1 ? -0.6 : 1.0);
        if (edge) v = 255 - v * 0.6;
        px[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] = uint8_t(std::clamp(int(v) + grain, 0, 255));
      }
    }
  return px;
}
