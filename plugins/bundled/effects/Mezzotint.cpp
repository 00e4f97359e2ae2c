// Mezzotint: every sample becomes one of its channel's extremes, 0 or 255,
// by a random threshold that varies from pixel to pixel (at most 254, so
// that black stays black and white white). The kind sets the
// threshold's grain: dots (each pixel its own, or blobs of 2 to 4 pixels),
// lines along the rows of 4 to 16 pixels, or strokes of the same lengths
// along the diagonal. Every channel has its own thresholds, so that a
// colour becomes a speckle of the eight pure colours. Nothing reaches
// beyond a pixel: the thresholds follow from the place and the seed.
#include <algorithm>
#include <cstdint>

#include "plugins/bundled/effects/BundledEffects.h"
#include "plugins/bundled/effects/EffectNoise.h"

namespace effects {

namespace {

constexpr FieldSpec kFields[] = {
    {FieldKind::kChoice, "Type", "", 0, 9, 0,
     "Fine Dots\nMedium Dots\nGrainy Dots\nCoarse Dots\nShort Lines\nMedium Lines\nLong Lines\n"
     "Short Strokes\nMedium Strokes\nLong Strokes\n"},
};

enum Grain { kFineDots, kMediumDots, kGrainyDots, kCoarseDots, kShortLines, kMediumLines, kLongLines,
             kShortStrokes, kMediumStrokes, kLongStrokes };

// A random level for each lattice point `step` apart along u, one lattice
// for each line w; between them the levels are interpolated.
int32_t Along(int32_t u, int32_t w, int32_t step, uint32_t seed, uint32_t salt) {
  const int32_t cell = FloorDiv(u, step);
  const int32_t into = u - cell * step;
  const auto a = int32_t(Hash(cell, w, seed, salt) >> 24), b = int32_t(Hash(cell + 1, w, seed, salt) >> 24);
  return a + (b - a) * into / step;
}

// Blobs about `size` pixels wide: levels on a lattice `size` apart,
// interpolated both ways.
int32_t Blob(int32_t v, int32_t h, int32_t size, uint32_t seed, uint32_t salt) {
  const int32_t cv = FloorDiv(v, size), ch = FloorDiv(h, size);
  const int32_t fv = v - cv * size, fh = h - ch * size;
  const auto l00 = int32_t(Hash(ch, cv, seed, salt) >> 24), l01 = int32_t(Hash(ch + 1, cv, seed, salt) >> 24);
  const auto l10 = int32_t(Hash(ch, cv + 1, seed, salt) >> 24), l11 = int32_t(Hash(ch + 1, cv + 1, seed, salt) >> 24);
  const int32_t top = l00 * (size - fh) + l01 * fh, bottom = l10 * (size - fh) + l11 * fh;
  return (top * (size - fv) + bottom * fv) / (size * size);
}

// Blobs do not spread their levels evenly: most lie near the middle. This
// stretches them back over 0..255 so that the picture keeps its tone.
int32_t Stretch(int32_t level) { return std::clamp(128 + (level - 128) * 2, 0, 255); }

int32_t Threshold(int grain, int32_t v, int32_t h, uint32_t seed, uint32_t salt) {
  switch (grain) {
    case kFineDots: return int32_t(Hash(h, v, seed, salt) >> 24);
    case kMediumDots: return Stretch(Blob(v, h, 2, seed, salt));
    case kGrainyDots: return (int32_t(Hash(h, v, seed, salt) >> 24) + Stretch(Blob(v, h, 3, seed, salt + 16))) / 2;
    case kCoarseDots: return Stretch(Blob(v, h, 4, seed, salt));
    case kShortLines: return Along(h, v, 4, seed, salt);
    case kMediumLines: return Along(h, v, 8, seed, salt);
    case kLongLines: return Along(h, v, 16, seed, salt);
    case kShortStrokes: return Along(h + v, h - v, 4, seed, salt);
    case kMediumStrokes: return Along(h + v, h - v, 8, seed, salt);
    default: return Along(h + v, h - v, 16, seed, salt);
  }
}

class Mezzotint final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kFields; }
  const char* Title() const override { return "Mezzotint"; }

  void Render(const Settings& settings, const RunInfo& run, const Survey*, const Pixels& in,
              const Pixels& out) const override {
    const int grain = settings[0];
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
      const uint8_t* from = in.At(v, out.rect.left);
      uint8_t* to = out.Row(v);
      for (int32_t h = out.rect.left; h < out.rect.right; ++h)
        for (int32_t k = 0; k < run.planes; ++k, ++from, ++to)
          *to = *from > std::min(254, Threshold(grain, v, h, settings.seed, uint32_t(k) + 1)) ? 255 : 0;
    }
  }
};

}  // namespace

const Effect& MezzotintEffect() {
  static const Mezzotint effect;
  return effect;
}

}  // namespace effects
