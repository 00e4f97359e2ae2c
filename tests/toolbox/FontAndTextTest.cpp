// Font numbers, installed fonts, text at the pen and measuring, and the
// double-byte byte questions.
#include <gtest/gtest.h>

#include "tests/support/GoldenImage.h"

#include <cstdlib>
#include <cstring>

#include "DrawingPortFixture.h"
#include "platform/gdi/Font.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/FontServices.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/TextCompare.h"
#include "toolbox/TextDrawing.h"

namespace {

// Gives each test its own current port, 60 rows by 200 columns, and an installed font list to look
// names up in.
class Fonts : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    port_ = NewTestOffscreenPort({0, 0, 60, 200});
    SetCurrentPort(port_);
    BuildInstalledFontList();
  }
  // The character set override and the script flag outlive the port, so they are reset for later
  // tests. The port stops being current before it is disposed of, and the base class is torn down
  // last.
  void TearDown() override {
    OverrideSystemFontCharset(0);
    SetSystemScriptIsJapanese(false);
    SetCurrentPort(nullptr);
    DisposePort(port_);
    DrawingPortTest::TearDown();
  }
  LOGFONT PortLogFont() {
    // EnsurePortFont makes the font for the port's present number, size and style, so it must run
    // before port_->font is read.
    EnsurePortFont();
    LOGFONT lf{};
    GetLogFont(port_->font, &lf);
    return lf;
  }
  DrawingPort* port_ = nullptr;
};

TEST_F(Fonts, FontNumbersBuildTheirFaces) {
  SetPortFontNumber(3);
  SetPortTextSize(14);
  SetPortTextStyle(kTextBold | kTextItalic | kTextCondensed);
  LOGFONT lf = PortLogFont();
  EXPECT_STREQ(lf.lfFaceName, "Helvetica");
  // In a LOGFONT a negative height asks for a character height, not a cell height that includes
  // internal leading.
  EXPECT_EQ(lf.lfHeight, -14);
  // Condensed text asks for a width of eight tenths of the size: 14 * 8 / 10 = 11 in integer
  // arithmetic.
  EXPECT_EQ(lf.lfWidth, 14 * 8 / 10);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS);
  SetPortFontNumber(4);
  SetPortTextStyle(kTextUnderline);
  lf = PortLogFont();
  EXPECT_STREQ(lf.lfFaceName, "Modern");
  EXPECT_EQ(lf.lfUnderline, 1);
  // A width of 0 leaves the choice to GDI, so dropping the condensed style must bring it back.
  EXPECT_EQ(lf.lfWidth, 0);
  // The user-interface numbers take shared fonts that ports never delete.
  SetPortFontNumber(999);
  SetPortTextStyle(kTextBold | kTextUnderline);
  EnsurePortFont();
  EXPECT_EQ(port_->font, GetUIFont(5));
  // The style is still bold and underlined from above, yet number 1 gives shared font 2.
  SetPortFontNumber(1);
  EnsurePortFont();
  EXPECT_EQ(port_->font, GetUIFont(2));
  SetPortFontNumber(998);
  SetPortTextStyle(0);
  EnsurePortFont();
  EXPECT_EQ(port_->font, GetUIFont(7));
  EXPECT_TRUE(IsStockUIFont(GetUIFont(7)));
  // Number 7 has no font behind it. The setter accepts it, and the failure comes only when the
  // font is needed.
  SetPortFontNumber(7);
  EXPECT_FAILURE(0x8001, EnsurePortFont());
  // Every change resets rotation and escapement.
  SetTextRotationName(kVerticalTextRotation);
  SetTextEscapement(900);
  SetPortTextSize(10);
  EXPECT_EQ(TextRotation(), 0);
  EXPECT_EQ(TextEscapement(), 0);
}

TEST_F(Fonts, DoubleByteSystemsRaiseSmallSizesBelowTheInstalledFonts) {
  // 128 is SHIFTJIS_CHARSET. Font number 0 takes it over, and its size 9 is raised to 12.
  OverrideSystemFontCharset(128);
  SetPortFontNumber(0);
  SetPortTextSize(9);
  LOGFONT lf = PortLogFont();
  EXPECT_EQ(lf.lfCharSet, 128);
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_EQ(lf.lfFaceName[0], 0);
  SetPortFontNumber(kInstalledFontBase);  // an installed font keeps its size
  SetPortTextSize(9);
  EXPECT_EQ(PortLogFont().lfHeight, -9);
  SetPortFontNumber(3);  // character set 0: no minimum
  SetPortTextSize(9);
  EXPECT_EQ(PortLogFont().lfHeight, -9);
}

