// The art effects: the photo as a drawing in the paint colours (Charcoal,
// Chalk, Sketch, Stamp: the foreground colour is the ink, the background
// colour the paper) or as a painting in its own colours (Watercolor,
// Fresco), each made of the engine's kinds of operations: luminance, blurs,
// edges, thresholds, random strokes and grain, and a painterly smoothing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugins/bundled/effects/ArtKernels.h"
#include "plugins/bundled/effects/BundledEffects.h"

namespace effects {

namespace {

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// The directions of strokes: right diagonal (up to the right), across,
// left diagonal, down.
constexpr int32_t kDirections[4][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}};

// ---- Charcoal ----

constexpr FieldSpec kCharcoalFields[] = {
    {FieldKind::kSlider, "Charcoal &Thickness:", "", 1, 7, 1, ""},
    {FieldKind::kSlider, "&Detail:", "", 0, 5, 5, ""},
    {FieldKind::kSlider, "&Light/Dark Balance:", "", 0, 100, 50, ""},
};

// Dark areas in diagonal strokes and the outlines of things, in the ink.
class Charcoal final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kCharcoalFields; }
  const char* Title() const override { return "Charcoal"; }
  int32_t Margin(const Settings& s) const override { return BlurReach(Sigma(s)) + 1; }

  void Render(const Settings& s, const RunInfo& run, const Survey*, const Pixels& in, const Pixels& out) const override {
    const Field soft = GaussianBlur(Luminance(in), Sigma(s));
    const Field edges = Edges(soft);
    const float edgeScale = 1.0f / (60.0f - 8.0f * float(s[1]));
    const float threshold = 255.0f * float(s[2]) / 100.0f;
    const int32_t length = 6 + 2 * s[0];
    Field amount(out.rect);
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v)
      for (int32_t h = out.rect.left; h < out.rect.right; ++h) {
        const float tone = soft.At(v, h);
        const float dark = Clamp01((threshold - tone) / 96.0f + 0.5f);
        const float stroke = Streak(v, h, -1, 1, length, s.seed, 10);
        const float shading = Clamp01((dark - 0.5f + (stroke - 0.5f) * 0.9f) * 2.2f + 0.5f);
        const float outline = Clamp01(edges.At(v, h) * edgeScale - 0.15f);
        amount.Row(v)[h - out.rect.left] = std::max(shading, outline);
      }
    Draw(amount, run.foreground.data(), run.background.data(), out);
  }

 private:
  static float Sigma(const Settings& s) { return 0.5f + 0.5f * float(s[0]); }
};

// ---- Chalk ----

constexpr FieldSpec kChalkFields[] = {
    {FieldKind::kSlider, "&Charcoal Area:", "", 0, 20, 6, ""},
    {FieldKind::kSlider, "C&halk Area:", "", 0, 20, 6, ""},
    {FieldKind::kSlider, "&Stroke Pressure:", "", 0, 5, 1, ""},
};

// On paper half way between the two colours: light areas in chalk strokes
// of the paper colour one way, dark ones in charcoal strokes of the ink the
// other way.
class Chalk final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kChalkFields; }
  const char* Title() const override { return "Chalk"; }
  int32_t Margin(const Settings&) const override { return BlurReach(1.0f); }

  void Render(const Settings& s, const RunInfo& run, const Survey*, const Pixels& in, const Pixels& out) const override {
    const Field soft = GaussianBlur(Luminance(in), 1.0f);
    const float charcoalReach = 0.1f + 0.03f * float(s[0]);
    const float chalkReach = 0.1f + 0.03f * float(s[1]);
    const float pressure = 0.4f + 0.25f * float(s[2]);
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
      uint8_t* pixel = out.Row(v);
      for (int32_t h = out.rect.left; h < out.rect.right; ++h, pixel += out.planes) {
        const float tone = soft.At(v, h) / 255.0f;
        const float charcoal =
            Clamp01((charcoalReach - tone) * 4.0f + 0.5f + (Streak(v, h, 1, 1, 10, s.seed, 20) - 0.5f) * pressure);
        const float chalk =
            Clamp01((tone - (1.0f - chalkReach)) * 4.0f + 0.5f + (Streak(v, h, -1, 1, 10, s.seed, 30) - 0.5f) * pressure);
        for (int32_t k = 0; k < out.planes; ++k) {
          const float ink = run.foreground[size_t(k)], paper = run.background[size_t(k)];
          float colour = (ink + paper) / 2.0f;
          colour += (paper - colour) * chalk;
          colour += (ink - colour) * charcoal;
          pixel[k] = uint8_t(std::lround(colour));
        }
      }
    }
  }
};

