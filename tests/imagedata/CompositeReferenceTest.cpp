// The compositing engine against the compositing rules, written per pixel:
// the effective mask is the product of opacity, layer mask, blend-if factors
// and (but for Revert) the source transparency; the destination transparency
// is updated by the mode (united with the mask, cleared, reverted toward the
// saved one, filled in behind, or added to), and the colour moves toward the
// source by the source's share of the new coverage, while Multiply, Screen
// and Difference work on colours premultiplied toward their neutral colour
// by the transparency, Difference mixing its full result by the mask. A
// table of pixels computed by hand pins the rounding, on uniform tiles and
// on tiles of data alike; random pixels are held to the rules within the
// rounding that the order of the products leaves open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "tests/imagedata/BlendArithmetic.h"
#include "tests/imagedata/CompositeTestSupport.h"

namespace {

using namespace blend_arithmetic;

// A pixel of colour and transparency (-1: no transparency plane).
struct Pixel {
  int r, g, b;
  int t = -1;
  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << " / " << p.t << ")";
}

// One colour sample through the mode's kernel with the effective mask w.
int Kernel(BlendMode mode, int d, int s, int w) {
  switch (mode) {
    case kBlendMultiply: return d - M(M(255 - s, d), w);
    case kBlendScreen: return d + M(M(s, 255 - d), w);
    // The full difference, mixed with the destination like the other modes.
    case kBlendDifference: return Toward(d, std::abs(s - d), w);
    default: return Toward(d, s, w);
  }
}

// What compositing the source pixel through `mask` (opacity, layer mask and
// blend-if already multiplied) makes of the destination pixel.
Pixel ByTheRules(BlendMode mode, const Pixel& s, int mask, Pixel d) {
  // Revert needs the saved transparency and one to revert; without them it
  // is Normal.
  if (mode == kBlendRevert && (s.t < 0 || d.t < 0)) mode = kBlendNormal;
  const int w = mode == kBlendRevert ? mask : M(mask, s.t < 0 ? 255 : s.t);
  int* colour[3] = {&d.r, &d.g, &d.b};
  const int source[3] = {s.r, s.g, s.b};
  // Nothing shows behind an opaque destination.
  if (w == 0 || (mode == kBlendBehind && d.t < 0)) return d;
  if (d.t < 0) {
    for (int c = 0; c < 3; ++c) *colour[c] = Kernel(mode, *colour[c], source[c], w);
    return d;
  }
  const int t = d.t;
  int weight = w;  // the source's share of the colour after the update
  switch (mode) {
    case kBlendNormal:
      d.t = 255 - M(255 - w, 255 - t);
      weight = D(w, d.t);
      break;
    case kBlendClear:
      // Pixels cleared completely take the source colour, the others keep theirs.
      d.t = w == 255 ? 0 : M(255 - w, t);
      weight = w == 255 || (t > 0 && d.t == 0) ? 255 : 0;
      break;
    case kBlendRevert: {
      const int h = M(w, s.t);
      d.t = h + M(255 - w, t);
      weight = D(h, d.t);
      break;
    }
    case kBlendBehind:
      d.t = 255 - M(255 - t, 255 - w);
      weight = D(d.t - t, d.t);
      break;
    default: {
      // Premultiplied toward the neutral colour by the old transparency,
      // blended, and divided by the new one.
      const bool white = mode == kBlendMultiply;
      d.t = 255 - M(255 - w, 255 - t);
      for (int c = 0; c < 3; ++c) {
        int x = white ? 255 - M(255 - *colour[c], t) : M(*colour[c], t);
        x = Kernel(mode, x, source[c], w);
        *colour[c] = white ? 255 - D(255 - x, d.t) : D(x, d.t);
      }
      return d;
    }
  }
  for (int c = 0; c < 3; ++c) *colour[c] = Toward(*colour[c], source[c], weight);
  return d;
}

class CompositeReferenceTest : public CompositeTest {
 protected:
  struct Layer {
    Pixel source, destination;
    int opacity = 255;
    int layerMask = -1;  // -1: none
    BlendIfRange sourceRed{0, 0, 255, 255};
  };

