#pragma once
// ZigZag: ripples around the centre of the ellipse that fills the picture,
// like rings spreading on a pond (the rings also twist one way and the other)
// or only moving out from the centre and back.
#include "plugins/bundled/effects/RadialWarp.h"

namespace effects {

enum class ZigZagStyle { kPondRipples, kOutFromCentre };

struct ZigZagSettings {
  static constexpr int kLeast = -100, kMost = 100;
  static constexpr int kFewestRidges = 1, kMostRidges = 20;
  int amount = 10;  // per cent
  int ridges = 5;
  ZigZagStyle style = ZigZagStyle::kPondRipples;
};

// Where a point at distance r (0..1 of the ellipse) reads from. With
// p = amount / 100, w = 2 pi ridges r and c = 0.9 / (2 pi ridges + 1) (the
// largest that keeps the rings from folding over), out from the centre the
// radius r + p c sin(w) (1 - r) without a turn; pond ripples half that
// radial move and a turn of p pi / (4 ridges) sin(w) (1 - r) radians.
RadialSource ZigZagSource(double r, const ZigZagSettings& settings);

bool RunZigZag(const ZigZagSettings& settings, const ConstRaster& source, const Raster& dest,
               const ProgressCallback& progress);

}  // namespace effects
