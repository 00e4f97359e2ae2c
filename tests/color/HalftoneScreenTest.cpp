// Halftone screens: the default and automatic screens, the stored form of a
// screen, of the single-screen settings and of the four-screen set, the
// reading rules of older and damaged records, and the 'scrn' block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "color/HalftonePrefs.h"
#include "color/HalftoneScreen.h"
#include "color/PostScriptStream.h"
#include "pixels/PrintSuite.h"
#include "tests/color/StreamBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A Fixed keeps its whole part in the upper 16 bits, so dividing by 65536 gives lines or degrees.
// A double holds any 32-bit integer exactly, which lets the next test compare whole frequencies
// with EXPECT_EQ instead of a tolerance.
double Value(Fixed f) { return double(f) / 65536.0; }

TEST(HalftoneScreenTest, DefaultScreensFollowTheResolution) {
  const struct {
    int32_t dpi;
    double lines;
  } cases[] = {{72, 25}, {300, 53}, {600, 106}, {2400, 120}};
  for (const auto& c : cases) {
    const THalftoneScreen screen = THalftoneScreen::Default(c.dpi << 16);
    EXPECT_EQ(Value(screen.frequency), c.lines) << c.dpi;
    EXPECT_EQ(screen.angle, 45 << 16);
    EXPECT_EQ(screen.shape, kDiamondSpot);
    EXPECT_EQ(screen.unit, kLinesPerInch);
  }
}

TEST(HalftoneScreenTest, AutomaticScreens) {
  // Cyan, magenta, yellow, black: frequencies and angles.
  auto expect = [](const AutoScreens& s, std::array<double, 4> lines, std::array<double, 4> angles) {
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(Value(s.frequency[i]), lines[i], 1e-4) << "ink " << i;
      EXPECT_NEAR(Value(s.angle[i]), angles[i], 1e-4) << "ink " << i;
    }
  };
  // At 300 dpi and 50 lines the ratio is 6. Black sits on a 45 degree cell: 300 / sqrt(32) =
  // 53.03, kept as 53. Cyan and magenta take 300 / sqrt(40) = 47.43, kept as 47.4, and yellow 300
  // / 6 = 50. The 108.4 and 161.6 degrees are 90 + 18.4 and 180 - 18.4, with 18.4 the arc tangent
  // of 1/3.
  expect(ComputeAutoScreens(300 << 16, 50 << 16, false, false, false), {47.4, 47.4, 50, 53}, {108.4, 161.6, 90, 45});
  // The fourth argument rotates the result by one ink: the screen that was black's moves to the
  // first slot and the other three each move one place down, frequency and angle together.
  expect(ComputeAutoScreens(300 << 16, 50 << 16, false, true, false), {53, 47.4, 47.4, 50}, {45, 108.4, 161.6, 90});
  // With the third argument set, the requested 133 lines are kept for all four inks instead of
  // being fitted to whole cells, and the first two angles become 105 and 165.
  expect(ComputeAutoScreens(2400 << 16, 133 << 16, true, false, false), {133, 133, 133, 133}, {105, 165, 90, 45});
  // A ratio of 29 takes its own row (black cell 22), 28 the last (24).
  EXPECT_NEAR(Value(ComputeAutoScreens(1000 << 16, 29 << 16, false, false, false).frequency[3]), 32.1, 1e-4);
  // The expected values come from the cell size: 1000 / (22 x sqrt(2)) = 32.14 is kept as 32.1
  // above, and 1000 / (24 x sqrt(2)) = 29.46 as 29.5 here.
  EXPECT_NEAR(Value(ComputeAutoScreens(1000 << 16, 28 << 16, false, false, false).frequency[3]), 29.5, 1e-4);
  // Lines per centimetre round to whole lines per metre.
  const double black = Value(ComputeAutoScreens(300 << 16, 50 << 16, false, false, true).frequency[3]);
  // 300 / sqrt(32) = 53.033 lines per inch is 2087.91 lines per metre, which rounds to 2088; times
  // 0.0254 that is 53.0352. The result is still in lines per inch, but differs from the 53.0 of
  // the inch rounding.
  EXPECT_NEAR(black, std::round(300 / std::sqrt(32.0) * 39.37007874015747) * 0.0254, 1e-4);
  // The sets new documents start from: the automatic screens for 300 dpi
  // and 50 lines per inch.
  const TScreenSet process(false);
  const AutoScreens automatic = ComputeAutoScreens(300 << 16, 50 << 16, false, false, false);
  for (size_t i = 0; i < 4; ++i) {
    // Equality is exact here because both sides are Fixed values from the same computation; any
    // separate rounding in the constructor would show.
    EXPECT_EQ(process.screens[i].frequency, automatic.frequency[i]);
    EXPECT_EQ(process.screens[i].angle, automatic.angle[i]);
    EXPECT_EQ(process.screens[i].shape, kDiamondSpot);
  }
  EXPECT_TRUE(process.flags.usePrinterDefault);
  EXPECT_FALSE(process.flags.accurate);
}

