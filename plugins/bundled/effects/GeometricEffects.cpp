// The geometric effects on the effect modules' frame: each takes the whole
// filter rectangle as its input and renders the part asked for (the whole
// of it in a run, a part in the dialog's preview) with its kernel.
#include "plugins/bundled/effects/GeometricEffects.h"

#include "plugins/bundled/effects/PinchKernel.h"
#include "plugins/bundled/effects/RadialBlurKernel.h"
#include "plugins/bundled/effects/RippleKernel.h"
#include "plugins/bundled/effects/ShearKernel.h"
#include "plugins/bundled/effects/SpherizeKernel.h"
#include "plugins/bundled/effects/TwirlKernel.h"
#include "plugins/bundled/effects/WindKernel.h"
#include "plugins/bundled/effects/ZigZagKernel.h"

namespace effects {

namespace {

// An effect that reads anywhere in its area and renders with a kernel.
class GeometricEffect : public Effect {
 public:
  bool WholeArea() const override { return true; }
  bool WithTransparency() const override { return true; }
  // The output rectangle plays no part: the kernel gets the full area even for a small piece of
  // preview, so a position in the source means the same in both cases.
  Rect InputFor(const Rect&, const Settings&, const RunInfo& run) const override { return run.filter; }

  void Render(const Settings& settings, const RunInfo& run, const Survey*, const Pixels& in,
              const Pixels& out) const override {
    // The kernels know nothing of picture coordinates; their origin is the top-left pixel of the
    // input. The alpha flag tells them that the last channel is transparency.
    const ConstRaster source{in.data, in.rect.Width(), in.rect.Height(), in.planes, in.rowBytes, run.alpha};
    Raster dest{out.data, out.rect.Width(), out.rect.Height(), out.planes, out.rowBytes, run.alpha};
    // Where the output starts within the source. With an area starting at column 100 and a preview
    // piece at column 130, dest.left is 30, so the piece is computed as that part of the whole and
    // not as a picture of its own.
    dest.left = out.rect.left - in.rect.left;
    dest.top = out.rect.top - in.rect.top;
    Apply(settings, source, dest, run.progress);
  }

 protected:
  // The one step an effect supplies: turn the settings into its kernel's own and run it. `dest`
  // may cover only part of `source`, and `progress` is empty in the preview.
  virtual void Apply(const Settings& settings, const ConstRaster& source, const Raster& dest,
                     const ProgressCallback& progress) const = 0;
};

// The position of an entry in such a table is its index in Settings, so moving or inserting a
// field means changing the matching Apply as well, and changes the meaning of values already
// stored.
constexpr FieldSpec kPinchFields[] = {{FieldKind::kSlider, "&Amount:", "%", -100, 100, 50, ""}};

class Pinch final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kPinchFields; }
  const char* Title() const override { return "Pinch"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunPinch({s[0]}, in, out, p);
  }
};

// The size travels as the index of its name and is cast straight to RippleSize, so the order of
// the names must match that of the enumerators. The same holds for the other choices in this file.
constexpr FieldSpec kRippleFields[] = {
    {FieldKind::kSlider, "&Amount:", "%", -999, 999, 100, ""},
    {FieldKind::kChoice, "Size:", "", 0, 2, 1, "Small\nMedium\nLarge\n"},
};

class Ripple final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kRippleFields; }
  const char* Title() const override { return "Ripple"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunRipple({s[0], RippleSize(s[1])}, in, out, p);
  }
};

// The five moves run from top to foot and the choice comes last, at index 5. The initial values
// push the upper quarter one way and the lower quarter the other, with the ends and the middle at
// rest, so a first run shows an S-shaped curve.
constexpr FieldSpec kShearFields[] = {
    {FieldKind::kSlider, "&Top:", "%", -100, 100, 0, ""},
    {FieldKind::kSlider, "&Upper:", "%", -100, 100, 25, ""},
    {FieldKind::kSlider, "&Middle:", "%", -100, 100, 0, ""},
    {FieldKind::kSlider, "&Lower:", "%", -100, 100, -25, ""},
    {FieldKind::kSlider, "&Bottom:", "%", -100, 100, 0, ""},
    {FieldKind::kChoice, "Undefined Areas:", "", 0, 1, 0, "Wrap Around\nRepeat Edge Pixels\n"},
};

class Shear final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kShearFields; }
  const char* Title() const override { return "Shear"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    ShearSettings shear;
    // Any points a fresh ShearSettings holds are dropped first, so that the curve consists of
    // exactly the five below.
    shear.points.clear();
    // Heights are 0, 0.25, 0.5, 0.75 and 1, and percentages become fractions: the initial Upper of
    // 25 gives the point (0.25, 0.25).
    for (int i = 0; i < 5; ++i) shear.points.push_back({i / 4.0, s[size_t(i)] / 100.0});
    shear.edge = ShearEdge(s[5]);
    RunShear(shear, in, out, p);
  }
};

