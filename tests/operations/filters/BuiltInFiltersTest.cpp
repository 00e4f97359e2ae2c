// The built-in filters as commands on documents: the fixed kernels, the
// edge and contour filters, emboss, mosaic, unsharp mask, add noise,
// diffuse and dust and scratches, each from its entry of the filter list
// with the settings of 'Finf'; undo and redo; Lab documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "operations/filters/AreaFilters.h"
#include "operations/filters/BuiltInFilter.h"
#include "operations/filters/FilterSettings.h"
#include "operations/filters/NoiseFilters.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/VMHousekeeping.h"
#include "pixels/MathRoutines.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/operations/filters/FilterTestSupport.h"

namespace {

// The filters by their items of the name list (the texts are resources).
enum FilterItem : uint16_t {
  // Filter compares these values with the NameItem of each list entry, so a value must match the
  // list's item; the order of the lines here has no effect.
  kBlur = 2,
  kBlurMore = 3,
  kSharpen = 8,
  kSharpenMore = 10,
  kFindEdges = 13,
  kEmboss = 21,
  kTraceContour = 28,
  kMosaic = 25,
  kUnsharpMask = 20,
  kDustAndScratches = 30,
  kDiffuse = 23,
  kAddNoise = 22,
  kFacet = 12,
  kDespeckle = 5,
  kGaussianBlur = 18,
  kMotionBlur = 29,
};

// Gives each test its own filter list and a saved copy of the shared settings. A test changes
// CurrentFilterSettings, then Run looks up the filter's entry, makes a command for a document's
// view, performs it and answers channel 0. Settings must therefore be changed before Run is
// called.
class BuiltInFiltersTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The settings are shared state that tests write through the reference; TearDown copies this
    // back so that one test's settings do not reach the next.
    saved_ = CurrentFilterSettings();
    RegisterBuiltInFilters(list_);
  }
  void TearDown() override {
    CurrentFilterSettings() = saved_;
    CommandTest::TearDown();
  }

  // Searches the list in order and skips entries that are not built-in filters, for which the cast
  // gives null. A missing item is recorded as a failure and answered with null, which Run turns
  // into an empty image.
  TBuiltInFilterParams* Filter(FilterItem item) {
    for (int32_t i = 0; i < list_.Count(); ++i)
      if (auto* entry = dynamic_cast<TBuiltInFilterParams*>(list_.At(i)); entry != nullptr && entry->NameItem() == item)
        return entry;
    ADD_FAILURE() << "no filter of item " << int(item);
    return nullptr;
  }

  // A flat document of the mode with every channel holding the image.
  TImageDocument* DocumentOf(const Image& image, ImageMode mode = kModeGrayscale) {
    TImageDocument* document = Document(image.height, image.width, false, mode);
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    // The mode decides how many planes are filled: the same pixels go into each colour channel, so
    // later differences between channels come from the filter alone.
    for (int16_t c = 0; c < ModeColorChannels(mode); ++c) SetRows(*planes[c], planes[c]->Bounds(), image.pixels);
    return document;
  }
  static Image ChannelOf(TImageDocument* document, int16_t c) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    const LongRect& b = planes[c]->Bounds();
    return {b.bottom - b.top, b.right - b.left, Rows(*planes[c])};
  }
  // Runs the filter's command on the document; answers channel 0.
  Image Run(TImageDocument* document, FilterItem name) {
    TBuiltInFilterParams* entry = Filter(name);
    if (entry == nullptr) return {};
    TBuiltInFilterCommand* command = nullptr;
    // Making the command can itself raise a failure, so it is caught and reported with the
    // filter's item; command then stays null and the run ends there.
    const CaughtFailure made = CatchAnyFailure([&] { command = entry->NewCommand(ViewOf(document)); });
    EXPECT_FALSE(made.raised) << name << ": " << made.error;
    if (command == nullptr) return {};
    EXPECT_EQ(Perform(command), 1) << name;
    // The command goes but the document keeps its result, so a test that needs undo has to make
    // its own command.
    command->Free();
    return ChannelOf(document, 0);
  }
  Image Run(const Image& image, FilterItem name) { return Run(DocumentOf(image), name); }

  TFilterList list_;
  FilterSettings saved_;
};

