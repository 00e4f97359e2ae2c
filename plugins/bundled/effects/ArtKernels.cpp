/*
 * Turns interleaved bytes into planes of floats, works on them, and mixes the result back into
 * bytes, as the steps the art effects are put together from. A drawing takes the grey of the
 * photo, blurs it, may look for edges in it, combines that with streaks into one amount per pixel
 * and ends in Draw; a painting starts from Smooth and adds Grain. Rows are reached by picture
 * coordinates, not offsets into a buffer. Nothing is kept between calls, and streaks and grain
 * follow from position, seed and salt, so parts rendered separately can meet without a seam.
 */
#include "plugins/bundled/effects/ArtKernels.h"

#include <algorithm>
#include <cmath>

#include "plugins/bundled/effects/EffectNoise.h"

namespace effects {

// The weights add up to 1, so the result keeps the 0 to 255 scale the effects' thresholds assume.
// With fewer than three planes the first one serves as the grey.
Field Luminance(const Pixels& in) {
  Field field(in.rect);
  for (int32_t v = in.rect.top; v < in.rect.bottom; ++v) {
    const uint8_t* pixel = in.Row(v);
    float* to = field.Row(v);
    const int32_t width = in.rect.Width();
    if (in.planes >= 3) {
      for (int32_t h = 0; h < width; ++h, pixel += in.planes)
        to[h] = 0.299f * float(pixel[0]) + 0.587f * float(pixel[1]) + 0.114f * float(pixel[2]);
    } else {
      for (int32_t h = 0; h < width; ++h, pixel += in.planes) to[h] = float(pixel[0]);
    }
  }
  return field;
}

// The plane must be below in.planes, as it is used unchecked as an offset into each pixel.
Field PlaneOf(const Pixels& in, int32_t plane) {
  Field field(in.rect);
  for (int32_t v = in.rect.top; v < in.rect.bottom; ++v) {
    const uint8_t* pixel = in.Row(v) + plane;
    float* to = field.Row(v);
    for (int32_t h = 0; h < in.rect.Width(); ++h, pixel += in.planes) to[h] = float(*pixel);
  }
  return field;
}

// Three sigmas hold nearly all of the bell curve: sigma 0.5 reaches ceil(1.5) = 2 pixels. The
// effects build their margins from this same number, so a change here changes how much picture
// they ask for.
int32_t BlurReach(float sigma) { return sigma < 0.2f ? 0 : int32_t(std::ceil(3.0f * sigma)); }

// A Gaussian splits into two one-dimensional passes: at sigma 1 the reach is 3, so each pixel
// costs 7 + 7 products instead of 49.
Field GaussianBlur(const Field& field, float sigma) {
  const int32_t reach = BlurReach(sigma);
  // The early return also keeps a tiny or zero sigma out of the division below, and empty fields
  // away from clamps that need at least one row and column.
  if (reach == 0 || field.values.empty()) return field;
  std::vector<float> weights(size_t(2 * reach + 1));
  float total = 0;
  for (int32_t i = -reach; i <= reach; ++i)
    total += weights[size_t(i + reach)] = std::exp(-float(i * i) / (2.0f * sigma * sigma));
  // The cut-off curve does not add up to 1 by itself; without this, flat areas would change level.
  for (float& w : weights) w /= total;
  const Rect& r = field.rect;
  const int32_t width = r.Width();
  // Across the rows, then down the columns, edges repeated.
  Field across(r), result(r);
  std::vector<float> padded(size_t(width + 2 * reach));
  for (int32_t v = r.top; v < r.bottom; ++v) {
    const float* row = field.Row(v);
    for (int32_t i = 0; i < width + 2 * reach; ++i) padded[size_t(i)] = row[std::clamp(i - reach, 0, width - 1)];
    float* to = across.Row(v);
    for (int32_t h = 0; h < width; ++h) {
      float sum = 0;
      for (int32_t i = 0; i <= 2 * reach; ++i) sum += weights[size_t(i)] * padded[size_t(h + i)];
      to[h] = sum;
    }
  }
  for (int32_t v = r.top; v < r.bottom; ++v) {
    float* to = result.Row(v);
    std::fill(to, to + width, 0.0f);
    // Whole rows are added up one weight at a time, which walks memory in order instead of jumping
    // down each column.
    for (int32_t i = -reach; i <= reach; ++i) {
      const float* from = across.Row(std::clamp(v + i, r.top, r.bottom - 1));
      const float w = weights[size_t(i + reach)];
      for (int32_t h = 0; h < width; ++h) to[h] += w * from[h];
    }
  }
  return result;
}

// Sobel gradients, with neighbours held inside the field so that its border makes no false edge.
// The quarter undoes the 1 + 2 + 1 weights: a vertical step from 0 to 100 gives gx = 400 and a
// result of 100.
Field Edges(const Field& field) {
  Field result(field.rect);
  const Rect& r = field.rect;
  for (int32_t v = r.top; v < r.bottom; ++v) {
    const float* above = field.Row(std::max(v - 1, r.top));
    const float* row = field.Row(v);
    const float* below = field.Row(std::min(v + 1, r.bottom - 1));
    float* to = result.Row(v);
    const int32_t width = r.Width();
    for (int32_t h = 0; h < width; ++h) {
      const int32_t l = std::max(h - 1, 0), rt = std::min(h + 1, width - 1);
      const float gx = (above[rt] + 2 * row[rt] + below[rt]) - (above[l] + 2 * row[l] + below[l]);
      const float gy = (below[l] + 2 * below[h] + below[rt]) - (above[l] + 2 * above[h] + above[rt]);
      to[h] = std::sqrt(gx * gx + gy * gy) * 0.25f;
    }
  }
  return result;
}

float Streak(int32_t v, int32_t h, int32_t dv, int32_t dh, int32_t length, uint32_t seed, uint32_t salt) {
  // Position along the stroke and the lane across it.
  const int32_t along = dv * v + dh * h;
  // For direction (-1, 1) the lane is v + h: pixels (5, 2) and (4, 3) share lane 7, while along
  // goes from -3 to -1.
  const int32_t lane = dv != 0 && dh != 0 ? dh * v - dv * h : (dv == 0 ? v : h);
  // A stroke lane is broken into pieces `length` long, each starting at
  // its own random offset, and shaded with its own level.
  const int32_t shift = int32_t(Hash(lane, 0, seed, salt) % uint32_t(length));
  // Along can be negative, where division rounding towards zero would make the piece around 0
  // nearly twice as long.
  const int32_t piece = FloorDiv(along + shift, length);
  return Unit(Hash(piece, lane, seed, salt + 1));
}

// Random levels sit on the corners of size by size cells and are blended linearly between them.
// Neighbouring cells share corners, so the grain has no steps at cell borders.
float Grain(int32_t v, int32_t h, int32_t size, uint32_t seed, uint32_t salt) {
  const int32_t cv = FloorDiv(v, size), ch = FloorDiv(h, size);
  const float fv = float(v - cv * size) / float(size), fh = float(h - ch * size) / float(size);
  const float l00 = Unit(Hash(ch, cv, seed, salt)), l01 = Unit(Hash(ch + 1, cv, seed, salt));
  const float l10 = Unit(Hash(ch, cv + 1, seed, salt)), l11 = Unit(Hash(ch + 1, cv + 1, seed, salt));
  const float top = l00 + (l01 - l00) * fh, bottom = l10 + (l11 - l10) * fh;
  return top + (bottom - top) * fv;
}

// A Kuwahara filter: each pixel takes the mean colour of the calmest square beside it, which
// flattens texture but keeps borders sharp. The rect must lie inside in.rect, so that each clipped
// square still holds its own pixel and no count is 0.
std::vector<Field> Smooth(const Pixels& in, const Rect& rect, int32_t radius) {
  const int32_t planes = in.planes >= 3 ? 3 : 1;
  const Rect& r = in.rect;
  const int32_t width = r.Width(), height = r.Height();
  // Whole-number sums over the picture from its top-left (exact, so that
  // every band and every preview chooses alike): each plane, the grey level
  // and its square; one row and one column of zeros in front.
  const size_t stride = size_t(width + 1);
  const size_t cells = stride * size_t(height + 1);
  std::vector<std::vector<int64_t>> sums(size_t(planes + 2), std::vector<int64_t>(cells, 0));
  std::vector<int64_t> row(size_t(planes + 2));
  for (int32_t v = 0; v < height; ++v) {
    const uint8_t* pixel = in.Row(r.top + v);
    std::fill(row.begin(), row.end(), 0);
    for (int32_t h = 0; h < width; ++h, pixel += in.planes) {
      int64_t grey = pixel[0];
      // The weights total 256, so white stays 255 after the shift; 128 rounds to nearest.
      if (planes == 3) grey = (77 * pixel[0] + 150 * pixel[1] + 29 * pixel[2] + 128) >> 8;
      for (int32_t k = 0; k < planes; ++k) row[size_t(k)] += pixel[k];
      row[size_t(planes)] += grey;
      row[size_t(planes + 1)] += grey * grey;
      const size_t at = size_t(v + 1) * stride + size_t(h + 1), up = size_t(v) * stride + size_t(h + 1);
      for (size_t k = 0; k < size_t(planes + 2); ++k) sums[k][at] = sums[k][up] + row[k];
    }
  }
  // Bottom and right are exclusive, and four lookups give the sum whatever the square's size.
  auto box = [&](size_t k, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    const std::vector<int64_t>& s = sums[k];
    return s[size_t(bottom) * stride + size_t(right)] - s[size_t(top) * stride + size_t(right)] -
           s[size_t(bottom) * stride + size_t(left)] + s[size_t(top) * stride + size_t(left)];
  };
  std::vector<Field> result(size_t(planes), Field{rect});
  for (int32_t v = rect.top; v < rect.bottom; ++v)
    for (int32_t h = rect.left; h < rect.right; ++h) {
      const int32_t y = v - r.top, x = h - r.left;
      // The four squares with the pixel at a corner, held to the picture;
      // the quietest (the least variance of grey, count^2 x variance
      // compared across the squares' sizes as fractions) wins, the first
      // of equals.
      const int32_t quadrants[4][4] = {{y - radius, x - radius, y + 1, x + 1},
                                       {y - radius, x, y + 1, x + radius + 1},
                                       {y, x - radius, y + radius + 1, x + 1},
                                       {y, x, y + radius + 1, x + radius + 1}};
      int32_t best[4] = {0, 0, 1, 1};
      // A numerator is never negative in exact arithmetic, so -1 marks that no square has been
      // taken yet.
      int64_t bestNumerator = -1;
      int64_t bestDenominator = 1;
      for (const auto& q : quadrants) {
        const int32_t top = std::max(q[0], 0), left = std::max(q[1], 0);
        const int32_t bottom = std::min(q[2], height), right = std::min(q[3], width);
        const int64_t count = int64_t(bottom - top) * (right - left);
        const int64_t sum = box(size_t(planes), top, left, bottom, right);
        const int64_t squares = box(size_t(planes + 1), top, left, bottom, right);
        // variance = (count x squares - sum^2) / count^2
        const int64_t numerator = count * squares - sum * sum;
        const int64_t denominator = count * count;
        // Clipped squares differ in size, hence the cross products: 32/16 stays ahead of 108/36,
        // as 108 x 16 = 1728 is not below 32 x 36 = 1152. The products grow with the fourth power
        // of the count, which matters if the radius is raised a lot.
        if (bestNumerator < 0 || numerator * bestDenominator < bestNumerator * denominator) {
          bestNumerator = numerator;
          bestDenominator = denominator;
          best[0] = top, best[1] = left, best[2] = bottom, best[3] = right;
        }
      }
      const int64_t count = int64_t(best[2] - best[0]) * (best[3] - best[1]);
      for (int32_t k = 0; k < planes; ++k)
        result[size_t(k)].Row(v)[h - rect.left] =
            float(box(size_t(k), best[0], best[1], best[2], best[3])) / float(count);
    }
  return result;
}

// Amount 0 leaves paper and 1 gives full ink: ink 0 on paper 255 at 0.25 gives 191. The clamp
// keeps the mix between the two colours, so it fits a byte. Ink and paper need a value for each
// plane of out.
void Draw(const Field& amount, const uint8_t* ink, const uint8_t* paper, const Pixels& out) {
  for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
    uint8_t* pixel = out.Row(v);
    for (int32_t h = out.rect.left; h < out.rect.right; ++h, pixel += out.planes) {
      const float a = std::clamp(amount.At(v, h), 0.0f, 1.0f);
      for (int32_t k = 0; k < out.planes; ++k)
        pixel[k] = uint8_t(std::lround(float(paper[k]) + (float(ink[k]) - float(paper[k])) * a));
    }
  }
}

}  // namespace effects
