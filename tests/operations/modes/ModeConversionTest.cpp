// Image-mode conversion: the grey-to-bitmap methods, threshold tiles, the
// indexed palettes, the 'conv' settings block, the Mode menu's items and the
// mode-change commands with undo and redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "operations/modes/BitmapConversion.h"
#include "operations/modes/HalftoneTile.h"
#include "operations/modes/IndexedPalettes.h"
#include "operations/modes/ModeChangeCommand.h"
#include "operations/modes/ModeConversionPrefs.h"
#include "operations/modes/ModeMenu.h"
#include "operations/modes/ModePosting.h"
#include "imagedata/BitmapToGray.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/ConversionSuite.h"
#include "platform/kernel/Module.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/imagedata/PlainGreyConversion.h"
#include "toolbox/ResourceManager.h"
#include "tests/operations/SettingsBytes.h"

namespace {

// Checks the conversions at two levels. The first tests call the plane and palette functions
// directly on small planes whose results can be worked out by hand; the later ones run whole
// commands on documents through RoundTrip. A command is made with new, given its view and options
// by an Init call, performed, and released with Free. RoundTrip leaves the document in the
// converted state, so a test that wants the old picture back must call Undo again. Colour tables
// hold 256 reds, then 256 greens, then 256 blues.
class ModeConversionTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    UsePlainGreyConversion();
  }
  static PlaneRef Plane(int32_t rows, int32_t columns, int16_t depth, uint8_t value) {
    PlaneRef plane;
    // EXPECT is used because gtest's ASSERT macros return without a value and can't stand in a
    // function that returns one.
    EXPECT_FALSE(CatchAnyFailure([&] {
                   plane = NewTiledPlane({0, 0, rows, columns}, depth);
                   plane->FillAll(value);
                 }).raised);
    return plane;
  }
  // The set (255) and clear (0) pixels of a bitmap plane, counted.
  static std::map<int, int> Levels(const TTiledPlane& plane) {
    // Only levels that occur get an entry, so comparing the whole map also proves that no other
    // level is present. Reading a missing level with [] gives 0.
    std::map<int, int> levels;
    const LongRect& r = plane.Bounds();
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) ++levels[plane.GetPixel(y, x)];
    return levels;
  }
  TImageDocument* Colour(int32_t height, int32_t width, uint8_t r, uint8_t g, uint8_t b) {
    TImageDocument* document = Document(height, width, false);
    const uint8_t values[3] = {r, g, b};
    for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(values[c]);
    return document;
  }
  // The system palette from the program's resources.
  static void LoadSystemPalette(ColorTable768& table) {
    // The resource layer must be set up before the palette is loaded and shut down before its
    // libraries are freed.
    HMODULE kq1 = LoadLibrary("KQ1.DLL"), kq2 = LoadLibrary("KQ2.DLL");
    ASSERT_NE(kq2, nullptr);
    InitResourceLayer(kq1, kq2, GetModuleHandle(nullptr));
    // The outcome is kept and asserted only at the end, because an ASSERT here would return at
    // once and leave the layer and both libraries open.
    const bool failed = CatchAnyFailure([&] { LoadPLUTResource(table); }).raised;
    ShutDownResourceLayer();
    FreeLibrary(kq1);
    FreeLibrary(kq2);
    ASSERT_FALSE(failed);
  }
  TImageDocument* Noise(int32_t height, int32_t width) {
    TImageDocument* document = Document(height, width, false);
    // Seeds 5, 6 and 7 give each channel its own noise, the same on every run.
    for (int16_t c = 0; c < 3; ++c) FillNoise(*document->GetChannelRef(c), uint32_t(c + 5));
    return document;
  }
  // Performs, undoes and redoes: undo gives the document back exactly
  // (planes, mode, depth, bounds and colour table), redo the result.
  void RoundTrip(TImageDocument* document, TImageCommand* command) {
    // The tuple holds its members by value, so a state taken earlier doesn't change when the
    // command alters the document.
    const auto state = [&] {
      return std::tuple(Digest(document), int(document->Mode()), document->Depth(), document->ColorTable(),
                        document->GetStoredChannelCount());
    };
    const auto before = state();
    // A failed ASSERT leaves only this helper, not the test that called it. The command stays the
    // caller's to free.
    ASSERT_EQ(Perform(command), 1);
    const auto done = state();
    Undo(command);
    EXPECT_TRUE(state() == before) << "undo";
    Redo(command);
    EXPECT_TRUE(state() == done) << "redo";
  }
};