// The mosaic of an image: each cell of the size from the origin (the last
// ones cut by the image's edges) holds its rounded mean.
std::function<uint8_t(int32_t, int32_t)> CellMeansOf(int32_t height, int32_t width, int32_t cell,
                                                     std::function<int(int32_t, int32_t)> pixel) {
  // Captures by value, because the function returned here is called after the arguments of
  // CellMeansOf are gone.
  return [=](int32_t v, int32_t h) {
    // Integer division finds the cell's first row and column. In a 14 x 14 image with cells of 6,
    // row 13 has top 12 and its bottom is cut from 18 to 14, so that cell counts two rows.
    const int top = v / cell * cell, left = h / cell * cell;
    const int bottom = std::min(top + cell, height), right = std::min(left + cell, width);
    int sum = 0, count = (bottom - top) * (right - left);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) sum += pixel(y, x);
    // Half the count is added for rounding: a sum of 10 over 4 pixels gives 12 x 0.25 = 3. The
    // reciprocal is part of the expected value: 49 x (1.0 / 49) falls just short of 1 in double,
    // so a 7 x 7 cell with sum 25 gives 0 where an integer division would give 1.
    return uint8_t(int(double(sum + count / 2) * (1.0 / count)));
  };
}

TEST_F(BuiltInFiltersTest, FixedFilters) {
  const Image dot = Image::Of(11, 11, [](int32_t v, int32_t h) { return uint8_t(v == 5 && h == 5 ? 255 : 0); });
  const Image uniform = Image::Filled(30, 30, 90);
  const Image step = Image::Of(20, 20, [](int32_t, int32_t h) { return uint8_t(h < 10 ? 0 : 255); });
  struct Case {
    const char* what;
    FilterItem filter;
    Image input;
    std::function<uint8_t(int32_t, int32_t)> expected;
    std::function<void(FilterSettings&)> settings;
  };
  // The expected picture of the dot at (5, 5): d is 0 at the centre, 1 beside it and 2 at the
  // corners. The plus blur weighs 4 and 1 over 8, so 255 becomes 128 and 32. The weighted blur has
  // 2 for centre and sides and 1 for corners over 14, giving 36 and 18. Sharpen overshoots to 510
  // at the centre and below 0 beside it, and both are clamped.
  const auto around = [](uint8_t centre, uint8_t side, uint8_t corner) {
    return [=](int32_t v, int32_t h) {
      const int d = std::abs(v - 5) + std::abs(h - 5);
      if (std::abs(v - 5) > 1 || std::abs(h - 5) > 1) return uint8_t(0);
      return d == 0 ? centre : d == 1 ? side : corner;
    };
  };
  const auto constant = [](uint8_t value) { return [value](int32_t, int32_t) { return value; }; };
  // A fixed pattern without flat areas, so a mosaic cell that was split at a band or tile border
  // would show a different mean.
  const auto grain = [](int32_t v, int32_t h) { return uint8_t((v * 37 + h * 101 + v * h) % 251); };
  // The uniform cases check that the weights of each kernel add up to its divisor. Without any
  // slope the edge filter answers white and emboss answers middle grey.
  const Case cases[] = {
      {"plus blur of a white dot", kBlur, dot, around(128, 32, 0), nullptr},
      {"weighted blur of a white dot", kBlurMore, dot, around(36, 36, 18), nullptr},
      {"sharpen of a white dot", kSharpen, dot, around(255, 0, 0), nullptr},
      {"uniform under blur", kBlur, uniform, constant(90), nullptr},
      {"uniform under blur more", kBlurMore, uniform, constant(90), nullptr},
      {"uniform under sharpen", kSharpen, uniform, constant(90), nullptr},
      {"uniform under sharpen more", kSharpenMore, uniform, constant(90), nullptr},
      {"edges of a uniform image", kFindEdges, uniform, constant(255), nullptr},
      {"emboss of a uniform image", kEmboss, uniform, constant(128), nullptr},
      {"trace contour, lower edge: the white side of the step", kTraceContour, step,
       [](int32_t, int32_t h) { return uint8_t(h == 10 ? 0 : 255); },
       [](FilterSettings& s) { s.contourLevel = 128, s.contourUpper = 0; }},
      {"trace contour, upper edge: the black side", kTraceContour, step,
       [](int32_t, int32_t h) { return uint8_t(h == 9 ? 0 : 255); },
       [](FilterSettings& s) { s.contourLevel = 128, s.contourUpper = 1; }},
      {"mosaic cells anchored at the origin", kMosaic, Image::Of(14, 14, [](int32_t v, int32_t h) { return uint8_t(v * 14 + h); }),
       CellMeansOf(14, 14, 6, [](int32_t v, int32_t h) { return v * 14 + h; }), [](FilterSettings& s) { s.mosaicCell = 6; }},
      // Cells across the bands and tiles the filter works in are whole.
      {"mosaic cells across bands and tiles", kMosaic, Image::Of(300, 260, grain),
       CellMeansOf(300, 260, 7, grain), [](FilterSettings& s) { s.mosaicCell = 7; }},
  };
  for (const Case& c : cases) {
    // Each case starts from the saved settings, so what one case's function sets does not carry
    // into the next.
    CurrentFilterSettings() = saved_;
    if (c.settings) c.settings(CurrentFilterSettings());
    const Image result = Run(c.input, c.filter);
    const Image expected = Image::Of(c.input.height, c.input.width, c.expected);
    EXPECT_EQ(Differences(result, expected), 0) << c.what;
  }
}