TEST(HalftoneScreenTest, StoredForms) {
  // The default single screen: 53 lines per inch, unit 1, 45 degrees,
  // diamond (6), reserved, accurate off, printer default on.
  const THalftoneScreenSpec spec;
  const Bytes bytes = WrittenBytes([&](TStreamWriter& w) { spec.Write(w); });
  EXPECT_EQ(bytes, (Bytes{0, 53, 0, 0, 0, 1, 0, 45, 0, 0, 0, 6, 0, 0, 0, 0, 0, 1}));
  // The 18 bytes are frequency 4, unit 2, angle 4, shape code 2, reserved 4 and two flag bytes.
  // The offsets 10, 16 and 17 used below follow from this layout.
  EXPECT_EQ(spec.GetStoredSize(), 18);

  // A set with a custom spot function: its code is minus the text's length
  // and the text follows the four records.
  TScreenSet set(false);
  // The braces give the printer default first and accurate second, while the record stores them
  // the other way round, accurate at byte 16 and printer default at byte 17.
  set.flags = {false, true};
  set.screens[1].shape = kCustomSpot;
  set.screens[1].customText = {'{', 'p', 'o', 'p', '}'};
  set.screens[2].shape = kCrossSpot;
  set.screens[3].unit = kLinesPerCentimetre;
  // A negative angle checks that the sign survives the four stored bytes on the way to the
  // comparison with the set read back.
  set.screens[3].angle = -(30 << 16);
  const Bytes stored = WrittenBytes([&](TStreamWriter& w) { set.Write(w); }, kLittleEndian);
  ASSERT_EQ(stored.size(), 4u * 18 + 5);
  EXPECT_EQ(set.GetStoredSize(), int32_t(stored.size()));
  // The second record starts at 18 and its code lies 10 bytes in. A text of 5 bytes gives -5, or
  // 0xFFFB, so the low byte 0xFB comes first in this byte order.
  EXPECT_EQ(stored[18 + 10], 0xFB) << "little-endian code -5";
  EXPECT_EQ(stored[18 + 11], 0xFF);
  EXPECT_EQ(stored[36 + 10], 4) << "cross";
  EXPECT_EQ(stored[16], 1) << "accurate";
  EXPECT_EQ(stored[17], 0) << "printer default";
  EXPECT_EQ(Bytes(stored.end() - 5, stored.end()), set.screens[1].customText);
  TScreenSet back(true);
  ASSERT_FALSE(ReadBytesWith(stored, [&](TStreamReader& r) { back.Read(r); }, kLittleEndian).raised);
  // For this to hold, Read must turn the negative code back into the custom shape and take exactly
  // five bytes of text after the fourth record, not straight after the record that announces them.
  EXPECT_EQ(back, set);
  EXPECT_TRUE(back.screens[1].SameShape(set.screens[1]));
  EXPECT_FALSE(back.screens[0].SameShape(set.screens[1]));
}

