// The Info palette's readout formatting and display records, the rulers'
// tick layout, the size box's efficiency and the page preview's geometry
// and print marks.
#include <gtest/gtest.h>

#include <string>

#include "framework/prefs/GeneralPreferences.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/OffscreenPort.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/OffscreenBuffer.h"
#include "imageviews/PagePreview.h"
#include "imageviews/Rulers.h"
#include "imageviews/SizeBox.h"
#include "imageviews/palettes/InfoPanel.h"

namespace {

constexpr Fixed k72 = 72 << 16;

std::string S(const CountedString& s) { return std::string(s.View()); }

// Labels with recognisable texts: entry n reads "Ln" unless named here.
void UseTestLabels() {
  auto& labels = InfoLabels();
  for (size_t n = 0; n < labels.size(); ++n) labels[n] = CountedString(std::string("L").append(std::to_string(n)));
  labels[28] = CountedString("%");
  labels[29] = CountedString("/");
  labels[30] = CountedString("d");
}

TEST(InfoReadoutsTest, CoordinatesLengthsAndAnglesAreFormattedInTheUnit) {
  UseTestLabels();
  struct Case {
    const char* what;
    CountedString text;
    const char* expected;
  };
  const Case cases[] = {
      // 406/32 pixels: (4060 x 10 + 16) >> 5 = 1269 hundredths, cut to whole pixels.
      {"pixels", FormatInfoCoordinate(406, 0, k72), "12"},
      {"pixels with fractions", FormatInfoCoordinate(406, kFractionalPixelsUnit, k72), "12.69"},
      {"negative pixels", FormatInfoCoordinate(-406, 0, k72), "-12"},
      // 36 pixels (1152/32) at 72 pixels an inch.
      {"inches", FormatInfoCoordinate(36 * 32, 1, k72), "0.500"},
      {"centimetres", FormatInfoCoordinate(36 * 32, 2, k72), "1.27"},
      {"points", FormatInfoCoordinate(36 * 32, 3, k72), "36.0"},
      {"picas", FormatInfoCoordinate(36 * 32, 4, k72), "3.00"},
      // A distance keeps its two decimals in pixels.
      {"distance", FormatInfoLength(10 * 406, 0, k72), "12.69"},
      {"zero distance", FormatInfoLength(0, 0, k72), "0.00"},
      {"angle", FormatInfoAngle(455), "45.5d"},
      {"minus 180 degrees", FormatInfoAngle(-1800), "180.0d"},
      // Ten characters or more keep their last nine.
      {"huge", FormatInfoCoordinate(2000000000, kFractionalPixelsUnit, k72), "500000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(c.text), c.expected) << c.what;
  EXPECT_EQ(S(FormatInfoCoordinate(2000000000, 1, 1 << 16)).size(), 9u) << "cut to nine characters";
}

InfoState PositionState() {
  InfoState s;
  s.showPosition = true;
  s.positionValid = true;
  s.position = {406, 812};
  s.resolution = k72;
  s.opacity = kNoOpacityLine;
  return s;
}

TEST(InfoReadoutsTest, TheRecordHoldsTheBlocksAsked) {
  UseTestLabels();
  // The position alone: two lines and a separator, 39 pixels high.
  InfoDisplayRecord r = BuildInfoDisplayRecord(PositionState());
  EXPECT_EQ(r.rowCount, 2);
  EXPECT_EQ(S(r.labels[9]), "L0");
  EXPECT_EQ(S(r.values[9]), "25");
  EXPECT_EQ(S(r.values[10]), "12") << "the shorter of a pair is padded to the same length";
  EXPECT_EQ(InfoViewNeededSize(r), (LongPoint{39, 112}));
  EXPECT_EQ(InfoViewNeededSize(BuildInfoDisplayRecord(InfoState{})).v, 0);

  // A vector of (0, 0): angle 0.0 and distance 0.00.
  InfoState v = PositionState();
  v.showAngleDistance = true;
  r = BuildInfoDisplayRecord(v);
  EXPECT_EQ(S(r.values[15]), "0.0d");
  EXPECT_EQ(S(r.values[16]), "0.00");
  EXPECT_EQ(r.rowCount, 5);

  // Scales are held to 999999 tenths.
  InfoState scale = PositionState();
  scale.showScale = true;
  scale.scale1 = 1234;
  scale.scale2 = 5000000;
  r = BuildInfoDisplayRecord(scale);
  EXPECT_EQ(S(r.values[19]), "  123.4%");
  EXPECT_EQ(S(r.values[20]), "99999.9%");
}

TEST(InfoReadoutsTest, ColourReadoutsByMode) {
  UseTestLabels();
  struct Case {
    int16_t mode;
    bool second;
    int firstLine, opacityLine;
    const char* firstValue;
  };
  const Case cases[] = {
      {kInfoRGB, true, 0, 3, "200/ 10"},
      {kInfoRGB, false, 0, 3, "200"},
      {kInfoGrey, false, 0, 1, nullptr},
      {kInfoHSB, false, 0, 3, nullptr},
      // Modes without colour lines: only the opacity line.
      {kInfoCMYK, false, -1, 0, nullptr},
      {kInfoLab, false, -1, 0, nullptr},
      {kInfoSeventhMode, false, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    InfoState s;
    s.sampleColour = s.showFirst = true;
    s.mode1 = c.mode;
    s.colour1Valid = true;
    s.colour1 = TColorValue::RGB8(200, 100, 50);
    s.colour2Valid = c.second;
    s.colour2 = TColorValue::RGB8(10, 20, 30);
    s.opacity = 255;
    const InfoDisplayRecord r = BuildInfoDisplayRecord(s);
    int lines = 0;
    for (int i = 0; i < 3; ++i) lines += r.labels[size_t(i)].IsEmpty() || i == c.opacityLine ? 0 : 1;
    EXPECT_EQ(lines, c.firstLine < 0 ? 0 : c.mode == kInfoGrey ? 1 : 3) << c.mode;
    EXPECT_EQ(S(r.labels[size_t(c.opacityLine)]), "L23") << c.mode;
    EXPECT_EQ(S(r.values[size_t(c.opacityLine)]), "100%") << c.mode;
    if (c.firstValue != nullptr) {
      EXPECT_EQ(S(r.values[0]), c.firstValue) << c.mode;
    }
  }
  // A layer without transparency shows the opacity label with no value.
  InfoState plain;
  plain.sampleColour = plain.showFirst = true;
  plain.mode1 = kInfoRGB;
  plain.opacity = -1;
  const InfoDisplayRecord r = BuildInfoDisplayRecord(plain);
  EXPECT_EQ(S(r.labels[3]), "L23");
  EXPECT_TRUE(r.values[3].IsEmpty());
  EXPECT_TRUE(r.values[0].IsEmpty()) << "no colour sampled: empty values";
}

TEST(InfoReadoutsTest, ModesAndOptionsMapToMenuItems) {
  for (int16_t mode : {-1, 8, 0, 1, 2, 7, 12}) EXPECT_EQ(InfoModeOfItem(InfoModeItem(mode)), mode);
  EXPECT_EQ(InfoModeOfItem(InfoModeItem(5)), kInfoActualColour) << "a stored mode of 5 reads as actual colour";
  EXPECT_EQ(InfoModeOfItem(9), kInfoActualColour);
  InfoState s;
  s.colour1.space = 4;
  EXPECT_EQ(ResolveInfoMode(s, kInfoActualColour), kInfoRGB) << "CMYK-like spaces show as RGB";
  s.colour1.space = kGraySpace;
  EXPECT_EQ(ResolveInfoMode(s, kInfoActualColour), kInfoGrey);
  EXPECT_EQ(ResolveInfoMode(s, kInfoHSB), kInfoHSB);
}

// ---- Rulers ----

TEST(RulerTicksTest, TicksFallOnWholeUnitsAtLeastFivePixelsApart) {
  struct Case {
    int16_t unit, zoom;
    double pitch;
    int32_t multiplier;
    std::array<int32_t, 6> divisors;
  };
  const Case cases[] = {
      // 1/8 inch ticks, labels every inch, 5 at 1/2 and 3 at 1/4 inch.
      {1, 1, 9, 1, {8, 0, 0, 4, 2, 1}},
      // Pixels: ticks every 5, labels 50, 100 ...; the single middle level draws 5 long.
      {0, 1, 5, 50, {10, 0, 0, 2, 0, 1}},
      // 16:1 out: 2-inch ticks, labels 10, 20 ...
      {1, -16, 9, 10, {5, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    const RulerTickLayout layout = ComputeRulerTicks(c.unit, c.zoom, k72, 72.0);
    EXPECT_DOUBLE_EQ(layout.tickPitch, c.pitch) << c.unit << " " << c.zoom;
    EXPECT_EQ(layout.labelMultiplier, c.multiplier) << c.unit << " " << c.zoom;
    EXPECT_EQ(layout.divisors, c.divisors) << c.unit << " " << c.zoom;
  }
  const RulerTickLayout inches = ComputeRulerTicks(1, 1, k72, 72.0);
  EXPECT_EQ(RulerTickLength(inches, 8), 14);
  EXPECT_EQ(RulerTickLength(inches, -16), 14) << "left of the origin too";
  EXPECT_EQ(RulerTickLength(inches, 4), 5);
  EXPECT_EQ(RulerTickLength(inches, 2), 3);
  EXPECT_EQ(RulerTickLength(inches, 1), 2);
  // Every unit and zoom gives a pitch of at least 5 pixels and a label step.
  for (int16_t unit = 0; unit <= 4; ++unit)
    for (int16_t zoom : {-16, -3, 1, 2, 16}) {
      const RulerTickLayout l = ComputeRulerTicks(unit, zoom, k72, 72.27);
      EXPECT_GE(l.tickPitch, 5.0) << unit << " " << zoom;
      EXPECT_GT(l.divisors[0], 0) << unit << " " << zoom;
    }
}

// ---- Size box ----

TEST(SizeBoxTest, EfficiencyAddsFiveAndStaysWithinAHundred) {
  EXPECT_EQ(ComputeEfficiency(0, 0), 100);
  EXPECT_EQ(ComputeEfficiency(100, 4), 100) << "96 + 5";
  EXPECT_EQ(ComputeEfficiency(100, 50), 55);
  EXPECT_EQ(ComputeEfficiency(3, 2), 38) << "33.3 rounds to 33";
  EXPECT_EQ(ComputeEfficiency(100, 100), 5);
  EXPECT_EQ(ComputeEfficiency(10, 20), 5) << "more scratch time than busy time is none spent";
}

// ---- Page preview ----

TEST(PagePreviewTest, PaperIsShownAtAQuarterOrAtMost306) {
  EXPECT_EQ(PagePreviewSize(612, 792), (LongPoint{198, 153}));
  EXPECT_EQ(PagePreviewSize(1224, 1000), (LongPoint{250, 306}));
  EXPECT_EQ(PagePreviewSize(2000, 1000), (LongPoint{153, 306}));
  EXPECT_EQ(PagePreviewSize(1000, 3000), (LongPoint{306, 102}));
  EXPECT_EQ(PagePreviewSize(40, 30), (LongPoint{18, 18})) << "each side at least 18";
  EXPECT_EQ(MapToPreview({200, 148, 592, 460}, {0, 0, 792, 612}, {198, 153}), (LongRect{50, 37, 148, 115}));
}

TEST(PagePreviewTest, PrintMarksAppearAtTheirOffsets) {
  PageLayout layout;
  layout.paper = {0, 0, 792, 612};
  layout.printable = {18, 18, 774, 594};
  layout.image = {200, 148, 592, 460};  // preview (50, 37, 148, 115); middle h 76
  const LongPoint size = PagePreviewSize(612, 792);
  struct Probe {
    uint16_t marks;
    LongPoint at;  // (v, h) on the preview
    bool dark;
  };
  const Probe probes[] = {
      // Corner crop marks: 6 pixels left of (t, l - 3), 6 up from (t - 3, l).
      {kMarkCornerCrop, {50, 31}, true},
      {kMarkCornerCrop, {50, 35}, false},
      {kMarkCornerCrop, {44, 37}, true},
      {0, {50, 31}, false},
      // Centre crop marks: an 8-pixel line 4 above the top, crossed in its middle.
      {kMarkCentreCrop, {46, 72}, true},
      {kMarkCentreCrop, {46, 80}, true},
      {kMarkCentreCrop, {44, 76}, true},
      {kMarkCentreCrop, {46, 82}, false},
      // Registration marks: a dot with a cross through it at (t + 5, l - 6),
      // and the star target at (t - 6, l - 6).
      {kMarkRegistration, {54, 30}, true},
      {kMarkRegistration, {55, 32}, false},
      {kMarkRegistration, {44, 31}, true},
      {kMarkCentreCrop, {44, 31}, true},
      {0, {44, 31}, false},
  };
  for (const Probe& p : probes) {
    layout.marks = p.marks;
    TOffscreenBuffer* buffer = NewOffscreenBuffer({0, 0, size.v, size.h}, 32, nullptr, false);
    DrawingPort* saved = GetCurrentPort();
    buffer->SetAsCurrentPort();
    // A new offscreen port's device context starts without the pen's brush.
    SetPortPenPattern(kGreyPattern);
    DrawPagePreview(layout, size, {0, 0}, kModeRGB);
    ReadPortBitmapBits(buffer->Port());
    SetCurrentPort(saved);
    const auto* pixels = static_cast<const uint8_t*>(buffer->LockPixels());
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(p.at.v) * size_t(buffer->RowBytes()));
    const uint32_t pixel = row[p.at.h] & 0xFFFFFF;
    buffer->UnlockPixels();
    buffer->Free();
    EXPECT_EQ(pixel == 0, p.dark) << "marks " << p.marks << " at " << p.at.v << "," << p.at.h << ": " << std::hex
                                  << pixel;
  }
}

}  // namespace