TEST_F(ModeConversionTest, GreyToBitmapThresholdAndPattern) {
  struct Case {
    int16_t method;
    uint8_t level;
    int black;  // of 64 pixels
  };
  // Threshold: below 128 is black. Pattern: level 0 black everywhere, 255
  // white everywhere (the smallest matrix entry is 3), 127/128 about half.
  for (const Case& c : {Case{1, 0, 64}, Case{1, 127, 64}, Case{1, 128, 0}, Case{1, 255, 0}, Case{2, 0, 64},
                        Case{2, 255, 0}, Case{2, 127, 32}, Case{2, 128, 32}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " level " << int(c.level));
    const PlaneRef grey = Plane(8, 8, 8, c.level);
    const PlaneRef bits = Plane(8, 8, 1, 0);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   ConvertGrayChannelToBitmapDefault(grey, bits, grey->Bounds(), bits->Bounds(), c.method);
                 }).raised);
    // A set pixel is black in a bitmap plane, so the count at 255 is the black count. When no
    // pixel is set the lookup gives 0, which the white cases expect.
    EXPECT_EQ(Levels(*bits)[255], c.black);
  }
}

TEST_F(ModeConversionTest, GreyToBitmapAtTwiceTheResolutionByDiffusionKeepsTheTone) {
  // Both sides double, so each grey pixel answers for a 2 x 2 block and the bitmap has 100 x 80 =
  // 8000 pixels.
  const PlaneRef grey = Plane(50, 40, 8, 64);
  const PlaneRef bits = Plane(100, 80, 1, 0);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ConvertGrayChannelToBitmapDefault(grey, bits, grey->Bounds(), bits->Bounds(), kDiffusionMethod);
               }).raised);
  // A quarter of white at level 64.
  const double white = Levels(*bits)[0] / 8000.0;
  // 64 / 255 is about 0.251, or some 2008 clear pixels. The tolerance of 0.02 allows 160 pixels
  // either way, as diffusion keeps the tone on average and not to the exact pixel.
  EXPECT_NEAR(white, 64 / 255.0, 0.02);
}

TEST_F(ModeConversionTest, BitmapBlocksBecomeGrey) {
  // Two black and two white bits in every 2 x 2 block: (2 + 510) / 4 = 128.
  const PlaneRef bits = Plane(4, 4, 1, 0);
  for (int32_t y = 0; y < 4; ++y) bits->FillRect({y, 0, y + 1, 4}, y % 2 == 0 ? 255 : 0);
  // The start value 7 is neither the expected grey nor a bitmap level, so a pixel the conversion
  // missed would show up in the map.
  const PlaneRef grey = Plane(2, 2, 8, 7);
  ASSERT_FALSE(CatchAnyFailure([&] { ConvertBitmapChannelToGray(bits, grey, 2, 0); }).raised);
  EXPECT_EQ((Levels(*grey)), (std::map<int, int>{{128, 4}}));
}