// ---- Sketch ----

constexpr FieldSpec kSketchFields[] = {
    {FieldKind::kSlider, "&Stroke Length:", "", 1, 15, 10, ""},
    {FieldKind::kSlider, "&Light/Dark Balance:", "", 0, 100, 50, ""},
    {FieldKind::kChoice, "Stroke Direction", "", 0, 3, 0, "Right Diagonal\nHorizontal\nLeft Diagonal\nVertical\n"},
};

// Pencil hatching, denser where the photo is darker, and its outlines.
class Sketch final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kSketchFields; }
  const char* Title() const override { return "Sketch"; }
  int32_t Margin(const Settings&) const override { return BlurReach(1.0f) + 1; }

  void Render(const Settings& s, const RunInfo& run, const Survey*, const Pixels& in, const Pixels& out) const override {
    const Field soft = GaussianBlur(Luminance(in), 1.0f);
    const Field edges = Edges(soft);
    const int32_t length = 2 + 2 * s[0];
    const float balance = (float(s[1]) - 50.0f) / 100.0f;
    const auto& direction = kDirections[std::clamp(s[2], 0, 3)];
    Field amount(out.rect);
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v)
      for (int32_t h = out.rect.left; h < out.rect.right; ++h) {
        const float darkness = 1.0f - soft.At(v, h) / 255.0f + balance;
        const float stroke = Streak(v, h, direction[0], direction[1], length, s.seed, 40);
        const float hatching = Clamp01((darkness - stroke) * 5.0f);
        const float outline = Clamp01(edges.At(v, h) / 48.0f - 0.2f);
        amount.Row(v)[h - out.rect.left] = std::max(hatching * 0.85f, outline);
      }
    Draw(amount, run.foreground.data(), run.background.data(), out);
  }
};

// ---- Stamp ----

constexpr FieldSpec kStampFields[] = {
    {FieldKind::kSlider, "&Light/Dark Balance:", "", 0, 50, 25, ""},
    {FieldKind::kSlider, "&Smoothness:", "", 1, 50, 5, ""},
};

// The photo smoothed and cut at one level: ink below it, paper above, the
// cut's edge soft by one level's width.
class Stamp final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kStampFields; }
  const char* Title() const override { return "Stamp"; }
  int32_t Margin(const Settings& s) const override { return BlurReach(Sigma(s)); }

  void Render(const Settings& s, const RunInfo& run, const Survey*, const Pixels& in, const Pixels& out) const override {
    const Field soft = GaussianBlur(Luminance(in), Sigma(s));
    const float threshold = 255.0f * float(s[0]) / 50.0f;
    Field amount(out.rect);
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v)
      for (int32_t h = out.rect.left; h < out.rect.right; ++h)
        amount.Row(v)[h - out.rect.left] = Clamp01((threshold - soft.At(v, h)) / 8.0f + 0.5f);
    Draw(amount, run.foreground.data(), run.background.data(), out);
  }

 private:
  static float Sigma(const Settings& s) { return 0.3f * float(s[1]); }
};

// ---- Watercolor and Fresco ----

// A painting: the photo smoothed into patches of colour, their borders
// darkened, the dark areas deepened and the paper's grain over it all.
struct Painting {
  int32_t radius;       // of the smoothing
  float borders;        // how much the edges darken
  float shadows;        // how much the dark areas deepen
  float contrast;       // about the middle grey
  float lighten;        // added to every level
  int32_t grainSize;
  float grain;          // levels of grain either way
};