  // Composites through the engine; planes of one value each (uniform tiles)
  // or, with `data`, tiles that hold the pixel at (0, 0) among others.
  static Pixel Engine(BlendMode mode, const Layer& l, bool data) {
    constexpr LongRect bounds{0, 0, 2, 2};
    auto plane = [&](int value) {
      if (value < 0) return PlaneRef();
      PlaneRef p = Plane(bounds);
      if (data)
        SetRows(*p, bounds, {uint8_t(value), uint8_t(value ^ 0x5A), uint8_t(255 - value), uint8_t(value / 2)});
      else
        p->FillAll(uint8_t(value));
      return p;
    };
    ChannelPlanes source, destination;
    const int sourceColour[3] = {l.source.r, l.source.g, l.source.b};
    const int destinationColour[3] = {l.destination.r, l.destination.g, l.destination.b};
    for (int16_t c = 0; c < 3; ++c) {
      source[c] = plane(sourceColour[c]);
      destination[c] = plane(destinationColour[c]);
    }
    const PlaneRef sourceT = plane(l.source.t), destinationT = plane(l.destination.t), mask = plane(l.layerMask);
    Run({source, destination, sourceT, destinationT, mode}, bounds, [&](TCompositeState& s) {
      return s.CombineMask(uint8_t(l.opacity)) && s.MaskValueAt(mask, false) &&
             s.ApplyBlendIf(l.sourceRed, 0, source[0], PlaneRef());
    });
    return {destination[0]->GetPixel(0, 0), destination[1]->GetPixel(0, 0), destination[2]->GetPixel(0, 0),
            destinationT ? int(destinationT->GetPixel(0, 0)) : -1};
  }
};

TEST_F(CompositeReferenceTest, PixelsComputedByHand) {
  struct Case {
    const char* what;
    BlendMode mode;
    Layer layer;
    Pixel expected;
  };
  const Pixel s{200, 100, 0}, d{40, 160, 255};
  auto with = [](Pixel p, int t) {
    p.t = t;
    return p;
  };
  const Case cases[] = {
      // 40 + (160 x 128 + 127) / 255 = 120; 160 - 30 = 130; 255 - 128 = 127.
      {"Normal at opacity 128", kBlendNormal, {s, d, 128}, {120, 130, 127}},
      // The mask becomes the transparency; the colour weight is 128 / 128.
      {"Normal, mask 128, onto nothing", kBlendNormal, {s, with(d, 0), 255, 128}, {200, 100, 0, 128}},
      {"Normal, mask 128, onto opaque", kBlendNormal, {s, with(d, 255), 255, 128}, {120, 130, 127, 255}},
      // Union 255 - (127 x 191 + 127) / 255 = 160; weight 128 x 255 / 160 = 204.
      {"Normal, source half there, onto 64", kBlendNormal, {with(s, 128), with(d, 64)}, {168, 112, 51, 160}},
      // Premultiplied toward white by 0, the destination is white: the source.
      {"Multiply onto nothing", kBlendMultiply, {s, with(d, 0), 255, 255}, {200, 100, 0, 255}},
      // 40 x 200 / 255 = 31, 160 x 100 / 255 = 63.
      {"Multiply", kBlendMultiply, {s, d}, {31, 63, 0}},
      // Premultiplied by 128: (20, 80, 128); screened by 128: (112, 115, 128);
      // divided by the union 192: (149, 153, 170).
      {"Screen at opacity 128 onto 128", kBlendScreen, {s, with(d, 128), 128}, {149, 153, 170, 192}},
      // The difference (160, 60, 255) half way from (40, 160, 255): 40 + 60,
      // 160 - 50, 255; at full opacity the difference itself.
      {"Difference at opacity 128", kBlendDifference, {s, d, 128}, {100, 110, 255}},
      {"Difference", kBlendDifference, {s, d}, {160, 60, 255}},
      {"Clear, full mask", kBlendClear, {s, with(d, 200)}, {200, 100, 0, 0}},
      // 255 x 127 / 255 = 127 left; the colour stays.
      {"Clear at opacity 128 over opaque", kBlendClear, {s, with(d, 255), 128}, {40, 160, 255, 127}},
      // Behind 64: the source shows through 191.
      {"Behind onto 64", kBlendBehind, {s, with(d, 64)}, {160, 115, 64, 255}},
      {"Behind onto opaque", kBlendBehind, {s, with(d, 255)}, {40, 160, 255, 255}},
      // h = 128 x 100 / 255 = 50; 50 + 127 x 50 / 255 = 75; weight 50 / 75 = 170.
      {"Revert at 128 toward 100 from 50", kBlendRevert, {with(s, 100), with(d, 50), 128}, {147, 120, 85, 75}},
      // Source red 50 in the range (50, 100, 255, 255): a factor of 5.
      {"Normal with a blend-if range", kBlendNormal, {{50, 100, 0}, d, 255, -1, {50, 100, 255, 255}}, {40, 159, 250}},
  };
  for (const Case& c : cases) {
    const int mask = M(M(c.layer.opacity, c.layer.layerMask < 0 ? 255 : c.layer.layerMask),
                       BlendIf(c.layer.sourceRed, c.layer.source.r));
    EXPECT_EQ(ByTheRules(c.mode, c.layer.source, mask, c.layer.destination), c.expected) << c.what << ": the rules";
    EXPECT_EQ(Engine(c.mode, c.layer, false), c.expected) << c.what << ": uniform tiles";
    EXPECT_EQ(Engine(c.mode, c.layer, true), c.expected) << c.what << ": tiles of data";
  }
}

TEST_F(CompositeReferenceTest, RandomPixelsFollowTheRules) {
  constexpr LongRect kBounds{0, 0, 64, 64};
  std::mt19937 random(77);
  // Many 0s and 255s, as real masks and transparencies have.
  auto randomPlane = [&] {
    PlaneRef plane = Plane(kBounds);
    Samples data(64 * 64);
    for (uint8_t& x : data) {
      const uint32_t r = random();
      x = r % 5 == 0 ? 0 : r % 5 == 1 ? 255 : uint8_t(r >> 8);
    }
    SetRows(*plane, kBounds, data);
    return plane;
  };
  const BlendMode modes[] = {kBlendNormal,   kBlendMultiply, kBlendScreen, kBlendDifference,
                            kBlendClear,    kBlendBehind,   kBlendRevert};
  for (BlendMode mode : modes)
    for (int variant = 0; variant < 16; ++variant) {
      const bool withT = variant & 1, withSourceT = variant & 2, withMask = variant & 4;
      const int opacity = variant & 8 ? int(1 + random() % 254) : 255;
      ChannelPlanes source, destination;
      for (int16_t c = 0; c < 3; ++c) {
        source[c] = randomPlane();
        destination[c] = randomPlane();
      }
      const PlaneRef sourceT = withSourceT ? randomPlane() : PlaneRef();
      const PlaneRef destinationT = withT ? randomPlane() : PlaneRef();
      const PlaneRef mask = withMask ? randomPlane() : PlaneRef();
      auto at = [](const PlaneRef& plane, int32_t v, int32_t h) { return plane ? int(plane->GetPixel(v, h)) : -1; };
      std::vector<Pixel> before;
      for (int32_t v = 0; v < 64; ++v)
        for (int32_t h = 0; h < 64; ++h)
          before.push_back({at(destination[0], v, h), at(destination[1], v, h), at(destination[2], v, h),
                            at(destinationT, v, h)});
      Run({source, destination, sourceT, destinationT, mode}, kBounds, [&](TCompositeState& s) {
        return s.CombineMask(uint8_t(opacity)) && s.MaskValueAt(mask, false);
      });
      int worst = 0;
      std::ostringstream where;
      for (int32_t v = 0; v < 64; ++v)
        for (int32_t h = 0; h < 64; ++h) {
          const Pixel s{at(source[0], v, h), at(source[1], v, h), at(source[2], v, h), at(sourceT, v, h)};
          const int k = mask ? M(opacity, at(mask, v, h)) : opacity;
          const Pixel want = ByTheRules(mode, s, k, before[size_t(v * 64 + h)]);
          const Pixel got{at(destination[0], v, h), at(destination[1], v, h), at(destination[2], v, h),
                          at(destinationT, v, h)};
          // Transparency within 1; colour within 2 once weighted by how much
          // of it shows (a nearly transparent pixel's colour is nearly free).
          const int shows = want.t < 0 ? 255 : want.t;
          const int off = std::max({std::abs(got.t - want.t) * 2, std::abs(got.r - want.r) * shows / 255,
                                    std::abs(got.g - want.g) * shows / 255, std::abs(got.b - want.b) * shows / 255});
          if (off > worst) {
            worst = off;
            where.str("");
            where << "at (" << v << ", " << h << ") source " << s << " mask " << k << " over " << before[size_t(v * 64 + h)]
                  << ": " << got << ", the rules give " << want;
          }
        }
      EXPECT_LE(worst, 2) << "mode " << mode << (withT ? ", transparency" : "") << (withSourceT ? ", source transparency" : "")
                          << (withMask ? ", layer mask" : "") << ", opacity " << opacity << ": " << where.str();
    }
}

}  // namespace
