#pragma once
// The 8-bit arithmetic of compositing for the tests' own references: that of
// the blend tests (multiply and divide by 255, moving toward a target) and
// the factor of a blend-if range.
#include <algorithm>

#include "imagedata/BlendIfTables.h"
#include "tests/pixels/BlendTestSupport.h"

namespace blend_arithmetic {

using blendtest::D;
using blendtest::M;
using blendtest::Toward;

// The factor a blend-if range gives a value.
inline int BlendIf(const BlendIfRange& r, int v) {
  const int lo1 = std::min(r.blackLow, r.blackHigh), hi1 = std::max(r.blackLow, r.blackHigh);
  const int lo2 = std::min(r.whiteLow, r.whiteHigh), hi2 = std::max(r.whiteLow, r.whiteHigh);
  const int up = v <= lo1 - 1 ? 0 : v >= hi1 ? 255 : (v - lo1 + 1) * 255 / (hi1 - lo1 + 1);
  const int down = v <= lo2 ? 255 : v >= hi2 + 1 ? 0 : (hi2 + 1 - v) * 255 / (hi2 + 1 - lo2);
  return lo1 <= hi2 ? std::min(up, down) : std::max(up, down);
}

}  // namespace blend_arithmetic