TEST_F(Fonts, InstalledFontsAndNames) {
  const auto& names = InstalledFontNames();
  ASSERT_FALSE(names.empty());
  // A strictly negative result means that the list is sorted and also holds no duplicates.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(CompareTextLikeSystem(names[i - 1].c_str(), names[i].c_str(), true), 0);
  // A name that is not found gives font number 1, not an error.
  EXPECT_EQ(FindFontNumberByName(CountedString("No Such Face")), 1);
  // The number of an installed font is kInstalledFontBase plus its index in the sorted list, so
  // the last name gets base + size - 1.
  EXPECT_EQ(FindFontNumberByName(CountedString(names.back())), kInstalledFontBase + int(names.size()) - 1);
  EXPECT_EQ(FindFontNumberByName(CountedString("dejavu sans")), 1);  // case counts
  std::vector<std::string> menu;
  // The hook is shared and captures a local vector by reference, so it is cleared as soon as the
  // menu has been filled.
  TheFontServices().appendMenuItem = [&](void*, const char* name) { menu.push_back(name); };
  AppendFontNamesToMenu(nullptr, FourCC("FONT"));
  TheFontServices().appendMenuItem = nullptr;
  EXPECT_EQ(menu, names);
  EXPECT_FAILURE(0x8001, AppendFontNamesToMenu(nullptr, FourCC("MENU")));
  // The last argument says whether case counts: abc equals ABC only when it is false.
  EXPECT_EQ(CompareCountedStrings(CountedString("abc"), CountedString("ABC"), false), 0);
  EXPECT_NE(CompareCountedStrings(CountedString("abc"), CountedString("ABC"), true), 0);
  EXPECT_EQ(CompareCountedStrings(CountedString("abc"), CountedString("abd"), true), -1);
}

TEST_F(Fonts, TextAtThePenMovesThePen) {
  SetPortFontNumber(3);
  SetPortTextSize(12);
  MovePenTo(5, 20);
  const CountedString text("Text");
  // Measured before drawing, so that the advance of the pen can be compared with an independent
  // figure.
  const int16_t width = MeasureCountedString(text);
  EXPECT_GT(width, 10);
  DrawCountedStringAtPen(text);
  EXPECT_EQ(port_->penLocation.h, 5 + width);
  // Counts the pixels that are no longer white, since a pen that moves does not prove that
  // anything was drawn.
  int ink = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ink += PortPixel(port_, x, y) != 0xFFFFFFu;
  EXPECT_GT(ink, 20);
  MovePenTo(0, 40);
  const uint8_t bytes[] = {'a', 'b', 'c'};
  // In the cases tested here the result is the byte length of the last character drawn: 1 for c,
  // and 2 further down for a double-byte pair.
  EXPECT_EQ(DrawTextBytesAtPen(bytes, 0, 3), 1);
  EXPECT_EQ(port_->penLocation.h, MeasureTextRun(bytes, 0, 3));
  EXPECT_EQ(MeasureTextRun(bytes, 1, 1), MeasureChar('b'));
  // Vertical text moves down for single-byte characters.
  SetTextRotationName(kVerticalTextRotation);
  MovePenTo(0, 0);
  DrawCharAtPen('x');
  EXPECT_EQ(port_->penLocation.h, 0);
  EXPECT_EQ(port_->penLocation.v, MeasureChar('x'));
  // Word-wrapped height.
  EXPECT_EQ(MeasureWrappedTextHeight("one two three four", 18, 1000, 0),
            MeasureWrappedTextHeight("one", 3, 1000, 0));
  // A width of 40 forces line breaks, so the height must exceed that of one line; at 1000 the
  // whole text fits on one.
  EXPECT_GT(MeasureWrappedTextHeight("one two three four", 18, 40, 1),
            MeasureWrappedTextHeight("one", 3, 40, 1));
}

