#pragma once
// Twirl: the ellipse that fills the picture turns about its centre, more
// the nearer the centre (positive angles clockwise).
#include "plugins/bundled/effects/Raster.h"

namespace effects {

struct TwirlSettings {
  static constexpr int kLeast = -999, kMost = 999;
  int angle = 50;  // degrees at the centre
};

// How far the pixels at distance r (0..1 of the ellipse) are turned, in
// radians: the angle times (1 - r)^2, so that the turn fades smoothly to
// nothing at the ellipse.
double TwirlTurn(double r, int angle);

bool RunTwirl(const TwirlSettings& settings, const ConstRaster& source, const Raster& dest,
              const ProgressCallback& progress);

}  // namespace effects