TEST_F(BuiltInFiltersTest, MotionBlurAlongTheAxesIsABoxOfDistancePlusOnePixels) {
  const Image noise = Image::Noise(40, 50, 21);
  for (const int16_t angle : {0, 90}) {
    CurrentFilterSettings().motionAngle = angle;
    CurrentFilterSettings().motionDistance = 10;
    const Image result = Run(noise, kMotionBlur);
    int wrong = 0;
    for (int32_t v = 0; v < 40; ++v)
      for (int32_t h = 0; h < 50; ++h) {
        uint32_t sum = 0;
        // Offsets -5 to 5 make the 11 pixels of a distance of 10. Angle 0 runs along the row and
        // 90 along the column, and At supplies repeated pixels past the edges.
        for (int k = -5; k <= 5; ++k) sum += angle == 0 ? noise.At(v, h + k) : noise.At(v + k, h);
        // Divides by 11 in fixed point with 23 fraction bits, after adding 5 to round. Eleven
        // pixels of 100 give 1105 x 762600 >> 23 = 100. The largest product, 2810 x 762600, still
        // fits 32 unsigned bits.
        wrong += result.At(v, h) != uint8_t(((sum + 5) * (8388608u / 11)) >> 23);
      }
    EXPECT_EQ(wrong, 0) << "angle " << angle;
  }
}

TEST_F(BuiltInFiltersTest, ObliqueMotionBlurSpreadsAlongItsDirection) {
  CurrentFilterSettings().motionDistance = 10;
  const Image grey = Image::Filled(60, 70, 140);
  CurrentFilterSettings().motionAngle = 45;
  EXPECT_EQ(Run(grey, kMotionBlur).pixels, grey.pixels) << "a uniform image stays uniform";
  // A bright dot at 45 degrees spreads up and to the right (and down and
  // to the left), not across.
  const Image dot = Image::Of(60, 70, [](int32_t v, int32_t h) { return uint8_t(v == 30 && h == 35 ? 255 : 0); });
  const Image result = Run(dot, kMotionBlur);
  int along = 0, across = 0;
  // Rows count downwards, so 30 - k with 35 + k lies up and to the right. Starting at 2 leaves out
  // the pixels next to the centre, which a line of any direction may touch.
  for (int k = 2; k <= 4; ++k) {
    along += result.At(30 - k, 35 + k) + result.At(30 + k, 35 - k);
    across += result.At(30 - k, 35 - k) + result.At(30 + k, 35 + k);
  }
  // Six samples are summed, so the streak must average more than 8 levels, while the other
  // diagonal stays under an eighth of it.
  EXPECT_GT(along, 6 * 8);
  EXPECT_LT(across, along / 8);
}

