#pragma once
// Pictures for the effect tests: interleaved samples over a rectangle, a
// photo-like picture and a uniform one, and an effect rendered over one as
// the modules' frame renders a run: the survey first when the effect has
// one, then bands of rows, each from a copy of just the input the effect
// asks for.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "plugins/bundled/effects/EffectFrame.h"

namespace effect_images {

using namespace effects;

using Colour = std::array<uint8_t, 3>;
inline constexpr Colour kInk{40, 90, 10};
inline constexpr Colour kPaper{250, 200, 230};

// Interleaved samples over a rectangle anywhere.
struct Image {
  Rect rect;
  int32_t planes = 1;
  std::vector<uint8_t> bytes;

  Image(const Rect& r, int32_t p) : rect(r), planes(p), bytes(size_t(r.Width()) * size_t(r.Height()) * size_t(p)) {}
  size_t Index(int32_t v, int32_t h, int32_t k) const {
    return (size_t(v - rect.top) * size_t(rect.Width()) + size_t(h - rect.left)) * size_t(planes) + size_t(k);
  }
  uint8_t At(int32_t v, int32_t h, int32_t k) const { return bytes[Index(v, h, k)]; }
  void Set(int32_t v, int32_t h, int32_t k, uint8_t value) { bytes[Index(v, h, k)] = value; }
  // The pixels of a part of it, in place.
  Pixels View(const Rect& part) {
    return {bytes.data() + Index(part.top, part.left, 0), ptrdiff_t(rect.Width()) * planes, planes, part};
  }
  // A part of it, copied.
  Image Copy(const Rect& part) const {
    Image copy(part, planes);
    for (int32_t v = part.top; v < part.bottom; ++v)
      for (int32_t h = part.left; h < part.right; ++h)
        for (int32_t k = 0; k < planes; ++k) copy.Set(v, h, k, At(v, h, k));
    return copy;
  }
  bool operator==(const Image&) const = default;
};

// Something like a photo: gradients, an edge down the middle, some noise.
inline Image Photo(int32_t height, int32_t width, int32_t planes) {
  Image image({0, 0, height, width}, planes);
  uint32_t state = 12345;
  for (int32_t v = 0; v < height; ++v)
    for (int32_t h = 0; h < width; ++h)
      for (int32_t k = 0; k < planes; ++k) {
        state = state * 1664525u + 1013904223u;
        const int noise = int(state >> 28) - 8;
        const int base = (v * 200 / std::max(1, height - 1) + h * (55 + 30 * k) / std::max(1, width - 1)) / 2 +
                         (h > width / 2 ? 70 : 0);
        image.Set(v, h, k, uint8_t(std::clamp(base + noise, 0, 255)));
      }
  return image;
}

inline Image Uniform(int32_t height, int32_t width, const std::vector<uint8_t>& colour) {
  Image image({0, 0, height, width}, int32_t(colour.size()));
  for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = colour[i % colour.size()];
  return image;
}

// The image after the effect over `filter` as a run renders it, in bands of
// `bandRows` rows (0: the effect's own band height).
inline Image Render(const Effect& effect, const Settings& settings, const Image& image, const Rect& filter,
             int32_t bandRows = 0, Colour ink = kInk, Colour paper = kPaper) {
  Picture picture;
  picture.image = image.rect;
  picture.filter = filter.Intersect(image.rect);
  picture.planes = image.planes;
  picture.rgb = image.planes >= 3;
  picture.foreground = ink;
  picture.background = paper;
  for (size_t k = 0; k < 3; ++k) {
    picture.foregroundFill[k] = ink[k];
    picture.backgroundFill[k] = paper[k];
  }
  Image result = image;
  Rendering rendering;
  if (rendering.Begin(effect, settings, picture))
    for (int32_t top = picture.filter.top; top < picture.filter.bottom; top += 16) {
      Image band = image.Copy({top, picture.filter.left, std::min(top + 16, picture.filter.bottom), picture.filter.right});
      rendering.AddToSurveys(band.View(band.rect));
    }
  const int32_t rows = bandRows > 0 ? bandRows : effect.BandRows(rendering.settings, rendering.groups.front().run);
  for (int32_t top = picture.filter.top; top < picture.filter.bottom; top += rows) {
    const Rect band{top, picture.filter.left, std::min(top + rows, picture.filter.bottom), picture.filter.right};
    Image in = image.Copy(rendering.InputFor(band));
    rendering.Render(in.View(in.rect), result.View(band));
  }
  return result;
}

inline Settings With(const Effect& effect, std::vector<int32_t> values, uint32_t seed = 1) {
  Settings settings = effect.Defaults();
  for (size_t i = 0; i < values.size(); ++i) settings.values[i] = values[i];
  settings.seed = seed;
  return settings;
}

}  // namespace effect_images
