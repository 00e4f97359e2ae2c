// The bundled effects rendered as their modules' frame renders them: in
// bands of rows, each band from the input the effect asks for (copied into
// a buffer of its own, so that reading beyond it is caught), and every area
// alike whichever band renders it; the same seed gives the same picture;
// pictures of 1 x 1 and 3 x 5; one plane, three, and two (rendered one at a
// time); the pixels outside the area to filter stay. Then what each effect
// does to pictures whose answer is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "plugins/bundled/effects/BundledEffects.h"
#include "tests/plugins/effects/EffectImages.h"

namespace {

using namespace effect_images;

struct Case {
  const char* name;
  const Effect& effect;
  std::vector<int32_t> values;  // the defaults where empty
  bool random;                  // another seed gives another picture
};

std::vector<Case> Cases() {
  return {
      {"Crystallize", CrystallizeEffect(), {}, true},
      {"Crystallize, 3", CrystallizeEffect(), {3}, true},
      {"Crystallize, 300", CrystallizeEffect(), {300}, false},
      {"Mezzotint, fine dots", MezzotintEffect(), {0}, true},
      {"Mezzotint, coarse dots", MezzotintEffect(), {3}, true},
      {"Mezzotint, long strokes", MezzotintEffect(), {9}, true},
      {"Pointillize", PointillizeEffect(), {}, true},
      {"Pointillize, 300", PointillizeEffect(), {300}, false},
      {"Auto Fix", AutoFixEffect(), {}, false},
      {"Charcoal", CharcoalEffect(), {}, true},
      {"Charcoal, thick", CharcoalEffect(), {7, 0, 100}, true},
      {"Chalk", ChalkEffect(), {}, true},
      {"Chalk, full areas", ChalkEffect(), {20, 20, 5}, true},
      {"Sketch", SketchEffect(), {}, true},
      {"Sketch, vertical", SketchEffect(), {1, 100, 3}, true},
      {"Stamp", StampEffect(), {}, false},
      {"Stamp, smoothest", StampEffect(), {50, 50}, false},
      {"Watercolor", WatercolorEffect(), {}, true},
      {"Watercolor, least detail", WatercolorEffect(), {1, 10, 3}, true},
      {"Fresco", FrescoEffect(), {}, true},
      {"Fresco, largest brush", FrescoEffect(), {10, 0, 3}, true},
  };
}

TEST(EffectRenderingTest, EveryEffectRendersAlikeInAnyBandsForTheSameSeedAndOnlyWhereAsked) {
  for (const Case& c : Cases()) {
    const Settings settings = With(c.effect, c.values);
    for (const int32_t planes : {1, 3, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", planes " + std::to_string(planes));
      // Tiny pictures whole; the photo within a part of it, as a selection.
      for (const Rect& size : {Rect{0, 0, 1, 1}, Rect{0, 0, 3, 5}, Rect{0, 0, 41, 37}}) {
        SCOPED_TRACE(std::to_string(size.Height()) + " x " + std::to_string(size.Width()));
        const Image photo = Photo(size.Height(), size.Width(), planes);
        const Rect filter = size.Height() > 5 ? Rect{5, 4, 33, 30} : size;
        const Image whole = Render(c.effect, settings, photo, filter, filter.Height());
        EXPECT_TRUE(whole == Render(c.effect, settings, photo, filter, 7)) << "in bands of 7 rows";
        EXPECT_TRUE(whole == Render(c.effect, settings, photo, filter, 1)) << "row by row";
        EXPECT_TRUE(whole == Render(c.effect, settings, photo, filter)) << "again";
        for (int32_t v = 0; v < size.bottom; ++v)
          for (int32_t h = 0; h < size.right; ++h) {
            if (filter.Contains({v, h, v + 1, h + 1})) continue;
            for (int32_t k = 0; k < planes; ++k) ASSERT_EQ(whole.At(v, h, k), photo.At(v, h, k)) << v << "," << h;
          }
        if (planes == 2) {
          // Two planes are two one-plane pictures.
          for (int32_t k = 0; k < 2; ++k) {
            Image alone({0, 0, size.Height(), size.Width()}, 1);
            for (int32_t v = 0; v < size.bottom; ++v)
              for (int32_t h = 0; h < size.right; ++h) alone.Set(v, h, 0, photo.At(v, h, k));
            const Image rendered = Render(c.effect, settings, alone, filter, 0, Colour{kInk[size_t(k)], 0, 0},
                                          Colour{kPaper[size_t(k)], 0, 0});
            for (int32_t v = 0; v < size.bottom; ++v)
              for (int32_t h = 0; h < size.right; ++h)
                ASSERT_EQ(whole.At(v, h, k), rendered.At(v, h, 0)) << "plane " << k << " at " << v << "," << h;
          }
        }
        if (c.random && size.Height() > 5 && planes == 3) {
          EXPECT_FALSE(whole == Render(c.effect, With(c.effect, c.values, 2), photo, filter)) << "another seed";
        }
      }
    }
  }
}

TEST(EffectRenderingTest, CrystallizeMakesCellsOfOneColourAndLeavesAUniformPictureAlone) {
  const Effect& effect = CrystallizeEffect();
  const Image uniform = Uniform(30, 30, {12, 200, 77});
  EXPECT_TRUE(Render(effect, With(effect, {10}), uniform, uniform.rect) == uniform);
  // Cell size 10 over 40 x 40: the seeds of at most 6 x 6 grid cells.
  const Image photo = Photo(40, 40, 3);
  const Image cells = Render(effect, With(effect, {10}), photo, photo.rect);
  std::set<std::array<uint8_t, 3>> colours;
  for (int32_t v = 0; v < 40; ++v)
    for (int32_t h = 0; h < 40; ++h) colours.insert({cells.At(v, h, 0), cells.At(v, h, 1), cells.At(v, h, 2)});
  EXPECT_GE(colours.size(), 8u);
  EXPECT_LE(colours.size(), 36u);
}

TEST(EffectRenderingTest, MezzotintKeepsOnlyTheExtremesAndTheTone) {
  const Effect& effect = MezzotintEffect();
  for (int32_t type = 0; type < 10; ++type) {
    SCOPED_TRACE("type " + std::to_string(type));
    const Image black = Uniform(16, 16, {0, 0, 0}), white = Uniform(16, 16, {255, 255, 255});
    EXPECT_TRUE(Render(effect, With(effect, {type}), black, black.rect) == black);
    EXPECT_TRUE(Render(effect, With(effect, {type}), white, white.rect) == white);
    const Image grey = Uniform(64, 64, {128});
    const Image result = Render(effect, With(effect, {type}), grey, grey.rect);
    size_t lit = 0;
    for (uint8_t sample : result.bytes) {
      ASSERT_TRUE(sample == 0 || sample == 255);
      lit += sample == 255;
    }
    EXPECT_GT(lit, result.bytes.size() * 35 / 100);
    EXPECT_LT(lit, result.bytes.size() * 65 / 100);
  }
}

// True when the pixel is paper + (ink - paper) x t for one t, to a level.
bool MixOfPaintColours(const Image& image, int32_t v, int32_t h) {
  const int32_t planes = image.planes;
  // t from the channel where the colours differ most.
  const float t = float(image.At(v, h, 0) - kPaper[0]) / float(kInk[0] - kPaper[0]);
  if (t < -0.01f || t > 1.01f) return false;
  for (int32_t k = 1; k < planes; ++k) {
    const float expected = float(kPaper[size_t(k)]) + float(kInk[size_t(k)] - kPaper[size_t(k)]) * t;
    if (std::abs(expected - float(image.At(v, h, k))) > 1.6f) return false;
  }
  return true;
}

TEST(EffectRenderingTest, DrawingsAndDotsAreMadeOfTheirColoursOnly) {
  const Image photo = Photo(40, 40, 3);
  for (const Effect* effect : {&CharcoalEffect(), &ChalkEffect(), &SketchEffect(), &StampEffect()}) {
    SCOPED_TRACE(effect->Title());
    const Image drawn = Render(*effect, effect->Defaults(), photo, photo.rect);
    for (int32_t v = 0; v < 40; ++v)
      for (int32_t h = 0; h < 40; ++h) ASSERT_TRUE(MixOfPaintColours(drawn, v, h)) << v << "," << h;
  }
  // Pointillize: dots of the picture's colour on the paper, both seen.
  const Effect& pointillize = PointillizeEffect();
  const Image uniform = Uniform(64, 64, {kInk[0], kInk[1], kInk[2]});
  const Image dotted = Render(pointillize, With(pointillize, {10}), uniform, uniform.rect);
  size_t paper = 0, dots = 0;
  for (int32_t v = 0; v < 64; ++v)
    for (int32_t h = 0; h < 64; ++h) {
      ASSERT_TRUE(MixOfPaintColours(dotted, v, h)) << v << "," << h;
      paper += dotted.At(v, h, 0) == kPaper[0];
      dots += dotted.At(v, h, 0) == kInk[0];
    }
  EXPECT_GT(paper, 0u);
  EXPECT_GT(dots, 64u * 64u / 3);
}

TEST(EffectRenderingTest, StampInksTheDarkAndLeavesTheLightAsPaper) {
  Image halves = Uniform(64, 64, {255, 255, 255});
  for (int32_t v = 0; v < 64; ++v)
    for (int32_t h = 0; h < 32; ++h)
      for (int32_t k = 0; k < 3; ++k) halves.Set(v, h, k, 0);
  const Effect& stamp = StampEffect();
  const Image stamped = Render(stamp, stamp.Defaults(), halves, halves.rect);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(stamped.At(30, 4, k), kInk[size_t(k)]);
    EXPECT_EQ(stamped.At(30, 60, k), kPaper[size_t(k)]);
  }
}