TEST_F(ModeConversionTest, DiamondTileAt300Dpi) {
  THalftoneScreen screen;  // 53 lines per inch, 45 degrees, diamond
  PlaneRef tile;
  // The resolution is 16.16 fixed point, so 300 << 16 stands for 300.0.
  ASSERT_FALSE(CatchAnyFailure([&] { tile = BuildHalftoneTile(screen, 300 << 16); }).raised);
  ASSERT_TRUE(tile);
  ASSERT_EQ(tile->Bounds(), (LongRect{0, 0, 16, 16}));
  // 256 levels, each used once: level m has threshold (510 m + 255) / 512 + 1.
  std::vector<int> thresholds, expected;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) thresholds.push_back(tile->GetPixel(y, x));
  // Level 0 gives 255 / 512 + 1 = 1 and level 255 gives 130305 / 512 + 1 = 255. There are 256
  // levels for 255 values, so one value occurs twice: levels 127 and 128 both give 128.
  for (int m = 0; m < 256; ++m) expected.push_back((m * 510 + 255) / 512 + 1);
  // Sorting drops the positions, so the test fixes which thresholds the tile holds but not where
  // each one lies.
  std::sort(thresholds.begin(), thresholds.end());
  EXPECT_EQ(thresholds, expected);
  EXPECT_EQ(thresholds.front(), 1);
  EXPECT_EQ(thresholds.back(), 255);
}

TEST_F(ModeConversionTest, ScreenOfNoFrequencyIsRefused) {
  THalftoneScreen screen;
  screen.frequency = 0;
  const CaughtFailure caught = CatchAnyFailure([&] { BuildHalftoneTile(screen, 300 << 16); });
  EXPECT_TRUE(caught.raised);
  // The code is above 32767 and would be negative in a signed 16-bit type, so the comparison is
  // made on the unsigned value.
  EXPECT_EQ(uint16_t(caught.error), 40486);
}

TEST_F(ModeConversionTest, UniformPalettes) {
  ColorTable768 table;
  // With 27 = 3 x 3 x 3 entries, the entry for steps (r, g, b) is 9 r + 3 g + b, and step 0 is the
  // brightest. Entry 1 therefore changes only blue and entry 9 only red.
  BuildUniformPalette(table, 27);
  // n = 3: levels 255, 127, 0; entry 0 white, entry 26 black, the rest black.
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[1 + 512], 127);  // (255, 255, 127)
  EXPECT_EQ(table[2 + 512], 0);
  EXPECT_EQ(table[9], 127);  // red of (1, 0, 0)
  // Entry 26 is the cube's own black, 9 * 2 + 3 * 2 + 2, while 27 and 255 lie past the cube and
  // must be filled with black.
  for (size_t j : {size_t(26), size_t(27), size_t(255)})
    EXPECT_EQ(table[j] + table[256 + j] + table[512 + j], 0) << j;
  // Seven entries are too few for a cube of side 2, which needs 8, so the side is 1 and only white
  // remains. The first 765 is 3 * 255, the sum of white; the second is 768 - 3, the bytes left at
  // zero.
  BuildUniformPalette(table, 7);
  EXPECT_EQ(table[0] + table[256] + table[512], 765);
  EXPECT_EQ(std::count(table.begin(), table.end(), 0), 765);
}

TEST_F(ModeConversionTest, ExactPaletteOfARedPicture) {
  TImageDocument* document = Colour(20, 30, 255, 0, 0);
  uint16_t count = 0;
  ColorTable768 table;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // The order matters: ExactColorTable takes no document and builds its table from
                 // the colours counted last.
                 count = CountDocumentColors(*document);
                 ExactColorTable(table);
               }).raised);
  // The picture has a single colour, but white and black are always put in the list, at its start
  // and end, which makes three.
  EXPECT_EQ(count, 3);
  const auto entry = [&](size_t i) { return std::tuple(table[i], table[256 + i], table[512 + i]); };
  EXPECT_EQ(entry(0), std::tuple(255, 255, 255));
  EXPECT_EQ(entry(1), std::tuple(255, 0, 0));
  EXPECT_EQ(entry(2), std::tuple(0, 0, 0));
  EXPECT_EQ(entry(100), std::tuple(0, 0, 0));
  // Noise has far more than 256 colours.
  TImageDocument* noise = Noise(40, 40);
  ASSERT_FALSE(CatchAnyFailure([&] { count = CountDocumentColors(*noise); }).raised);
  EXPECT_EQ(count, kTooManyColors);
}

