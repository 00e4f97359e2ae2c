// Pinch, twirl, spherize and zigzag against their mappings written out here,
// each pixel read bilinearly from where the mapping says.
#include <gtest/gtest.h>

#include <numbers>

#include "plugins/bundled/effects/PinchKernel.h"
#include "plugins/bundled/effects/SpherizeKernel.h"
#include "plugins/bundled/effects/TwirlKernel.h"
#include "plugins/bundled/effects/ZigZagKernel.h"
#include "tests/plugins/effects/EffectTestPictures.h"

namespace {

using effects::ConstRaster;
using effects::Raster;
using RunEffect = std::function<bool(const ConstRaster&, const Raster&)>;

// Which distance goes through the mapping: from the centre over both axes, or along one axis
// alone. Only the ellipse has a cut-off at 1; along one axis a pixel centre stays below 1 anyway,
// at most 1 - 1 / width.
enum class Region { kEllipse, kAcross, kDown };

// The distance and turn (radians, clockwise on the screen) a point at
// distance r reads from.
struct Mapping {
  // Takes and gives distances as shares of the half width and half height, so 1 is the ellipse's
  // rim whatever the picture's shape.
  std::function<double(double r)> radius;
  // The default lets a case that only moves points in and out, such as pinch, leave the turn
  // unwritten.
  std::function<double(double r)> turn = [](double) { return 0.0; };
  Region region = Region::kEllipse;
};

// One effect with fixed settings beside the mapping it should follow; both halves must be built
// from the same numbers, or the comparison means nothing.
struct RadialCase {
  std::string name;
  RunEffect run;
  Mapping mapping;
};

// Looks straight down on a glass half sphere of radius 1 and index n. The ray meets the surface at
// height z and angle asin(r), bends to asin(r / n), and shifts towards the centre on its way down.
// For r = 0.6 and n = 1.8, z is 0.8 and the source distance about 0.35, so the middle is
// magnified. Needs r within 0 to 1; both ends map to themselves.
double Refraction(double r, double n) {
  const double z = std::sqrt(1 - r * r);
  return r - z * std::tan(std::asin(r) - std::asin(r / n));
}

// Halving works because Refraction rises steadily from 0 at the centre to 1 at the rim, so just
// one s fits each r.
double InverseRefraction(double r, double n) {
  // The source distance s with Refraction(s) = r, found by halving.
  double low = 0, high = 1;
  // Sixty halvings shrink the interval to 2^-60, far finer than the one level the pictures are
  // compared to.
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    if (Refraction(middle, n) < r)
      low = middle;
    else
      high = middle;
  }
  return low;
}

