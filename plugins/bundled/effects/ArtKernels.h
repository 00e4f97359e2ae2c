#pragma once
// The building blocks of the art effects, the kinds of operations the
// engine has, over planes of floating-point values: the luminance of a
// picture, Gaussian blurs, edges, streaks of random strokes, paper grain,
// and the painterly smoothing that keeps edges (each pixel takes the mean
// colour of the quietest of the four squares it is a corner of). Values
// are levels from 0 to 255. Every operation keeps the rectangle it is
// given and repeats the edge values beyond it.
#include <cstdint>
#include <vector>

#include "plugins/bundled/effects/EffectPixels.h"

namespace effects {

struct Field {
  Rect rect;
  std::vector<float> values;

  explicit Field(const Rect& r = {}) : rect(r), values(size_t(std::max(0, r.Width())) * size_t(std::max(0, r.Height()))) {}
  float* Row(int32_t v) { return values.data() + size_t(v - rect.top) * size_t(rect.Width()); }
  const float* Row(int32_t v) const { return values.data() + size_t(v - rect.top) * size_t(rect.Width()); }
  float At(int32_t v, int32_t h) const {
    return Row(std::clamp(v, rect.top, rect.bottom - 1))[std::clamp(h, rect.left, rect.right - 1) - rect.left];
  }
};

// The grey level of each pixel (the first plane of a grey picture; 0.299,
// 0.587 and 0.114 of red, green and blue).
Field Luminance(const Pixels& in);
// A colour plane of the picture.
Field PlaneOf(const Pixels& in, int32_t plane);
// A Gaussian blur of deviation sigma (nothing below 0.2); the reach is
// BlurReach(sigma) pixels.
Field GaussianBlur(const Field& field, float sigma);
int32_t BlurReach(float sigma);
// The length of the gradient (Sobel), from 0 for flat areas.
Field Edges(const Field& field);
// Random strokes `length` pixels long in a direction (dv, dh each -1, 0 or
// 1), one stroke lane a pixel across them: values from 0 to 1.
float Streak(int32_t v, int32_t h, int32_t dv, int32_t dh, int32_t length, uint32_t seed, uint32_t salt);
// Grain of blobs about `size` pixels wide: values from 0 to 1.
float Grain(int32_t v, int32_t h, int32_t size, uint32_t seed, uint32_t salt);
// The painterly smoothing of a picture (planes 1 or 3) over `rect` (inside
// in.rect), squares of radius + 1 pixels a side; one field a plane.
std::vector<Field> Smooth(const Pixels& in, const Rect& rect, int32_t radius);

// Writes colour mixes into out: for each pixel, paper + (ink - paper) x
// amount (amount from 0 to 1), rounded.
void Draw(const Field& amount, const uint8_t* ink, const uint8_t* paper, const Pixels& out);

}  // namespace effects