TEST_F(Fonts, LeadBytesMeasureHalfTheWidestCharacter) {
  OverrideSystemFontCharset(128);
  SetPortFontNumber(16401);
  SetPortTextSize(16);
  TEXTMETRIC tm{};
  EnsurePortFont();
  GetTextMetrics(port_->pixels->dc, &tm);
  // The widths below hold only if GDI really chose a Shift-JIS font, so the test stops here
  // otherwise.
  ASSERT_EQ(tm.tmCharSet, 128);
  // The two halves round differently, so that they add up to the whole width. With a widest
  // character of 17, 0x81 gets 9 and 0x82 gets 8.
  EXPECT_EQ(MeasureChar(0x81), (tm.tmMaxCharWidth + 1) / 2);
  EXPECT_EQ(MeasureChar(0x82), tm.tmMaxCharWidth / 2);
  EXPECT_EQ(MeasureChar('A'), [&] {
    SIZE s{};
    GetTextExtentPoint32(port_->pixels->dc, "A", 1, &s);
    return int16_t(s.cx);
  }());
  // A lead byte at the end is drawn alone.
  const uint8_t text[] = {'a', 0x82, 0xA0, 0x81};
  MovePenTo(0, 30);
  EXPECT_EQ(DrawTextBytesAtPen(text, 0, 4), 1);
  EXPECT_EQ(DrawTextBytesAtPen(text, 0, 3), 2);
  // The start is a byte offset and the length a byte count, so this measures the pair alone, as
  // one full-width character.
  EXPECT_EQ(MeasureTextRun(text, 1, 2), tm.tmMaxCharWidth);
  FixedFontMetrics metrics;
  BuildFontWidthTable(metrics);
  // Both halves are added before the conversion to Fixed, so an odd width loses nothing.
  EXPECT_EQ(GetScriptCharEntry(metrics.widthTable, 1), IntToFixed(tm.tmMaxCharWidth / 2 + (tm.tmMaxCharWidth + 1) / 2));
  EXPECT_EQ(MeasureCharacter(0x81, 1), GetScriptCharEntry(metrics.widthTable, 1));
  EXPECT_TRUE(QueryFontScriptSetting(1, 4));
  EXPECT_FALSE(QueryFontScriptSetting(1, 6));
  EXPECT_TRUE(QueryFontScriptSetting(1, 12));
  EXPECT_FAILURE(0x8001, QueryFontScriptSetting(1, 5));
  EXPECT_EQ(SystemDoubleByteScript(), 1);
  EXPECT_TRUE(IsDoubleByteScript());
}

TEST_F(Fonts, ScaledMetricsKeepTheTextSize) {
  SetPortFontNumber(3);
  SetPortTextSize(20);
  FixedFontMetrics scaled;
  GetScaledFontMetrics(scaled);
  // Computing the scaled metrics must leave the port at the size that was set.
  EXPECT_EQ(port_->textSize, 20);
  PortFontMetrics plain;
  GetPortFontMetrics(plain);
  EXPECT_NEAR(FixedToDouble(scaled.ascent), plain.ascent, 1.0);
  int16_t rounded[4];
  GetCurrentFontInfoRounded(0, rounded);
  // Slot 0 is the ascent, rounded from the same Fixed value that the scaled metrics hold.
  EXPECT_EQ(rounded[0], FixedRoundToInt(scaled.ascent));
}

