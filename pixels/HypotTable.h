#pragma once
// The hypotenuse ratio table shared by the edge filters and the brush tip:
// 257 entries in 2.14 fixed point, entry i = round(16384 x sqrt(1 + (i / 256)^2)),
// so that for a >= b > 0, sqrt(a^2 + b^2) = a x entry[(b << 8) / a] / 16384.
#include <array>
#include <cstdint>

const std::array<uint16_t, 257>& HypotTable();