// The exact palette asked for by the command itself (no dialog counted the
// image first): an image of more than 256 colours is refused and keeps its
// mode; a few colours take the image's own list, whatever was counted last.
TEST_F(ModeConversionTest, ExactConversionCountsTheImageItConverts) {
  TImageDocument* red = Colour(20, 30, 255, 0, 0);
  ASSERT_FALSE(CatchAnyFailure([&] { CountDocumentColors(*red); }).raised);
  ColorTable768 leftOver;
  // This table holds white, red and black. It is handed to both commands below as a wrong palette,
  // which an exact conversion must not use.
  ExactColorTable(leftOver);

  TImageDocument* noise = Noise(40, 40);
  const uint64_t before = Digest(noise);
  auto* refused = new TIndexedModeCommand;
  const CaughtFailure caught =
      CatchAnyFailure([&] { refused->InitIndexed(ViewOf(noise), true, kNoDither, leftOver); });
  refused->Free();
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kTooManyColorsForExactError);
  EXPECT_EQ(noise->Mode(), kModeRGB);
  // The refusal comes from InitIndexed, before anything is performed, so the planes must still
  // have the digest taken at the start.
  EXPECT_EQ(Digest(noise), before);

  // Counting red again makes it the last picture counted, so the blue conversion passes only if
  // the command counts its own image.
  ASSERT_FALSE(CatchAnyFailure([&] { CountDocumentColors(*red); }).raised);
  TImageDocument* blue = Colour(10, 10, 0, 0, 255);
  auto* exact = new TIndexedModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { exact->InitIndexed(ViewOf(blue), true, kNoDither, leftOver); }).raised);
  ASSERT_EQ(Perform(exact), 1);
  const ColorTable768& table = blue->ColorTable();
  // The colour is looked up through the pixel's index, so the test doesn't depend on where blue
  // stands in the table. The leftover table has no blue at all.
  const uint8_t index = blue->GetChannelRef(0)->GetPixel(3, 3);
  EXPECT_EQ(std::tuple(table[index], table[256 + index], table[512 + index]), std::tuple(0, 0, 255));
  exact->Free();
}

TEST_F(ModeConversionTest, SystemPaletteHoldsTheCubeTheScreenDitherNames) {
  ColorTable768 table;
  // A fatal failure inside the helper returns only from the helper. The wrapper stops this test
  // too, before it reads an unfilled table.
  ASSERT_NO_FATAL_FAILURE(LoadSystemPalette(table));
  // Cube index 10 + 36 r + 6 g + b is the colour (51 r, 51 g, 51 b).
  for (int k : {10, 11, 100, 225}) {
    // For k = 100, t is 90, which splits into r = 2, g = 3, b = 0 and so the colour (102, 153, 0).
    // The ends 10 and 225 are black and white.
    const int t = k - 10;
    const size_t e = CubeIndexToTableEntry(k);
    EXPECT_EQ(std::tuple(table[e], table[256 + e], table[512 + e]),
              std::tuple(uint8_t(51 * (t / 36)), uint8_t(51 * (t / 6 % 6)), uint8_t(51 * (t % 6))))
        << k;
  }
}

