// Any part of an effect's area (a preview, a band) renders as that part of
// the whole: the effects read the whole area and write only the part.
#include <gtest/gtest.h>

#include "plugins/bundled/effects/PinchKernel.h"
#include "plugins/bundled/effects/RadialBlurKernel.h"
#include "plugins/bundled/effects/RippleKernel.h"
#include "plugins/bundled/effects/ShearKernel.h"
#include "plugins/bundled/effects/SpherizeKernel.h"
#include "plugins/bundled/effects/TwirlKernel.h"
#include "plugins/bundled/effects/WindKernel.h"
#include "plugins/bundled/effects/ZigZagKernel.h"
#include "tests/plugins/effects/EffectTestPictures.h"

namespace {

using namespace effects;

// Renders each effect once over a whole picture, then again into smaller rectangles, and requires
// every row of a part to match the same stretch of the whole byte for byte. An AreaCase hides an
// effect and its fixed settings behind one signature. The source passed is the full picture each
// time; only the destination changes, and its left and top tell the effect which part is wanted.
struct AreaCase {
  const char* name;
  std::function<bool(const ConstRaster&, const Raster&)> run;
};

TEST(EffectAreas, APartRendersAsThatPartOfTheWhole) {
  RadialBlurSettings spin, zoom;
  spin.amount = 40;
  zoom.method = RadialBlurMethod::kZoom;
  zoom.amount = 70;
  zoom.centreX = 0.3;
  zoom.quality = RadialBlurQuality::kBest;
  // Copied after the amount is set, so draft differs from spin in quality alone.
  RadialBlurSettings draft = spin;
  draft.quality = RadialBlurQuality::kDraft;
  const AreaCase cases[] = {
      {"pinch", [](auto& s, auto& d) { return RunPinch({-70}, s, d, {}); }},
      {"twirl", [](auto& s, auto& d) { return RunTwirl({300}, s, d, {}); }},
      {"spherize", [](auto& s, auto& d) { return RunSpherize({60, SpherizeMode::kVerticalOnly}, s, d, {}); }},
      {"zigzag", [](auto& s, auto& d) { return RunZigZag({50, 4, ZigZagStyle::kPondRipples}, s, d, {}); }},
      {"ripple", [](auto& s, auto& d) { return RunRipple({300, RippleSize::kSmall}, s, d, {}); }},
      {"shear", [](auto& s, auto& d) { return RunShear({{{0, 0.4}, {0.6, -0.3}, {1, 0}}}, s, d, {}); }},
      {"spin", [spin](auto& s, auto& d) { return RunRadialBlur(spin, s, d, {}); }},
      {"zoom", [zoom](auto& s, auto& d) { return RunRadialBlur(zoom, s, d, {}); }},
      {"draft spin", [draft](auto& s, auto& d) { return RunRadialBlur(draft, s, d, {}); }},
      {"blast", [](auto& s, auto& d) { return RunWind({WindMethod::kBlast, WindDirection::kFromLeft, 9}, s, d, {}); }},
  };
  struct Part {
    int left, top, width, height;
  };
  // In a 57 by 43 picture these are the whole area, an inner part, the bottom right corner (40 +
  // 17 = 57, 30 + 13 = 43), the last column and the last row.
  const Part parts[] = {{0, 0, 57, 43}, {10, 7, 23, 19}, {40, 30, 17, 13}, {56, 0, 1, 43}, {0, 42, 57, 1}};
  for (const TestPicture& source : {RandomPicture(57, 43, 3), RandomPicture(57, 43, 4, true)}) {
    for (const AreaCase& c : cases) {
      TestPicture whole = source.Blank();
      ASSERT_TRUE(c.run(source.View(), whole.View())) << c.name;
      for (const Part& p : parts) {
        SCOPED_TRACE(std::string(c.name) + " part at " + std::to_string(p.left) + ", " + std::to_string(p.top));
        TestPicture part(p.width, p.height, source.channels, source.alpha);
        Raster out = part.View();
        // Places the small buffer within the picture. Without this offset the effect would take
        // the part to lie at the picture's origin.
        out.left = p.left;
        out.top = p.top;
        ASSERT_TRUE(c.run(source.View(), out));
        // Rows of the part count from its own top, so the whole is read at p.top + y. The
        // comparison covers all channels, alpha included.
        for (int y = 0; y < p.height; ++y)
          ASSERT_TRUE(std::equal(part.At(0, y), part.At(0, y) + p.width * source.channels,
                                 whole.At(p.left, p.top + y)))
              << "row " << y;
      }
    }
  }
}

}  // namespace