// One record in big-endian order.
Bytes Record(int16_t code, int32_t angle = 45 << 16, int16_t unit = 1, bool withFlags = true,
             int32_t frequency = 60 << 16) {
  Bytes out;
  // Appends the low n bytes of v, most significant first: put(45 << 16, 4) adds 0, 45, 0, 0. The
  // calls below must keep the order of the stored fields.
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(uint32_t(frequency), 4);
  put(uint16_t(unit), 2);
  put(uint32_t(angle), 4);
  put(uint16_t(code), 2);
  put(0, 4);
  // Without the flags the record is 16 bytes long, the form used before flags were stored. With
  // them both are zero, so a printer default that turns up after reading did not come from these
  // bytes.
  if (withFlags) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

TEST(HalftoneScreenTest, ReadingOlderAndDamagedRecords) {
  struct Case {
    const char* what;
    Bytes bytes;
    int16_t version;
    uint16_t error;  // 0 when the read succeeds
    int32_t shape;
    bool printerDefault;
    int16_t unit;
  } cases[] = {
      {"round", Record(0), 5, 0, kRoundSpot, false, 1},
      {"ellipse, line, square", Record(3), 5, 0, kSquareSpot, false, 1},
      {"an old diamond with the printer's screen", Record(5, 45 << 16, 1, false), 3, 0, kDiamondSpot, true, 1},
      {"a unit other than 1 or 2", Record(6, 45 << 16, 7), 5, 0, kDiamondSpot, false, 1},
      {"lines per centimetre", Record(1, 45 << 16, 2), 5, 0, kEllipseSpot, false, 2},
      {"an unknown code", Record(7), 5, 40486, 0, false, 0},
      {"an angle beyond 180 degrees", Record(6, 181 << 16), 5, 40486, 0, false, 0},
      {"an angle below -180 degrees", Record(6, -(181 << 16)), 5, 40486, 0, false, 0},
      {"a frequency of 0", Record(6, 45 << 16, 1, true, 0), 5, 40486, 0, false, 0},
      {"a negative frequency", Record(6, 45 << 16, 1, true, -(10 << 16)), 5, 40486, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THalftoneScreen screen;
    // Both flags start off, so the true expected for the old diamond has to be set by ReadRecord
    // itself, which derives it from code 5 in a version 3 record.
    ScreenFlags flags{false, false};
    const CaughtFailure caught =
        ReadBytesWith(c.bytes, [&](TStreamReader& r) { screen.ReadRecord(r, flags, c.version); });
    // The cases show two treatments of bad fields: an unknown unit such as 7 is replaced by 1 and
    // reading goes on, while a bad code, angle or frequency raises an error.
    ASSERT_EQ(caught.raised, c.error != 0);
    if (caught.raised) {
      // The number 40486 is above 32767, so in a signed 16-bit type it appears as -25050. The cast
      // compares the same 16 bits in both forms.
      EXPECT_EQ(uint16_t(caught.error), c.error);
      // After a failed read the remaining fields are not compared; the zeros in those table rows
      // are fillers.
      continue;
    }
    EXPECT_EQ(screen.shape, c.shape);
    EXPECT_EQ(flags.usePrinterDefault, c.printerDefault);
    EXPECT_EQ(screen.unit, c.unit);
  }
}

TEST(HalftoneScreenTest, ScreenFiles) {
  // A custom spot function survives a file: code minus its length, the text
  // after the four records.
  TScreenSet set(false);
  set.flags = {false, true};
  set.screens[2].shape = kCustomSpot;
  set.screens[2].customText = {'{', 'a', 'b', 's', '}'};
  const Bytes file = WrittenBytes([&](TStreamWriter& w) { WriteScreenFile(w, set); });
  // A screen file is the stored set behind a two-byte version: 2 + 72 + 5 = 79 bytes here.
  ASSERT_EQ(file.size(), 2u + 4 * 18 + 5);
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(file[1], 5) << "version";
  // The third record starts at 2 + 36, and its code again lies 10 bytes in. This file is
  // big-endian, so -5 reads 0xFF, 0xFB, the reverse of the order in the little-endian set above.
  EXPECT_EQ(file[2 + 36 + 10], 0xFF);
  EXPECT_EQ(file[2 + 36 + 11], 0xFB);
  TScreenSet back(true);
  ASSERT_FALSE(ReadBytesWith(file, [&](TStreamReader& r) { ReadScreenFile(r, back); }).raised);
  EXPECT_EQ(back, set);

  // Version 3: 16-byte records without flags; the old code 5 is the diamond
  // with the printer's own screen.
  Bytes old = {0, 3};
  for (int16_t code : {0, 5, 2, 4}) {
    const Bytes record = Record(code, 45 << 16, 1, false);
    old.insert(old.end(), record.begin(), record.end());
  }
  TScreenSet read(false);
  // A new set has this flag on. It is cleared first so that the true found after reading proves
  // that the second record, with code 5, switched it on.
  read.flags.usePrinterDefault = false;
  ASSERT_FALSE(ReadBytesWith(old, [&](TStreamReader& r) { ReadScreenFile(r, read); }).raised);
  EXPECT_EQ(read.screens[0].shape, kRoundSpot);
  EXPECT_EQ(read.screens[1].shape, kDiamondSpot);
  EXPECT_TRUE(read.flags.usePrinterDefault);
  EXPECT_EQ(read.screens[3].shape, kCrossSpot);

  // Versions beyond 2..5 are refused and leave the set as it was.
  for (uint8_t version : {1, 6}) {
    // Starting from a valid file and changing just the version byte makes the version the sole
    // reason for refusal. The values 1 and 6 are the nearest neighbours of the accepted range.
    Bytes other = file;
    other[1] = version;
    TScreenSet kept(true);
    const CaughtFailure caught = ReadBytesWith(other, [&](TStreamReader& r) { ReadScreenFile(r, kept); });
    ASSERT_TRUE(caught.raised) << int(version);
    EXPECT_EQ(uint16_t(caught.error), 40486);
    // A caller may keep using its set after a failed read, so the refusal must leave no partly
    // read screens behind.
    EXPECT_EQ(kept, TScreenSet(true));
  }
}

// Collects what a screen writes as PostScript, with "\n" for line ends.
class TextPostScript final : public PostScriptStream {
 public:
  std::string text;
  void PostScriptWriteInteger(int32_t value) override { text += std::to_string(value); }
  void PostScriptWriteString(std::string_view s) override { text += s; }
  void PostScriptWriteLine(std::string_view s) override {
    text += s;
    text += '\n';
  }
  void PostScriptWriteBytes(int32_t count, const uint8_t* bytes) override {
    // The bytes come with a count and need no terminating zero, so the length is passed on
    // explicitly.
    text.append(reinterpret_cast<const char*>(bytes), size_t(count));
  }
  void PostScriptWriteLineEnd() override { text += '\n'; }
};

TEST(HalftoneScreenTest, PostScriptOperands) {
  THalftoneScreen screen = THalftoneScreen::Default(300 << 16);
  TextPostScript diamond;
  screen.WritePostScript(diamond);
  // Numbers are written as raw Fixed integers and divided by the interpreter: 53 << 16 is 3473408
  // and 45 << 16 is 2949120. This avoids decimal text and its rounding.
  EXPECT_EQ(diamond.text,
            "3473408 65536 div 2949120 65536 div\n"
            "{abs exch abs 2 copy add .75 le\n{dup mul exch dup mul add 1 exch sub}\n{2 copy add 1.23 le\n"
            "{.85 mul add 1 exch sub}\n{1 sub dup mul exch 1 sub dup mul add 1 sub}\nifelse} ifelse}\nbind\n");
  screen.shape = kSquareSpot;
  screen.angle = -(15 << 16);
  TextPostScript square;
  screen.WritePostScript(square);
  // The square shape writes two procedures and lets the interpreter choose one with ifelse on the
  // value of "negative". The angle -(15 << 16) is written with its sign, as -983040.
  EXPECT_EQ(square.text,
            "3473408 65536 div -983040 65536 div\nnegative\n{{abs exch abs 2 copy lt {exch} if pop neg}}\n"
            "{{abs exch abs 2 copy gt {exch} if pop neg}}\nifelse\nbind\n");
  screen.shape = kCustomSpot;
  screen.customText = {'{', 'p', 'o', 'p', '}'};
  TextPostScript custom;
  screen.WritePostScript(custom);
  // Custom text goes out byte for byte with a line end and, unlike the built-in shapes, without a
  // bind after it.
  EXPECT_EQ(custom.text, "3473408 65536 div -983040 65536 div\n{pop}\n");
}

// A routine a plug-in might put in the slot: every frequency 1, every angle 2.
int16_t FlatScreens(Fixed, Fixed, Fixed* a, Fixed* b, Fixed* c, Fixed* d, Fixed* e, Fixed* f, Fixed* g, Fixed* h,
                    uint8_t, uint8_t, uint8_t) {
  // The first four pointers receive frequencies and the last four angles. Returning 0 without
  // using the inputs makes the replacement easy to recognise in the set built through it.
  for (Fixed* frequency : {a, b, c, d}) *frequency = 1 << 16;
  for (Fixed* angle : {e, f, g, h}) *angle = 2 << 16;
  return 0;
}

TEST(HalftoneScreenTest, AutomaticScreensGoThroughThePrintSuite) {
  // The slot has to be filled before Current is called, or there would be no routine to save and
  // put back.
  InstallScreenRoutines();
  const auto original = prnt::ComputeScreens::Current();
  ASSERT_NE(original, nullptr);
  prnt::ComputeScreens::Install(&FlatScreens);
  const TScreenSet replaced(false);
  // The slot is shared by the whole program, so the saved routine goes back before the checks; a
  // failing expectation then cannot leave FlatScreens installed for later tests.
  prnt::ComputeScreens::Install(original);
  for (const THalftoneScreen& screen : replaced.screens) {
    EXPECT_EQ(screen.frequency, 1 << 16);
    EXPECT_EQ(screen.angle, 2 << 16);
  }
  EXPECT_EQ(TScreenSet(false).screens[0].angle, ComputeAutoScreens(300 << 16, 50 << 16, false, false, false).angle[0]);
}

TEST(HalftoneScreenTest, PreferenceBlockKeepsTheScreensAndFallsBackOnDamage) {
  THalftonePrefsUnit& unit = HalftonePrefsUnit();
  // Reading with no stream loads the defaults. The unit is shared, so this also removes whatever
  // an earlier test left in it.
  unit.ReadBlock(nullptr);
  EXPECT_EQ(unit.Settings().alternate, TScreenSet(true));
  EXPECT_EQ(unit.Settings().autoResolution, 2400 << 16);
  EXPECT_EQ(unit.Settings().autoFrequency, 133 << 16);
  unit.Settings().single.screen.angle = 15 << 16;
  unit.Settings().autoFrequency = 150 << 16;
  Bytes block = WrittenBytes([&](TStreamWriter& w) { unit.WriteBlock(w); });
  // The block holds the single screen (18), two sets of four records without custom text (72 each)
  // and 12 more bytes. A custom spot function would lengthen it.
  EXPECT_EQ(block.size(), 18u + 72 + 72 + 12);
  // Going back to the defaults first means that the 15 degrees and 150 lines found below must come
  // from the block.
  unit.ReadBlock(nullptr);
  ASSERT_FALSE(ReadBytesWith(block, [&](TStreamReader& r) { unit.ReadBlock(&r); }).raised);
  EXPECT_EQ(unit.Settings().single.screen.angle, 15 << 16);
  EXPECT_EQ(unit.Settings().autoFrequency, 150 << 16);
  // The single screen leads the block, so bytes 10 and 11 are its big-endian shape code, and 0, 6
  // becomes 0, 9. ReadBlock absorbs the resulting error: nothing is raised, and the angle returns
  // to 45 although its stored bytes still say 15.
  block[11] = 9;  // an unknown shape code
  ASSERT_FALSE(ReadBytesWith(block, [&](TStreamReader& r) { unit.ReadBlock(&r); }).raised);
  EXPECT_EQ(unit.Settings().single.screen.angle, 45 << 16);
  unit.ReadBlock(nullptr);
}

}  // namespace