TEST_F(ModeConversionTest, SettingsBlockRoundTripAndDamagedRatio) {
  TModeConversionPrefs& unit = ModeConversionPrefs();
  ModeConversionSettings& s = unit.Settings();
  // The settings belong to a shared unit and s refers straight to them, so a copy is kept and put
  // back at the end for the tests that follow.
  const ModeConversionSettings kept = s;
  s.bitmapResolution = 600 << 16;
  s.bitmapResolutionUnit = 2;
  s.bitmapMethod = 4;
  s.bitmapScreen.frequency = 85 << 16;
  s.graySizeRatio = 3;
  s.indexedPalette = 5;
  s.indexedDither = 2;
  s.previousPaletteValid = true;
  s.previousPalette.fill(9);
  std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& w) { unit.WriteBlock(w); });
  // The sum is 801 bytes in the order written. The 18 is the screen, so the grey ratio starts at 4
  // + 2 + 2 + 18 = 26, the offset overwritten below.
  ASSERT_EQ(bytes.size(), size_t(4 + 2 + 2 + 18 + 2 + 2 + 2 + 1 + 768));
  const ModeConversionSettings written = s;
  EXPECT_FALSE(ReadFromBytes(bytes, [&](TStreamReader& r) { unit.ReadBlock(&r); }).raised);
  EXPECT_EQ(s.bitmapResolution, written.bitmapResolution);
  EXPECT_EQ(s.bitmapScreen, written.bitmapScreen);
  EXPECT_EQ(s.previousPalette, written.previousPalette);
  EXPECT_EQ(s.graySizeRatio, 3);
  // A ratio of 0 would divide by zero: it reads as 1.
  bytes[26] = 0;
  bytes[27] = 0;
  EXPECT_FALSE(ReadFromBytes(bytes, [&](TStreamReader& r) { unit.ReadBlock(&r); }).raised);
  EXPECT_EQ(s.graySizeRatio, 1);
  // A block cut short leaves the defaults.
  bytes.resize(30);
  EXPECT_FALSE(ReadFromBytes(bytes, [&](TStreamReader& r) { unit.ReadBlock(&r); }).raised);
  EXPECT_FALSE(s.previousPaletteValid);
  EXPECT_EQ(s.bitmapMethod, 3);
  s = kept;
}

TEST_F(ModeConversionTest, ModeMenuItems) {
  // The item is returned by value, and a command that isn't in the list gives a default item, so
  // callers need no check for a missing one.
  const auto find = [](const std::vector<ModeMenuItem>& items, int32_t command) {
    for (const ModeMenuItem& item : items)
      if (item.command == command) return item;
    return ModeMenuItem{};
  };
  ModeMenuContext rgb;
  // The mask has one bit for each channel: 0x7 targets all three, and 0x2 below targets only the
  // second.
  rgb.targetMask = 0x7;
  auto items = ModeMenuItems(rgb);
  EXPECT_FALSE(find(items, kBitmapModeItem).enabled);
  EXPECT_TRUE(find(items, kGrayscaleModeItem).enabled);
  EXPECT_TRUE(find(items, kIndexedModeItem).enabled);
  EXPECT_EQ(find(items, kIndexedModeItem).textItem, 12);
  EXPECT_TRUE(find(items, kRGBModeItem).checked);
  for (int32_t none : {kDuotoneModeItem, kCMYKModeItem, kLabModeItem, kMultichannelModeItem})
    EXPECT_FALSE(find(items, none).enabled) << none;
  // One channel of an RGB picture targeted: Bitmap... asks for the channel.
  rgb.targetMask = 0x2;
  items = ModeMenuItems(rgb);
  EXPECT_TRUE(find(items, kBitmapModeItem).enabled);
  EXPECT_EQ(find(items, kBitmapModeItem).textItem, 6);
  ModeMenuContext bitmap{kModeBitmap, 1, 1, 0x1, false};
  items = ModeMenuItems(bitmap);
  EXPECT_TRUE(find(items, kBitmapModeItem).checked);
  EXPECT_EQ(find(items, kGrayscaleModeItem).textItem, 8);
  EXPECT_FALSE(find(items, kIndexedModeItem).enabled);
  EXPECT_FALSE(find(items, kRGBModeItem).enabled);
  // 16 bits: only the RGB item with its submenu.
  ModeMenuContext deep{kModeRGB, 16, 3, 0x7, false};
  items = ModeMenuItems(deep);
  EXPECT_EQ(find(items, kRGBModeItem).submenu, kRGB16BitSubmenu);
  EXPECT_TRUE(find(items, kRGB16BitItem).checked);
  EXPECT_TRUE(find(items, kRGB8BitItem).enabled);
  EXPECT_FALSE(find(items, kBitmapModeItem).enabled);
}

