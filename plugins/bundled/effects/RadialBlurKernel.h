#pragma once
// Radial Blur: the picture blurred along circles about a centre (spin), as
// if it turned while the picture was taken, or along lines out from the
// centre (zoom), as if the camera zoomed.
#include "plugins/bundled/effects/Raster.h"

namespace effects {

enum class RadialBlurMethod { kSpin, kZoom };
enum class RadialBlurQuality { kDraft, kGood, kBest };

struct RadialBlurSettings {
  static constexpr int kLeast = 1, kMost = 100;
  int amount = 10;
  RadialBlurMethod method = RadialBlurMethod::kSpin;
  RadialBlurQuality quality = RadialBlurQuality::kGood;
  // The centre as fractions of the picture's width and height.
  double centreX = 0.5, centreY = 0.5;
};

// Each pixel becomes the mean of the picture at `taps` points spread evenly
// over its path: turned about the centre by angles from -amount / 2 to
// amount / 2 degrees (spin), or moved from the centre by factors from
// 1 / sqrt(z) to sqrt(z), z = 1 + amount / 100, evenly spread on their
// logarithms (zoom). The taps are a power of two, at least one every 2
// pixels (draft), every pixel (good) or every half pixel (best) along the
// longest path in the picture, at most 2^13. Draft takes the nearest
// pixel, good and best interpolate bilinearly.
int RadialBlurTaps(const RadialBlurSettings& settings, int width, int height);
// The path parameter of tap j of `taps`: the angle in radians (spin) or
// the logarithm of the factor (zoom).
double RadialBlurTapParameter(const RadialBlurSettings& settings, int j, int taps);

// The mean over the taps is built in passes that each average a picture
// with itself turned or scaled by twice the step of the pass before, so
// that 2^n taps take n passes.
bool RunRadialBlur(const RadialBlurSettings& settings, const ConstRaster& source, const Raster& dest,
                   const ProgressCallback& progress);

}  // namespace effects