TEST_F(BuiltInFiltersTest, UnsharpMaskWithTheHighestThresholdChangesNothing) {
  const Image noise = Image::Noise(60, 70, 4);
  // At 100 % no pixel moves by more than 255 levels.
  CurrentFilterSettings().unsharpAmount = 100;
  CurrentFilterSettings().unsharpThreshold = 255;
  EXPECT_EQ(Run(noise, kUnsharpMask).pixels, noise.pixels);
  CurrentFilterSettings().unsharpThreshold = 0;
  // The counterpart to the check above: with the threshold at 0 the filter must act, so the
  // unchanged image was the work of the threshold.
  EXPECT_NE(Run(noise, kUnsharpMask).pixels, noise.pixels);
}

TEST_F(BuiltInFiltersTest, DustAndScratchesKeepsWhatTheMedianChangesLittle) {
  const Image noise = Image::Noise(50, 60, 8);
  CurrentFilterSettings().dustRadius = 1;
  // Two bytes differ by at most 255, so no change can exceed this threshold and the source stays.
  CurrentFilterSettings().dustThreshold = 255;
  EXPECT_EQ(Run(noise, kDustAndScratches).pixels, noise.pixels);
  // Threshold 0: every pixel takes the median.
  CurrentFilterSettings().dustThreshold = 0;
  const Image result = Run(noise, kDustAndScratches);
  int wrong = 0;
  for (int32_t v = 0; v < 50; ++v)
    for (int32_t h = 0; h < 60; ++h) {
      uint8_t window[9];
      int n = 0;
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh) window[n++] = noise.At(v + dv, h + dh);
      // Puts the fifth smallest of the nine values at index 4, which is the median. At the borders
      // the repeated edge pixels count as often as they occur, so here At has to extend the image
      // just as the filter does.
      std::nth_element(window, window + 4, window + 9);
      wrong += result.At(v, h) != window[4];
    }
  EXPECT_EQ(wrong, 0);
}

// A white speck on grey under a selection of one value everywhere: the
// median (100) mixed into the speck by the selection, then compared with
// the source, the change weighed by the selection once more; a change of at
// most the threshold gives the source back (a speck selected at 3 % stays
// white).
TEST_F(BuiltInFiltersTest, DustAndScratchesComparesItsMixedResultWeighedByTheSelection) {
  CurrentFilterSettings().dustRadius = 1;
  // Eight of the nine pixels around the speck are grey, so its median is 100 and the full change
  // is 155 levels.
  const Image speck = Image::Of(30, 30, [](int32_t v, int32_t h) { return uint8_t(v == 15 && h == 15 ? 255 : 100); });
  struct Case {
    int selected, threshold, speck;
  } cases[] = {
      {255, 0, 100},   // all of the median
      {128, 0, 177},   // mixed: 255 - 78; weighed change 39
      {8, 0, 255},     // mixed 250, weighed change 0: the source
      {128, 20, 177},  // weighed change 39 above the threshold
      {64, 20, 255},   // mixed 216, weighed change 10: the source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", threshold " << c.threshold);
    CurrentFilterSettings().dustThreshold = int16_t(c.threshold);
    // A fresh document for each case, since the filter writes its result into the one it is given.
    TImageDocument* document = DocumentOf(speck);
    PlaneRef selection = Plane({0, 0, 30, 30});
    selection->FillAll(uint8_t(c.selected));
    document->SetSelection(selection);
    const Image result = Run(document, kDustAndScratches);
    // One level of tolerance leaves room for rounding in the mix. The neighbour below is exact:
    // its window holds the speck once, so its median equals its own value.
    EXPECT_NEAR(result.At(15, 15), c.speck, 1);
    EXPECT_EQ(result.At(14, 15), 100);
  }
}

