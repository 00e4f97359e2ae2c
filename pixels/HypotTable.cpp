/*
 * Fills the table on the first call and returns that same array afterwards, from 16384 up to
 * 23170.
 */
#include "pixels/HypotTable.h"

#include <cmath>

const std::array<uint16_t, 257>& HypotTable() {
  static const std::array<uint16_t, 257> table = [] {
    std::array<uint16_t, 257> t{};
    for (int i = 0; i <= 256; ++i) {
      const double ratio = i / 256.0;
      t[size_t(i)] = uint16_t(std::lround(16384.0 * std::sqrt(1.0 + ratio * ratio)));
    }
    return t;
  }();
  return table;
}