void Paint(const Painting& p, uint32_t seed, const Pixels& in, const Pixels& out) {
  const int32_t planes = out.planes;
  const Rect grown = out.rect.Grown(1).Intersect(in.rect);
  std::vector<Field> smooth = Smooth(in, grown, p.radius);
  Field tone(grown);
  for (int32_t v = grown.top; v < grown.bottom; ++v)
    for (int32_t h = grown.left; h < grown.right; ++h) {
      const size_t at = size_t(h - grown.left);
      tone.Row(v)[at] = planes >= 3 ? 0.299f * smooth[0].Row(v)[at] + 0.587f * smooth[1].Row(v)[at] +
                                          0.114f * smooth[2].Row(v)[at]
                                    : smooth[0].Row(v)[at];
    }
  const Field edges = Edges(tone);
  for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
    uint8_t* pixel = out.Row(v);
    for (int32_t h = out.rect.left; h < out.rect.right; ++h, pixel += planes) {
      const float darken = 1.0f - Clamp01(edges.At(v, h) / 255.0f * p.borders) -
                           p.shadows * (1.0f - tone.At(v, h) / 255.0f);
      const float grain = (Grain(v, h, p.grainSize, seed, 50) - 0.5f) * 2.0f * p.grain;
      for (int32_t k = 0; k < planes; ++k) {
        float level = smooth[size_t(k)].At(v, h);
        level = 128.0f + (level - 128.0f) * p.contrast + p.lighten;
        level = level * darken + grain;
        pixel[k] = uint8_t(std::lround(std::clamp(level, 0.0f, 255.0f)));
      }
    }
  }
}

constexpr FieldSpec kWatercolorFields[] = {
    {FieldKind::kSlider, "&Brush Detail:", "", 1, 14, 9, ""},
    {FieldKind::kSlider, "&Shadow Intensity:", "", 0, 10, 1, ""},
    {FieldKind::kSlider, "&Texture:", "", 1, 3, 1, ""},
};

class Watercolor final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kWatercolorFields; }
  const char* Title() const override { return "Watercolor"; }
  int32_t Margin(const Settings& s) const override { return Of(s).radius + 2; }

  void Render(const Settings& s, const RunInfo&, const Survey*, const Pixels& in, const Pixels& out) const override {
    Paint(Of(s), s.seed, in, out);
  }

 private:
  static Painting Of(const Settings& s) {
    return {1 + (14 - s[0]) / 3, 1.5f + 0.4f * float(s[1]), 0.03f * float(s[1]), 0.9f, 18.0f, 2, 3.0f * float(s[2])};
  }
};

constexpr FieldSpec kFrescoFields[] = {
    {FieldKind::kSlider, "&Brush Size:", "", 0, 10, 2, ""},
    {FieldKind::kSlider, "B&rush Detail:", "", 0, 10, 8, ""},
    {FieldKind::kSlider, "&Texture:", "", 1, 3, 1, ""},
};

class Fresco final : public Effect {
 public:
  std::span<const FieldSpec> Fields() const override { return kFrescoFields; }
  const char* Title() const override { return "Fresco"; }
  int32_t Margin(const Settings& s) const override { return Of(s).radius + 2; }

  void Render(const Settings& s, const RunInfo&, const Survey*, const Pixels& in, const Pixels& out) const override {
    Paint(Of(s), s.seed, in, out);
  }

 private:
  static Painting Of(const Settings& s) {
    return {2 + s[0] / 2, 4.0f - 0.25f * float(s[1]), 0.25f, 1.3f, -12.0f, 3, 6.0f * float(s[2])};
  }
};

}  // namespace

const Effect& CharcoalEffect() {
  static const Charcoal effect;
  return effect;
}
const Effect& ChalkEffect() {
  static const Chalk effect;
  return effect;
}
const Effect& SketchEffect() {
  static const Sketch effect;
  return effect;
}
const Effect& StampEffect() {
  static const Stamp effect;
  return effect;
}
const Effect& WatercolorEffect() {
  static const Watercolor effect;
  return effect;
}
const Effect& FrescoEffect() {
  static const Fresco effect;
  return effect;
}

}  // namespace effects