// The lambdas capture their settings by value, since the stored functions outlive the helper calls
// that make them.
std::vector<RadialCase> Cases() {
  using namespace effects;
  auto pinch = [](int amount) {
    return RadialCase{"pinch " + std::to_string(amount),
                      [amount](const ConstRaster& s, const Raster& d) { return RunPinch({amount}, s, d, {}); },
                      {[amount](double r) {
                        // Positive amounts count double. At r = 0.5, amount 100 reads from 0.5 x
                        // (1 + 2 x 0.25) = 0.75 and amount -100 from 0.5 x (1 - 0.25) = 0.375. The
                        // squared fall-off brings the factor to 1 at the rim, so there is no seam
                        // with the unmoved pixels outside.
                        const double p = amount / 100.0, k = p > 0 ? 2 : 1;
                        return r * (1 + k * p * (1 - r) * (1 - r));
                      }}};
  };
  // The minus sign is there because a mapping says where a pixel reads from: reading from
  // anticlockwise turns the picture clockwise. Angle 90 at r = 0.5 gives -90 x 0.25 = -22.5
  // degrees.
  auto twirl = [](int angle) {
    return RadialCase{"twirl " + std::to_string(angle),
                      [angle](const ConstRaster& s, const Raster& d) { return RunTwirl({angle}, s, d, {}); },
                      {[](double r) { return r; },
                       [angle](double r) { return -angle * std::numbers::pi / 180 * (1 - r) * (1 - r); }}};
  };
  // The mode goes to the effect and the region to the reference, so a caller must pass a matching
  // pair. The zero turn is spelled out below only because the region follows it in the
  // initializer.
  auto spherize = [](int amount, SpherizeMode mode, Region region) {
    return RadialCase{"spherize " + std::to_string(amount) + " mode " + std::to_string(int(mode)),
                      [amount, mode](const ConstRaster& s, const Raster& d) {
                        return RunSpherize({amount, mode}, s, d, {});
                      },
                      {[amount](double r) {
                         // The index depends on the size of the amount, from 1 (no bending) to 1.8
                         // at 100; the sign then picks the refraction or its inverse.
                         const double n = 1 + 0.8 * std::abs(amount) / 100.0;
                         return amount > 0 ? Refraction(r, n) : InverseRefraction(r, n);
                       },
                       [](double) { return 0.0; }, region}};
  };
  auto zigzag = [](int amount, int ridges, ZigZagStyle style) {
    // The slope of wave is at most 2 pi ridges + 1, so with this factor the added move changes by
    // at most 0.9 per unit of r for amounts up to 100. The distance read from therefore keeps
    // rising with r and the rings never fold over each other.
    const double c = 0.9 / (2 * std::numbers::pi * ridges + 1);
    // Makes one full wave per ridge between centre and rim, and is zero at both, so neither place
    // moves.
    auto wave = [ridges](double r) { return std::sin(2 * std::numbers::pi * ridges * r) * (1 - r); };
    // Pond ripples take half of the in-and-out move and add a turn, at most pi / (4 ridges) at
    // amount 100; the other style has no turn at all.
    const bool pond = style == ZigZagStyle::kPondRipples;
    return RadialCase{
        std::string(pond ? "pond ripples " : "out from centre ") + std::to_string(amount) + " ridges " +
            std::to_string(ridges),
        [=](const ConstRaster& s, const Raster& d) { return RunZigZag({amount, ridges, style}, s, d, {}); },
        {[=](double r) { return r + amount / 100.0 * c * (pond ? 0.5 : 1.0) * wave(r); },
         [=](double r) { return pond ? amount / 100.0 * std::numbers::pi / (4 * ridges) * wave(r) : 0.0; }}};
  };
  return {pinch(100),
          pinch(37),
          pinch(-60),
          pinch(-100),
          twirl(999),
          twirl(90),
          twirl(-400),
          spherize(100, SpherizeMode::kNormal, Region::kEllipse),
          spherize(-100, SpherizeMode::kNormal, Region::kEllipse),
          spherize(70, SpherizeMode::kHorizontalOnly, Region::kAcross),
          spherize(-45, SpherizeMode::kVerticalOnly, Region::kDown),
          zigzag(100, 3, ZigZagStyle::kOutFromCentre),
          zigzag(-70, 20, ZigZagStyle::kOutFromCentre),
          zigzag(60, 5, ZigZagStyle::kPondRipples),
          zigzag(-100, 1, ZigZagStyle::kPondRipples)};
}

// Works out the expected picture by carrying each pixel centre to -1..1 coordinates, through the
// mapping, and back to pixel indices.
TestPicture Reference(const TestPicture& p, const Mapping& m) {
  const double hw = p.width / 2.0, hh = p.height / 2.0;
  return ReferenceWarp(p, [&](int x, int y, double& sx, double& sy) {
    // Half a pixel is added to measure from pixel centres: at width 41, column 20 gives u = 0 and
    // column 40 gives 40 / 41.
    const double u = (x + 0.5 - hw) / hw, v = (y + 0.5 - hh) / hh;
    double su = u, sv = v;
    if (m.region == Region::kEllipse) {
      const double r = std::hypot(u, v);
      // Leaves sx and sy as they were handed in. The exact centre must leave here too, since the
      // scale below divides by r.
      if (r >= 1 || r == 0) return;
      const double scale = m.radius(r) / r, turn = m.turn(r);
      // With y pointing down, a positive turn carries (1, 0) towards (0, 1), which is clockwise on
      // the screen.
      su = scale * (std::cos(turn) * u - std::sin(turn) * v);
      sv = scale * (std::sin(turn) * u + std::cos(turn) * v);
    } else if (m.region == Region::kAcross) {
      // The mapping knows only distances from 0 up, so the side is put back from the sign of u.
      if (u != 0) su = std::copysign(m.radius(std::fabs(u)), u);
    } else if (v != 0) {
      sv = std::copysign(m.radius(std::fabs(v)), v);
    }
    // Exact inverse of the step to u and v: an unchanged su gives back x.
    sx = (su + 1) * hw - 0.5;
    sy = (sv + 1) * hh - 0.5;
  });
}

