#pragma once
// Grey conversion set up for tests: a red-only weighting and identity
// tables, so that the grey of an RGB pixel is its red.
#include <algorithm>
#include <array>
#include <cstdint>

#include "pixels/ConversionSuite.h"

inline void UseRedAsGrey() {
  static std::array<int16_t, 256> linear;
  static std::array<uint8_t, 4097> back;
  static std::array<uint8_t, 256> identity;
  for (int i = 0; i < 256; ++i) linear[size_t(i)] = int16_t(i * 16), identity[size_t(i)] = uint8_t(i);
  for (int j = 0; j < 4097; ++j) back[size_t(j)] = uint8_t(std::min(255, j / 16));
  static const int16_t weights[6] = {0, 0, 0, 16384, 0, 0};
  conv::SetGrayGammaTables::Call(linear.data(), back.data());
  conv::SetGrayWeights::Call(weights, nullptr, nullptr, nullptr);
  conv::SetGrayMaps::Call(identity.data(), identity.data());
}