TEST(DoubleByte, ByteCountsAndKinds) {
  // The same byte can be a lead byte in one script and a single character in another: 0xFD is
  // alone in script 2 but starts a pair in script 3.
  struct Case {
    uint8_t byte;
    int16_t script;
    int16_t count;
  } cases[] = {{0x81, 1, 2}, {0x81, 2, 1}, {0xFD, 2, 1}, {0xFD, 3, 2}, {0xA1, 25, 2}, {0x41, 1, 1}, {0xE0, 1, 2}, {0x81, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(CharByteCount(c.byte, c.script), c.count) << int(c.byte) << " " << c.script;
  // Script -1 stands for the system script, so the answer follows the Japanese flag.
  EXPECT_FALSE(IsLeadByteOfScript(0x81, -1));
  SetSystemScriptIsJapanese(true);
  EXPECT_TRUE(IsLeadByteOfScript(0x81, -1));
  SetSystemScriptIsJapanese(false);

  CountedString text;
  // The literal is split because b is a hexadecimal digit and would otherwise become part of the
  // escape before it.
  text.SetFromTerminated("a\x82\x82" "b");
  EXPECT_TRUE(IsLeadByteAtPosition(text, 2, 1));
  // Positions count from 1. Position 3 also holds 0x82, but as the second byte of the pair begun
  // at 2, so the byte value alone cannot decide. Positions 0 and 5 lie outside the four bytes.
  EXPECT_FALSE(IsLeadByteAtPosition(text, 3, 1));
  EXPECT_FALSE(IsLeadByteAtPosition(text, 0, 1));
  EXPECT_FALSE(IsLeadByteAtPosition(text, 5, 1));

  const uint8_t japanese[] = {0x41, 0x82, 0xA0};
  EXPECT_EQ(CharByteKindAt(japanese, 1), 0);  // a single-byte system
  OverrideSystemFontCharset(128);
  EXPECT_EQ(CharByteKindAt(japanese, 0), 0);
  // -1 marks the first byte of a pair, 1 the second and 0 a single-byte character; offsets here
  // count from 0.
  EXPECT_EQ(CharByteKindAt(japanese, 1), -1);
  EXPECT_EQ(CharByteKindAt(japanese, 2), 1);
  // This test has no fixture to undo the override, so it does so itself.
  OverrideSystemFontCharset(0);
}

}  // namespace

namespace {

// Text in the user-interface fonts and the port's font numbers and styles,
// compared with the committed picture.
TEST_F(Fonts, GoldenPictureOfTheFonts) {
  // A larger port for the picture. The one from SetUp stays allocated and is disposed of in
  // TearDown.
  DrawingPort* port = NewTestOffscreenPort({0, 0, 150, 240});
  SetCurrentPort(port);
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  struct Line {
    int16_t font;
    uint8_t style;
    int16_t size;
    const char* text;
  } lines[] = {
      {999, 0, 12, "UI font 999 plain"},
      {999, kTextBold, 12, "UI font 999 bold"},
      {999, kTextItalic, 12, "UI font 999 italic"},
      {999, kTextUnderline, 12, "UI font 999 underlined"},
      {998, kTextBold, 12, "UI font 998 bold"},
      {1, 0, 12, "UI font 1"},
      {3, 0, 14, "Helvetica 14"},
      {21, kTextBold | kTextStrikeOut, 14, "Bold, struck out"},
      {4, 0, 13, "Modern 13"},
      {3, kTextCondensed, 12, "Condensed"},
  };
  int16_t v = 14;
  int condensed = 0;
  for (const Line& line : lines) {
    SetPortFontNumber(line.font);
    SetPortTextStyle(line.style);
    SetPortTextSize(line.size);
    MovePenTo(4, v);
    DrawCountedStringAtPen(CountedString(line.text));
    // Overwritten on each pass, so after the loop it holds the width of the last entry. The
    // condensed line must stay last, both for this value and because the measurement below uses
    // the font still set.
    condensed = port->penLocation.h - 4;
    v = int16_t(v + 13);
  }
  // The pen ends each line where its text, in its style, is measured to end.
  EXPECT_EQ(condensed, MeasureTextRun(reinterpret_cast<const uint8_t*>("Condensed"), 0, 9));
  SetPortFontNumber(3);
  SetPortTextSize(20);
  SetPortTextStyle(kTextOutline | kTextBold);
  SetPortForeRGB({0x2000, 0x4000, 0xC000});
  MovePenTo(130, 40);
  const uint8_t outlined[] = {'O', 'u', 't'};
  DrawTextBytesAtPen(outlined, 0, 3);
  SetPortTextStyle(0);
  SetPortTextSize(11);
  SetPortForeRGB({0x8000, 0, 0});
  const char* wrapped = "Words wrap inside the box, centred on each line.";
  DrawTextInShortRect(wrapped, int32_t(std::strlen(wrapped)), {60, 130, 140, 236}, 1);
  // Saved before the comparison, so the picture is there to look at when the two differ.
  SavePortPng(port, "text-fonts");

  ExpectBitmapMatchesGolden(*BitmapFromHandle(port->pixels->bitmap), "tests/toolbox/golden/text-fonts.png",
                            "text-fonts.png");
  // The port must not be current any more when it is disposed of.
  SetCurrentPort(nullptr);
  DisposePort(port);
}

}  // namespace