TEST(EffectRenderingTest, AutoFixStretchesDullChannelsAndLeavesFlatOnesAlone) {
  const Effect& effect = AutoFixEffect();
  // Levels 80 to 180 across: stretched over the whole range.
  Image dull({0, 0, 20, 51}, 3);
  for (int32_t v = 0; v < 20; ++v)
    for (int32_t h = 0; h < 51; ++h)
      for (int32_t k = 0; k < 3; ++k) dull.Set(v, h, k, uint8_t(80 + 2 * h));
  const Image fixed = Render(effect, effect.Defaults(), dull, dull.rect);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_LE(fixed.At(10, 0, k), 5);
    EXPECT_GE(fixed.At(10, 50, k), 250);
    EXPECT_LT(fixed.At(10, 20, k), fixed.At(10, 30, k));
  }
  // Levels 110 to 150 at most four times as far apart, about the middle:
  // 48 to 207.
  Image faint({0, 0, 20, 41}, 1);
  for (int32_t v = 0; v < 20; ++v)
    for (int32_t h = 0; h < 41; ++h) faint.Set(v, h, 0, uint8_t(110 + h));
  const Image stretched = Render(effect, effect.Defaults(), faint, faint.rect);
  EXPECT_NEAR(stretched.At(10, 0, 0), 48, 2);
  EXPECT_NEAR(stretched.At(10, 40, 0), 207, 2);
  // A flat picture, and one of less than 16 levels' spread, stay.
  const Image flat = Uniform(10, 10, {128, 64, 200});
  EXPECT_TRUE(Render(effect, effect.Defaults(), flat, flat.rect) == flat);
  Image narrow({0, 0, 10, 10}, 1);
  for (int32_t v = 0; v < 10; ++v)
    for (int32_t h = 0; h < 10; ++h) narrow.Set(v, h, 0, uint8_t(120 + h));
  EXPECT_TRUE(Render(effect, effect.Defaults(), narrow, narrow.rect) == narrow);
}

TEST(EffectRenderingTest, PaintingsKeepThePhotosColours) {
  const Image red = Uniform(24, 24, {200, 30, 30});
  for (const Effect* effect : {&WatercolorEffect(), &FrescoEffect()}) {
    SCOPED_TRACE(effect->Title());
    const Image painted = Render(*effect, effect->Defaults(), red, red.rect);
    for (int32_t v = 0; v < 24; ++v)
      for (int32_t h = 0; h < 24; ++h) {
        ASSERT_GT(painted.At(v, h, 0), painted.At(v, h, 1) + 100) << v << "," << h;
        ASSERT_NEAR(painted.At(v, h, 1), painted.At(v, h, 2), 1) << v << "," << h;
      }
  }
}

}  // namespace
