// Pointillize: round dots of the picture's colour on the background colour.
// Each cell of a grid one cell size wide holds a dot at a random place in
// it, of a random radius from 0.45 to 0.7 cell sizes, coloured with the
// mean of the 3 x 3 pixels under its centre; where dots overlap, the one
// with the higher random rank lies on top, and their edges are smooth.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/bundled/effects/BundledEffects.h"
#include "plugins/bundled/effects/EffectNoise.h"

namespace effects {

namespace {

constexpr FieldSpec kFields[] = {
    {FieldKind::kSlider, "&Cell Size:", "pixels", 3, 300, 6, ""},
};

struct Dot {
  float v = 0, h = 0, radius = 0;
  uint32_t rank = 0;
  std::array<uint8_t, 3> colour{};
};

class Pointillize final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kFields; }
  const char* Title() const override { return "Pointillize"; }
  int32_t Margin(const Settings& settings) const override { return 2 * settings[0] + 1; }

  void Render(const Settings& settings, const RunInfo& run, const Survey*, const Pixels& in,
              const Pixels& out) const override {
    const int32_t s = settings[0];
    const int32_t planes = run.planes;
    // The dots of every grid cell that can reach a pixel of the output.
    const int32_t gy0 = FloorDiv(out.rect.top, s) - 1, gx0 = FloorDiv(out.rect.left, s) - 1;
    const int32_t rows = FloorDiv(out.rect.bottom - 1, s) + 2 - gy0;
    const int32_t columns = FloorDiv(out.rect.right - 1, s) + 2 - gx0;
    std::vector<Dot> dots(size_t(rows) * size_t(columns));
    for (int32_t gy = 0; gy < rows; ++gy)
      for (int32_t gx = 0; gx < columns; ++gx) {
        Dot& dot = dots[size_t(gy) * size_t(columns) + size_t(gx)];
        const int32_t cellV = (gy0 + gy) * s, cellH = (gx0 + gx) * s;
        dot.v = float(cellV) + Unit(Hash(gx0 + gx, gy0 + gy, settings.seed, 1)) * float(s);
        dot.h = float(cellH) + Unit(Hash(gx0 + gx, gy0 + gy, settings.seed, 2)) * float(s);
        dot.radius = float(s) * (0.45f + 0.25f * Unit(Hash(gx0 + gx, gy0 + gy, settings.seed, 3)));
        dot.rank = Hash(gx0 + gx, gy0 + gy, settings.seed, 4);
        // The colour under the centre: the mean of the 3 x 3 pixels there
        // that lie in the picture.
        const auto cv = int32_t(std::floor(dot.v)), ch = int32_t(std::floor(dot.h));
        std::array<uint32_t, 3> sum{};
        uint32_t count = 0;
        for (int32_t v = cv - 1; v <= cv + 1; ++v)
          for (int32_t h = ch - 1; h <= ch + 1; ++h) {
            if (v < run.image.top || v >= run.image.bottom || h < run.image.left || h >= run.image.right) continue;
            const uint8_t* pixel = in.Nearest(v, h);
            for (int32_t k = 0; k < planes; ++k) sum[size_t(k)] += pixel[k];
            ++count;
          }
        if (count == 0) {
          // A dot whose centre lies off the picture takes its nearest pixel.
          const uint8_t* pixel = in.Nearest(cv, ch);
          for (int32_t k = 0; k < planes; ++k) sum[size_t(k)] = pixel[k];
          count = 1;
        }
        for (int32_t k = 0; k < planes; ++k) dot.colour[size_t(k)] = uint8_t((sum[size_t(k)] + count / 2) / count);
      }

    struct Cover {
      const Dot* dot;
      float amount;
    };
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
      uint8_t* pixel = out.Row(v);
      const int32_t cy = FloorDiv(v, s) - gy0;
      const float pv = float(v) + 0.5f;
      for (int32_t h = out.rect.left; h < out.rect.right; ++h, pixel += planes) {
        const int32_t cx = FloorDiv(h, s) - gx0;
        const float ph = float(h) + 0.5f;
        std::array<Cover, 9> covers{};
        size_t count = 0;
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const Dot& dot = dots[size_t(cy + dy) * size_t(columns) + size_t(cx + dx)];
            const float a = dot.v - pv, b = dot.h - ph;
            const float distance = std::sqrt(a * a + b * b);
            const float amount = std::clamp(dot.radius - distance + 0.5f, 0.0f, 1.0f);
            if (amount <= 0.0f) continue;
            size_t at = count++;
            // Lower ranks first, so that higher ones are laid over them.
            while (at > 0 && covers[at - 1].dot->rank > dot.rank) {
              covers[at] = covers[at - 1];
              --at;
            }
            covers[at] = {&dot, amount};
          }
        std::array<float, 3> colour{};
        for (int32_t k = 0; k < planes; ++k) colour[size_t(k)] = run.background[size_t(k)];
        for (size_t i = 0; i < count; ++i)
          for (int32_t k = 0; k < planes; ++k)
            colour[size_t(k)] += (float(covers[i].dot->colour[size_t(k)]) - colour[size_t(k)]) * covers[i].amount;
        for (int32_t k = 0; k < planes; ++k) pixel[k] = uint8_t(colour[size_t(k)] + 0.5f);
      }
    }
  }
};

}  // namespace

const Effect& PointillizeEffect() {
  static const Pointillize effect;
  return effect;
}

}  // namespace effects
