#pragma once
// Grey as the plain luminance for the RGB-to-grey routines: linear levels,
// weights 0.30, 0.59, 0.11 (the colour settings set these in the program).
#include <algorithm>
#include <array>
#include <cstdint>

#include "pixels/ConversionSuite.h"

inline void UsePlainGreyConversion() {
  static std::array<int16_t, 256> linear;
  static std::array<uint8_t, 4097> back;
  static std::array<uint8_t, 256> identity;
  static const int16_t weights[6] = {0, 0, 0, 4915, 9667, 1802};
  for (int i = 0; i < 256; ++i) linear[size_t(i)] = int16_t(i * 16), identity[size_t(i)] = uint8_t(i);
  for (int j = 0; j < 4097; ++j) back[size_t(j)] = uint8_t(std::min(255, (j + 8) / 16));
  conv::SetGrayGammaTables::Call(linear.data(), back.data());
  conv::SetGrayWeights::Call(weights, nullptr, nullptr, nullptr);
  conv::SetGrayMaps::Call(identity.data(), identity.data());
}