TEST_F(BuiltInFiltersTest, DiffuseDarkenOnlyNeverLightensAndLightenOnlyNeverDarkens) {
  const Image noise = Image::Noise(64, 64, 12);
  for (const int16_t mode : {2, 3}) {
    // Seeded inside the loop, so both modes start from the same random sequence.
    SetRandomSeed(5);
    CurrentFilterSettings().diffuseMode = mode;
    const Image result = Run(noise, kDiffuse);
    int wrong = 0, changed = 0;
    for (size_t i = 0; i < noise.pixels.size(); ++i) {
      changed += result.pixels[i] != noise.pixels[i];
      // Mode 2 may not raise any pixel and mode 3 may not lower any.
      wrong += mode == 2 ? result.pixels[i] > noise.pixels[i] : result.pixels[i] < noise.pixels[i];
    }
    EXPECT_EQ(wrong, 0) << "mode " << mode;
    // An unchanged image would satisfy the first check, so at least a quarter of the 4096 pixels
    // must have moved.
    EXPECT_GT(changed, 64 * 64 / 4) << "mode " << mode;
  }
}

TEST_F(BuiltInFiltersTest, AddNoiseIsAFunctionOfThePositionInTheWorkRectangle) {
  SetRandomSeed(77);
  CurrentFilterSettings().noiseAmount = 50;
  CurrentFilterSettings().noiseDistribution = 1;
  const Image grey = Image::Filled(300, 280, 128);
  TImageDocument* document = DocumentOf(grey);
  // The command is made directly instead of through Run, because the test computes single
  // rectangles and reads the planes and start table inside the command.
  auto* command = dynamic_cast<TAddNoiseCommand*>(Filter(kAddNoise)->NewCommand(ViewOf(document)));
  ASSERT_NE(command, nullptr);
  Image first, second;
  // The overlap is rows 100 to 200 and columns 90 to 180. The two rectangles reach it from
  // different origins, so noise drawn in the order of computation would disagree there.
  const LongRect a{0, 0, 200, 180}, b{100, 90, 300, 280}, overlap = a.Intersect(b);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 command->PrepareBuffers();
                 command->ComputeRect(a);
                 // Read before the second ComputeRect, which works on the same result planes.
                 first = {300, 280, Rows(*command->ResultPlanes()[0])};
                 command->ComputeRect(b);
                 second = {300, 280, Rows(*command->ResultPlanes()[0])};
               }).raised);
  EXPECT_EQ(Differences(first, second, overlap), 0) << "overlapping previews agree";
  int outside = 0, changed = 0;
  for (int32_t v = a.top; v < a.bottom; ++v)
    for (int32_t h = a.left; h < a.right; ++h) {
      outside += std::abs(first.At(v, h) - 128) > 50;
      changed += first.At(v, h) != 128;
    }
  EXPECT_EQ(outside, 0) << "uniform noise of amount 50 stays within 50";
  EXPECT_GT(changed, 200 * 180 / 2);
  const int16_t* starts = command->StartTable(0);
  ASSERT_NE(starts, nullptr);
  int close = 0;
  // Counts neighbouring rows whose starts lie less than 32 apart; such rows would repeat nearly
  // the same stretch of noise one below the other.
  for (int32_t row = 1; row < command->StartEntries(); ++row) close += std::abs(starts[row] - starts[row - 1]) < 32;
  EXPECT_EQ(close, 0) << "consecutive rows start at least 32 apart";
  command->Free();
}

