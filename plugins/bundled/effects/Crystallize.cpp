// Crystallize: the picture as cells of one colour. Each cell of a grid one
// cell size wide holds a seed at a random place in it; every pixel belongs
// to the nearest seed of its own grid cell and the eight around it, and
// takes the mean colour of the pixels that belong to that seed. A seed's
// pixels lie within two grid cells of it, so a band's input reaches two
// grid cells beyond the band, and every band and every preview sees whole
// cells.
#include <cstdint>
#include <vector>

#include "plugins/bundled/effects/BundledEffects.h"
#include "plugins/bundled/effects/EffectNoise.h"

namespace effects {

namespace {

constexpr FieldSpec kFields[] = {
    {FieldKind::kSlider, "&Cell Size:", "pixels", 3, 300, 10, ""},
};

class Crystallize final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kFields; }
  const char* Title() const override { return "Crystallize"; }

  Rect InputFor(const Rect& out, const Settings& settings, const RunInfo&) const override {
    const int32_t s = settings[0];
    return {(FloorDiv(out.top, s) - 2) * s, (FloorDiv(out.left, s) - 2) * s, (FloorDiv(out.bottom - 1, s) + 3) * s,
            (FloorDiv(out.right - 1, s) + 3) * s};
  }
  int32_t Margin(const Settings& settings) const override { return 3 * settings[0]; }

  void Render(const Settings& settings, const RunInfo& run, const Survey*, const Pixels& in,
              const Pixels& out) const override {
    const int32_t s = settings[0];
    const int32_t planes = run.planes;
    // The seeds of every grid cell that a pixel of the input can belong to.
    const int32_t gy0 = FloorDiv(in.rect.top, s) - 1, gx0 = FloorDiv(in.rect.left, s) - 1;
    const int32_t rows = FloorDiv(in.rect.bottom - 1, s) + 2 - gy0, columns = FloorDiv(in.rect.right - 1, s) + 2 - gx0;
    struct Seed {
      int32_t v, h;
    };
    std::vector<Seed> seeds(size_t(rows) * size_t(columns));
    for (int32_t gy = 0; gy < rows; ++gy)
      for (int32_t gx = 0; gx < columns; ++gx) {
        const uint32_t hash = Hash(gx0 + gx, gy0 + gy, settings.seed, 1);
        seeds[size_t(gy) * size_t(columns) + size_t(gx)] = {(gy0 + gy) * s + int32_t((hash & 0xFFFF) * uint32_t(s) >> 16),
                                                             (gx0 + gx) * s + int32_t((hash >> 16) * uint32_t(s) >> 16)};
      }
    // The seed a pixel belongs to: the nearest of the nine around its grid
    // cell, the first of them in row order when two are as near.
    auto owner = [&](int32_t v, int32_t h) {
      const int32_t cy = FloorDiv(v, s) - gy0, cx = FloorDiv(h, s) - gx0;
      int64_t best = INT64_MAX;
      size_t chosen = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        const size_t row = size_t(cy + dy) * size_t(columns);
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const size_t index = row + size_t(cx + dx);
          const int64_t a = seeds[index].v - v, b = seeds[index].h - h;
          const int64_t d = a * a + b * b;
          if (d < best) {
            best = d;
            chosen = index;
          }
        }
      }
      return chosen;
    };
    // The mean of each seed's pixels.
    std::vector<uint32_t> sums(seeds.size() * size_t(planes + 1), 0);
    for (int32_t v = in.rect.top; v < in.rect.bottom; ++v) {
      const uint8_t* pixel = in.Row(v);
      for (int32_t h = in.rect.left; h < in.rect.right; ++h, pixel += planes) {
        uint32_t* sum = sums.data() + owner(v, h) * size_t(planes + 1);
        for (int32_t k = 0; k < planes; ++k) sum[k] += pixel[k];
        ++sum[planes];
      }
    }
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
      uint8_t* pixel = out.Row(v);
      for (int32_t h = out.rect.left; h < out.rect.right; ++h, pixel += planes) {
        const uint32_t* sum = sums.data() + owner(v, h) * size_t(planes + 1);
        const uint32_t count = sum[planes];
        for (int32_t k = 0; k < planes; ++k) pixel[k] = uint8_t((sum[k] + count / 2) / count);
      }
    }
  }
};

}  // namespace

const Effect& CrystallizeEffect() {
  static const Crystallize effect;
  return effect;
}

}  // namespace effects