TEST_F(ModeConversionTest, ConversionsUndoAndRedoExactly) {
  TImageDocument* document = Noise(30, 40);
  auto* grey = new TGrayscaleModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { grey->InitGray(ViewOf(document), false, true); }).raised);
  RoundTrip(document, grey);
  EXPECT_EQ(document->Mode(), kModeGrayscale);
  EXPECT_EQ(document->GetStoredChannelCount(), 1);

  auto* bitmap = new TBitmapModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Twice the resolution at the same printed size doubles both sides, so 30 x 40
                 // becomes 60 x 80. The ratio of 2 in the way back to grey halves them again.
                 bitmap->InitBitmap(ViewOf(document), 2 * document->Resolution(), 1, kScreenMethod, THalftoneScreen{});
               }).raised);
  RoundTrip(document, bitmap);
  EXPECT_EQ(document->Mode(), kModeBitmap);
  EXPECT_EQ(document->Depth(), 1);
  EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, 60, 80}));

  auto* back = new TBitmapToGrayCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { back->InitRatio(ViewOf(document), 2); }).raised);
  RoundTrip(document, back);
  EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, 30, 40}));
  EXPECT_EQ(document->Depth(), 8);
  // The commands build on one another's results in the same document, so they are freed together
  // at the end, newest first. The casts give the list a single pointer type.
  for (TImageCommand* c : {static_cast<TImageCommand*>(back), static_cast<TImageCommand*>(bitmap),
                           static_cast<TImageCommand*>(grey)})
    c->Free();
}

TEST_F(ModeConversionTest, IndexedConversionKeepsItsTable) {
  TImageDocument* document = Colour(16, 16, 255, 0, 0);
  ColorTable768 table;
  BuildUniformPalette(table, 27);
  for (int16_t dither : {kNoDither, kPatternDither, kDiffusionDither}) {
    SCOPED_TRACE(dither);
    auto* command = new TIndexedModeCommand;
    ASSERT_FALSE(CatchAnyFailure([&] { command->InitIndexed(ViewOf(document), false, dither, table); }).raised);
    RoundTrip(document, command);
    EXPECT_EQ(document->Mode(), kModeIndexed);
    EXPECT_EQ(document->ColorTable(), table);
    // Pure red is entry 8 of the 27-colour cube: r 0, g 2, b 2.
    if (dither != kPatternDither) {
      // Red is in the table itself, so diffusion has no error to pass on and gives the same index
      // as no dithering.
      EXPECT_EQ(document->GetChannelRef(0)->GetPixel(5, 5), 8);
    }
    // RoundTrip ends with the conversion redone. This undo returns the document to RGB, which the
    // next dither method must start from.
    Undo(command);
    command->Free();
  }
}

// Pattern dithering goes through the screen's colour cube and lands on the
// system palette: colours of the cube keep their colour in every pixel.
TEST_F(ModeConversionTest, PatternDitheringGivesEachPixelTheSystemPaletteEntryOfItsColour) {
  ColorTable768 table;
  ASSERT_NO_FATAL_FAILURE(LoadSystemPalette(table));
  // Bands of cube colours, none of them grey, whose channels all differ.
  const uint8_t bands[4][3] = {{255, 0, 0}, {0, 51, 204}, {153, 255, 102}, {204, 102, 51}};
  TImageDocument* document = Document(16, 12, false);
  for (int16_t c = 0; c < 3; ++c)
    for (int32_t band = 0; band < 4; ++band)
      document->GetChannelRef(c)->FillRect({band * 4, 0, band * 4 + 4, 12}, bands[band][c]);
  auto* command = new TIndexedModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->InitIndexed(ViewOf(document), false, kPatternDither, table); }).raised);
  RoundTrip(document, command);
  ASSERT_EQ(document->Mode(), kModeIndexed);
  const ColorTable768& result = document->ColorTable();
  // All 192 pixels are counted, but only the first three wrong ones are reported one by one, to
  // keep a broken conversion's output readable.
  int wrong = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // The pixel is only an index, so the comparison goes through the document's table. Two
      // entries of the same colour would both be accepted.
      const size_t e = document->GetChannelRef(0)->GetPixel(y, x);
      const uint8_t* want = bands[y / 4];
      if (result[e] != want[0] || result[256 + e] != want[1] || result[512 + e] != want[2]) {
        if (++wrong <= 3)
          ADD_FAILURE() << "(" << y << ", " << x << ") is entry " << e << ": " << int(result[e]) << " "
                        << int(result[256 + e]) << " " << int(result[512 + e]);
      }
    }
  EXPECT_EQ(wrong, 0);
  Undo(command);
  command->Free();
}