TEST_F(BuiltInFiltersTest, MonochromaticNoiseMovesEveryChannelAlike) {
  SetRandomSeed(3);
  CurrentFilterSettings().noiseMonochromatic = 1;
  TImageDocument* document = DocumentOf(Image::Filled(40, 50, 128), kModeRGB);
  Run(document, kAddNoise);
  EXPECT_EQ(ChannelOf(document, 1).pixels, ChannelOf(document, 0).pixels);
  EXPECT_EQ(ChannelOf(document, 2).pixels, ChannelOf(document, 0).pixels);
  // Three untouched channels would be equal too, so this check makes sure that noise was added at
  // all.
  EXPECT_NE(ChannelOf(document, 0).pixels, Image::Filled(40, 50, 128).pixels);
}

TEST_F(BuiltInFiltersTest, EdgeFiltersChangeOnlyTheLightnessOfALabImage) {
  const Image step = Image::Of(30, 30, [](int32_t, int32_t h) { return uint8_t(h < 15 ? 40 : 220); });
  for (const FilterItem name : {kFindEdges, kBlur}) {
    TImageDocument* document = DocumentOf(step, kModeLab);
    Run(document, name);
    // The blur is the control case: it must change all three channels, which shows that the two
    // colour channels can be reached and that the edge filter leaves them alone by choice.
    const bool all = name == kBlur;
    EXPECT_NE(ChannelOf(document, 0).pixels, step.pixels) << name;
    EXPECT_EQ(ChannelOf(document, 1).pixels != step.pixels, all) << name;
    EXPECT_EQ(ChannelOf(document, 2).pixels != step.pixels, all) << name;
  }
}

TEST_F(BuiltInFiltersTest, UndoAndRedoOnALayerWithTransparency) {
  // A new document for each filter, so that a digest is not affected by the filter before it.
  for (const FilterItem name : {kBlurMore, kGaussianBlur, kFacet, kDespeckle, kDiffuse, kMotionBlur}) {
    TImageDocument* document = Layers({-1, -1});
    TBuiltInFilterCommand* command = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { command = Filter(name)->NewCommand(ViewOf(document)); }).raised) << name;
    ExpectDigestProperty(document, command, "item " + std::to_string(name));
  }
}

// A filter on a photo half as large again as the memory: its result goes out page by
// page as memory is wanted and the rest at idle, every page once; the undo
// copy of the planes was written when the photo was, and not again.
TEST_F(BuiltInFiltersTest, FilterLargerThanMemoryWritesEachPageOnce) {
  const Image photo = Image::Of(1024, 1024, [](int32_t v, int32_t h) { return uint8_t((v * 37 + h * 101 + v * h) % 251); });
  TImageDocument* document = DocumentOf(photo, kModeRGB);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  int64_t pages = 0;
  // Counts the blocks of the three colour planes, which is the upper limit for the writes checked
  // at the end.
  for (int16_t c = 0; c < 3; ++c) pages += planes[c]->BlockCount();
  // The test means something only if the photo cannot fit in memory, so it stops here when the
  // budget is too large for that.
  ASSERT_GE(pages * VMPageSize(), 3 * Budget() / 2);
  // Runs idle steps until none has work left, so the photo's own pages are written before the
  // counters are reset. Without this their writes would be charged to the filter.
  while (IdleStepVM()) {
  }
  ResetScratchTransfers();
  CurrentFilterSettings().gaussianRadius = 20;
  const Image blurred = Run(document, kGaussianBlur);
  EXPECT_NE(blurred.pixels, photo.pixels);
  // The part of the result still in memory is written now, so the totals cover the whole result
  // and not just the pages pushed out during the run.
  while (IdleStepVM()) {
  }
  const ScratchTransferTotals written = ScratchTransfers();
  EXPECT_GT(written.writes, 0);
  // One write for each page of the result is the most allowed. Writing the undo copy again, or a
  // result page twice in place of a single time, would push the count towards or past this limit;
  // the byte total guards against larger transfers hidden in few writes.
  EXPECT_LE(written.writes, pages);
  EXPECT_LE(written.bytesWritten, pages * VMPageSize());
}

}  // namespace