// The amount starts at its maximum, and its sign is handed to the kernel unchanged.
constexpr FieldSpec kSpherizeFields[] = {
    {FieldKind::kSlider, "&Amount:", "%", -100, 100, 100, ""},
    {FieldKind::kChoice, "Mode:", "", 0, 2, 0, "Normal\nHorizontal Only\nVertical Only\n"},
};

class Spherize final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kSpherizeFields; }
  const char* Title() const override { return "Spherize"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunSpherize({s[0], SpherizeMode(s[1])}, in, out, p);
  }
};

// The range goes past a full turn either way: 999 degrees is about 2.8 turns.
constexpr FieldSpec kTwirlFields[] = {{FieldKind::kSlider, "&Angle:", "degrees", -999, 999, 50, ""}};

class Twirl final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kTwirlFields; }
  const char* Title() const override { return "Twirl"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunTwirl({s[0]}, in, out, p);
  }
};

// Ridges start at 1, so the kernel is never given a count of zero; Held enforces this for stored
// settings too.
constexpr FieldSpec kZigZagFields[] = {
    {FieldKind::kSlider, "&Amount:", "", -100, 100, 50, ""},
    {FieldKind::kSlider, "&Ridges:", "", 1, 20, 5, ""},
    {FieldKind::kChoice, "Style:", "", 0, 1, 0, "Pond Ripples\nOut From Center\n"},
};

class ZigZag final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kZigZagFields; }
  const char* Title() const override { return "ZigZag"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunZigZag({s[0], s[1], ZigZagStyle(s[2])}, in, out, p);
  }
};

// The centre is asked for in percent and not in pixels, so stored settings still fit when the
// effect is run again on an area of another size.
constexpr FieldSpec kRadialBlurFields[] = {
    {FieldKind::kSlider, "&Amount:", "", 1, 100, 10, ""},
    {FieldKind::kChoice, "Blur Method:", "", 0, 1, 0, "Spin\nZoom\n"},
    {FieldKind::kChoice, "Quality:", "", 0, 2, 1, "Draft\nGood\nBest\n"},
    {FieldKind::kSlider, "Center A&cross:", "%", 0, 100, 50, ""},
    {FieldKind::kSlider, "Center &Down:", "%", 0, 100, 50, ""},
};

class RadialBlur final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kRadialBlurFields; }
  const char* Title() const override { return "Radial Blur"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    // Filled by name, field by field, unlike the shorter settings above. The centre becomes a
    // fraction: 50 gives 0.5.
    RadialBlurSettings blur;
    blur.amount = s[0];
    blur.method = RadialBlurMethod(s[1]);
    blur.quality = RadialBlurQuality(s[2]);
    blur.centreX = s[3] / 100.0;
    blur.centreY = s[4] / 100.0;
    RunRadialBlur(blur, in, out, p);
  }
};

constexpr FieldSpec kWindFields[] = {
    {FieldKind::kChoice, "Method:", "", 0, 2, 0, "Wind\nBlast\nStagger\n"},
    {FieldKind::kChoice, "Direction:", "", 0, 1, 0, "From the Right\nFrom the Left\n"},
};

// The one effect here that hands on the seed, so its result depends on the seed as well as on the
// two choices, and a repeat with the same stored seed gives the same picture.
class Wind final : public GeometricEffect {
 public:
  std::span<const FieldSpec> Fields() const override { return kWindFields; }
  const char* Title() const override { return "Wind"; }
  void Apply(const Settings& s, const ConstRaster& in, const Raster& out, const ProgressCallback& p) const override {
    RunWind({WindMethod(s[0]), WindDirection(s[1]), s.seed}, in, out, p);
  }
};

}  // namespace

// Each of these functions makes its effect on the first call and returns the same object from then
// on. It lives until the program or module ends, which suits Rendering, as that keeps only the
// address. The effects hold no data of their own, so sharing one object between runs carries
// nothing over.
const Effect& PinchEffect() {
  static const Pinch effect;
  return effect;
}
const Effect& RippleEffect() {
  static const Ripple effect;
  return effect;
}
const Effect& ShearEffect() {
  static const Shear effect;
  return effect;
}
const Effect& SpherizeEffect() {
  static const Spherize effect;
  return effect;
}
const Effect& TwirlEffect() {
  static const Twirl effect;
  return effect;
}
const Effect& ZigZagEffect() {
  static const ZigZag effect;
  return effect;
}
const Effect& RadialBlurEffect() {
  static const RadialBlur effect;
  return effect;
}
const Effect& WindEffect() {
  static const Wind effect;
  return effect;
}

}  // namespace effects