TEST_F(ModeConversionTest, SixteenBitsBecomeEightByTheHighByteAndUndoGivesThemBack) {
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 document->SetImageAttributes({6, 5}, kModeRGB, 16, 3, -108);
                 document->AllocateChannels(true, false);
               }).raised);
  // The two bytes of every sample differ, so the wrong one shows.
  std::vector<uint8_t> rows(size_t(6 * 5 * 2));
  std::map<int, std::vector<uint8_t>> high;
  for (int16_t c = 0; c < 3; ++c) {
    // Even bytes are at most 80 + 58 = 138 and odd ones at least 250 - 59 = 191, so the two halves
    // of a sample can never be equal.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i % 2 == 0 ? 40 * c + i : 250 - i);
    // The last argument is the length of a row in bytes, 5 samples of 2 bytes.
    CopyPlaneRowsIn(*document->GetChannelRef(c), {0, 0, 6, 5}, rows.data(), 10);
    // The expected bytes are read before the command runs, since afterwards the document has 8-bit
    // planes.
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 5; ++x) high[c].push_back(document->GetChannelRef(c)->GetPixel(y, x));
  }
  auto* command = new TSameModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->InitSame(ViewOf(document)); }).raised);
  RoundTrip(document, command);
  EXPECT_EQ(document->Depth(), 8);
  EXPECT_EQ(document->Mode(), kModeRGB);
  for (int16_t c = 0; c < 3; ++c) {
    std::vector<uint8_t> eight;
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 5; ++x) eight.push_back(document->GetChannelRef(c)->GetPixel(y, x));
    EXPECT_EQ(eight, high[c]) << "channel " << c;
  }
  Undo(command);
  EXPECT_EQ(document->Depth(), 16);
  command->Free();
  document->Free();
}

TEST_F(ModeConversionTest, OneLayerKeepsItsLayerOnTheWayToGreyscale) {
  TImageDocument* document = Layers({-1});
  bool some = false;
  ASSERT_FALSE(LayersNeedFlattening(*document, some));
  auto* command = new TGrayscaleModeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->InitGray(ViewOf(document), false, false); }).raised);
  ASSERT_FALSE(command->IsFlat());
  // The plane is noted before the conversion and compared by pointer afterwards, so a copy with
  // equal contents would fail. The layer must keep the very same transparency plane.
  const PlaneRef transparency = document->GetLayeredImage()->GetSheet(0)->GetTransparencyRef(kLivePlanes);
  RoundTrip(document, command);
  const TLayeredImage& image = *document->GetLayeredImage();
  // This has to hold before sheet 0 is read below.
  ASSERT_FALSE(image.HasNoLayers());
  EXPECT_EQ(image.CountLayers(), 1);
  EXPECT_EQ(image.GetSheet(0)->GetTransparencyRef(kLivePlanes).Get(), transparency.Get());
  EXPECT_EQ(document->Mode(), kModeGrayscale);
  command->Free();
  // Two normal layers flatten.
  EXPECT_TRUE(LayersNeedFlattening(*Layers({-1, -1}), some));
  EXPECT_TRUE(some);
}

}  // namespace