TEST(RadialEffects, FollowTheirMappingsOnEveryPictureKind) {
  struct Shape {
    int width, height, channels;
    bool alpha;
  };
  // Odd and even sizes, with and without a pixel on the exact centre, down to a single pixel that
  // is nothing but the centre.
  const Shape shapes[] = {{41, 29, 3, false}, {28, 36, 1, false}, {33, 33, 4, true}, {3, 5, 3, false},
                          {1, 1, 2, true}};
  for (const RadialCase& c : Cases())
    for (const Shape& s : shapes) {
      SCOPED_TRACE(c.name + " on " + std::to_string(s.width) + " x " + std::to_string(s.height) + " x " +
                   std::to_string(s.channels));
      const TestPicture source = SmoothPicture(s.width, s.height, s.channels, s.alpha);
      TestPicture out = source.Blank();
      ASSERT_TRUE(c.run(source.View(), out.View()));
      EXPECT_TRUE(WithinLevels(out, Reference(source, c.mapping), 1));
    }
}

// Random pixels are used because on noise even a slight shift or resampling would change some
// bytes, and the comparison allows no difference.
TEST(RadialEffects, NoMoveLeavesThePictureAsItWas) {
  using namespace effects;
  const RunEffect runs[] = {
      [](const ConstRaster& s, const Raster& d) { return RunPinch({0}, s, d, {}); },
      [](const ConstRaster& s, const Raster& d) { return RunTwirl({0}, s, d, {}); },
      [](const ConstRaster& s, const Raster& d) { return RunSpherize({0, SpherizeMode::kNormal}, s, d, {}); },
      [](const ConstRaster& s, const Raster& d) { return RunSpherize({0, SpherizeMode::kVerticalOnly}, s, d, {}); },
      [](const ConstRaster& s, const Raster& d) {
        return RunZigZag({0, 7, ZigZagStyle::kPondRipples}, s, d, {});
      },
  };
  for (const TestPicture& source : {RandomPicture(37, 23, 3), RandomPicture(16, 40, 4, true), RandomPicture(1, 1, 1)})
    for (const RunEffect& run : runs) {
      TestPicture out = source.Blank();
      ASSERT_TRUE(run(source.View(), out.View()));
      EXPECT_EQ(out.bytes, source.bytes);
    }
}

TEST(RadialEffects, PixelsOutsideTheEllipseStayPut) {
  const TestPicture source = RandomPicture(40, 20, 3);
  TestPicture out = source.Blank();
  ASSERT_TRUE(effects::RunTwirl({720}, source.View(), out.View(), {}));
  int moved = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      // The same centred coordinates as in Reference, with half sizes 20 and 10 written in.
      const double u = (x + 0.5 - 20) / 20, v = (y + 0.5 - 10) / 10;
      const bool same = std::equal(out.At(x, y), out.At(x, y) + 3, source.At(x, y));
      if (u * u + v * v >= 1)
        EXPECT_TRUE(same) << x << ", " << y;
      else
        moved += !same;
    }
  // The ellipse covers about pi x 20 x 10 = 628 pixels. Asking for more than 300 changed ones
  // shows the twirl ran, while leaving room for pixels near the rim that hardly move.
  EXPECT_GT(moved, 300);
}

TEST(RadialEffects, StopWhenTheProgressSaysSo) {
  const TestPicture source = SmoothPicture(20, 100, 3);
  TestPicture out = source.Blank();
  int64_t reached = 0;
  EXPECT_FALSE(effects::RunPinch({50}, source.View(), out.View(), [&](int64_t done, int64_t total) {
    // The total is the picture's height, so progress counts rows here.
    EXPECT_EQ(total, 100);
    reached = done;
    return done < 40;
  }));
  // Progress may arrive in steps of several rows, so the last report need not be exactly 40, but
  // the run has to stop before 60.
  EXPECT_GE(reached, 40);
  EXPECT_LT(reached, 60);
}

}  // namespace
