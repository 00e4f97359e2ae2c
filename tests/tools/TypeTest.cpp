// The type tool's text: sizes from points at the document's resolution,
// the supersampling factor, the layout about the click point for each
// alignment, the 30000-pixel cut of the bounds, and the text drawn into
// the mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "imagedata/document/ImageDocument.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tools/TextMaskSource.h"
#include "tools/TypeDialog.h"
#include "tools/TypeSettings.h"

namespace {

TEST(TypeSizesTest, PointsBecomePixelsAtTheResolution) {
  struct Case {
    double ppi;
    int16_t size, leading, spacing;
    int16_t wantSize, wantLeading;
    Fixed wantSpacing;
  };
  for (const Case& c : {Case{300, 12, 0, 0, 50, 0, 0}, Case{72, 12, 14, 10, 12, 14, 0x10000},
                        Case{72, 12, 5000, 0, 12, 4000, 0}, Case{72, 12, 0, 9999, 12, 0, Fixed(999.9 * 65536 + 0.5)}}) {
    TypeSettingsRecord settings;
    settings.size = c.size;
    settings.leading = c.leading;
    settings.spacing = c.spacing;
    const TextSizes sizes = TextSizesInPixels(settings, c.ppi / 72.0);
    EXPECT_EQ(sizes.size, c.wantSize) << c.ppi;
    EXPECT_EQ(sizes.leading, c.wantLeading) << c.leading;
    EXPECT_EQ(sizes.spacing, c.wantSpacing) << c.spacing;
  }
  TypeSettingsRecord pixels;
  pixels.unitsArePoints = 0;
  pixels.size = 30;
  pixels.spacing = 15;
  const TextSizes sizes = TextSizesInPixels(pixels, 300.0 / 72.0);
  EXPECT_EQ(sizes.size, 30);
  EXPECT_EQ(sizes.spacing, 0x18000);
}

TEST(TypeSizesTest, TheSupersamplingFactorFitsTheSizeAndTheDocument) {
  struct Case {
    int32_t size, width, height;
    bool antiAlias;
    int16_t factor;
  };
  // The supersampled size stays within the largest size fonts are drawn at.
  for (const Case& c : {Case{24, 100, 100, true, 4}, Case{1024, 100, 100, true, 4}, Case{1025, 100, 100, true, 3},
                        Case{1500, 100, 100, true, 2}, Case{2048, 100, 100, true, 2},
                        Case{2049, 100, 100, true, 1}, Case{3200, 100, 100, true, 1},
                        Case{20000, 100, 100, true, 1}, Case{900, 20000, 100, true, 1},
                        Case{24, 100, 10000, true, 3}, Case{24, 100, 100, false, 1}})
    EXPECT_EQ(TextSupersampleFactor(c.size, c.width, c.height, c.antiAlias), c.factor)
        << c.size << " in " << c.width << " x " << c.height;
}

TEST(TypeSizesTest, AlignmentsAndTheirRadioButtons) {
  for (int16_t button = 1; button <= 6; ++button) EXPECT_EQ(AlignmentButton(ButtonAlignment(button)), button);
  EXPECT_EQ(ButtonAlignment(2), kAlignCentre);
  EXPECT_EQ(ButtonAlignment(3), kAlignRight);
  EXPECT_EQ(ButtonAlignment(6), kAlignBottom);
}

class TextLayoutTest : public CommandTest {
 protected:
  TextMaskSourceRef Text(TImageDocument* document, const std::string& text, int16_t size, int16_t alignment,
                         bool antiAlias = false) {
    TextMaskSourceRef source;
    const CaughtFailure caught = CatchAnyFailure([&] {
      source = NewTextMaskSource(*document, text, CountedString("DejaVu Sans"), size, 0, 0, 0, alignment, kClick,
                                 antiAlias);
    });
    EXPECT_FALSE(caught.raised) << caught.error;
    return source;
  }
  static constexpr LongPoint kClick{100 * 32, 150 * 32};
};

TEST_F(TextLayoutTest, TextLinesUpOnTheClickAsItsAlignmentSays) {
  TImageDocument* document = Document(200, 300, false);
  const TextMaskSourceRef left = Text(document, "Hello", 24, kAlignLeft);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->Positions().front(), (LongPoint{100, 150})) << "left text starts at the click";
  const TextMaskSourceRef centred = Text(document, "Hello", 24, kAlignCentre);
  ASSERT_TRUE(centred);
  // Right-aligned text ends at the click, centred text is halfway.
  const TextMaskSourceRef right = Text(document, "Hello", 24, kAlignRight);
  ASSERT_TRUE(right);
  EXPECT_LT(right->Positions().front().h, 150 - 40);
  EXPECT_NEAR(centred->Positions().front().h, (150 + right->Positions().front().h) / 2.0, 1.0);
  // Two lines: the second starts one line pitch lower.
  const TextMaskSourceRef two = Text(document, "Hi\rHo", 24, kAlignLeft);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->Positions()[3].h, 150);
  EXPECT_GT(two->Positions()[3].v, 100 + 20);
  // Vertical text runs down from one ascent below the click.
  const TextMaskSourceRef vertical = Text(document, "ab", 24, kAlignTop);
  ASSERT_TRUE(vertical);
  EXPECT_GT(vertical->Positions()[0].v, 100);
  EXPECT_GT(vertical->Positions()[1].v, vertical->Positions()[0].v);
}

TEST_F(TextLayoutTest, BoundsWiderThan30000PixelsAreCutAroundTheirCentre) {
  TImageDocument* document = Document(100, 100, false);
  const TextMaskSourceRef wide = Text(document, std::string(60, 'W'), 1000, kAlignCentre);
  ASSERT_TRUE(wide);
  LongRect bounds;
  wide->GetMaskBounds(bounds);
  EXPECT_EQ(bounds.right - bounds.left, kMaxTextSide);
  EXPECT_TRUE(bounds.ContainsPoint({100, 150})) << "cut around its centre, the text's middle stays";
}

TEST_F(TextLayoutTest, TheTextIsDrawnIntoTheMask) {
  TImageDocument* document = Document(200, 300, false);
  for (bool smooth : {false, true}) {
    const TextMaskSourceRef text = Text(document, "Hello", 40, kAlignLeft, smooth);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->SupersampleFactor(), smooth ? 4 : 1);
    LongRect bounds;
    text->GetMaskBounds(bounds);
    ASSERT_TRUE(bounds.ContainsRect({60, 148, 110, 260})) << bounds.left << ", " << bounds.right;
    PlaneRef plane = Plane(bounds);
    ASSERT_FALSE(CatchAnyFailure([&] { text->RenderMaskInto(plane); }).raised);
    // Ink above the baseline right of the click, none below the descent or left of it.
    const Samples word = Rows(*plane, {70, 150, 100, 260});
    int inked = 0, partial = 0;
    for (uint8_t v : word) {
      inked += v > 0;
      partial += v > 0 && v < 255;
    }
    EXPECT_GT(inked, 200) << smooth;
    EXPECT_EQ(partial > 0, smooth);
    const Samples before = Rows(*plane, {60, bounds.left, 110, 148});
    EXPECT_EQ(std::count_if(before.begin(), before.end(), [](uint8_t v) { return v != 0; }), 0);
  }
}

// Large type: the letters are drawn at the size their advances come from,
// however large (an "H" of DejaVu Sans is 0.729 of the size tall and its
// advance 0.752), with and without smoothing.
TEST_F(TextLayoutTest, LargeLettersAreDrawnAtTheSizeOfTheirAdvances) {
  TImageDocument* document = Document(200, 300, false);
  struct Case {
    int16_t size;
    bool smooth;
  };
  // 100 points at 609 pixels per inch, smoothed (drawn 4 times as large);
  // the largest size of the tool's usual range.
  for (const auto [size, smooth] : {Case{846, true}, Case{3200, false}}) {
    SCOPED_TRACE(testing::Message() << size << (smooth ? " smooth" : ""));
    const TextMaskSourceRef text = Text(document, "HH", size, kAlignLeft, smooth);
    ASSERT_TRUE(text);
    const int32_t f = text->SupersampleFactor();
    const double advance = double(text->Positions()[1].h - text->Positions()[0].h) / f;
    EXPECT_NEAR(advance / size, 0.752, 0.01);
    // The first letter's ink: about the click's row, left
    // of the second letter's pen.
    const int32_t secondPen = 150 + int32_t(advance);
    const LongRect first{100 - size, 150, 100 + size / 2, secondPen};
    PlaneRef plane = Plane(first);
    ASSERT_FALSE(CatchAnyFailure([&] { text->RenderMaskInto(plane); }).raised);
    const Samples ink = Rows(*plane, first);
    const int32_t width = first.right - first.left;
    int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
    for (size_t i = 0; i < ink.size(); ++i)
      if (ink[i] >= 128) {
        const int32_t v = int32_t(i) / width, h = int32_t(i) % width;
        top = std::min(top, v), bottom = std::max(bottom, v);
        left = std::min(left, h), right = std::max(right, h);
      }
    ASSERT_GE(bottom, 0);
    EXPECT_NEAR(double(bottom - top + 1) / size, 0.729, 0.01);
    EXPECT_NEAR(double(right - left + 1) / advance, 0.74, 0.02);
  }
}

// Typed text is UTF-8, as the dialog shows it: each sequence is one letter,
// laid out and drawn once ("café" as wide as "cafe", not as "cafÃ©"), and a
// letter no DejaVu face has is drawn from the fallback face.
TEST_F(TextLayoutTest, TypedLettersOfSeveralBytesAreOneLetterEach) {
  TImageDocument *document = Document(200, 300, false);
  const TextMaskSourceRef plain = Text(document, "cafe", 24, kAlignRight);
  const TextMaskSourceRef acute = Text(document, "caf\xC3\xA9", 24, kAlignRight);
  ASSERT_TRUE(plain && acute);
  EXPECT_EQ(acute->Positions().front(), plain->Positions().front()) << "right-aligned text starts alike";
  EXPECT_EQ(acute->Positions()[3], plain->Positions()[3]);
  EXPECT_EQ(acute->Positions()[4], LongPoint{}) << "the second byte is no letter of its own";
  const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
  const TextMaskSourceRef cyrillic = Text(document, hello, 24, kAlignLeft);
  ASSERT_TRUE(cyrillic);
  for (size_t i = 1; i < hello.size(); i += 2) EXPECT_EQ(cyrillic->Positions()[i], LongPoint{}) << i;
  for (size_t i = 2; i < hello.size(); i += 2)
    EXPECT_GT(cyrillic->Positions()[i].h, cyrillic->Positions()[i - 2].h + 8) << i;
  // Drawn: e acute inks over the columns of e, with its accent above.
  auto ink = [&](const TextMaskSourceRef& text) {
    LongRect bounds;
    text->GetMaskBounds(bounds);
    PlaneRef plane = Plane(bounds);
    EXPECT_FALSE(CatchAnyFailure([&] { text->RenderMaskInto(plane); }).raised);
    return std::pair{bounds, Rows(*plane, bounds)};
  };
  const auto [plainBounds, plainInk] = ink(Text(document, "e", 40, kAlignLeft));
  const auto [acuteBounds, acuteInk] = ink(Text(document, "\xC3\xA9", 40, kAlignLeft));
  ASSERT_EQ(plainBounds, acuteBounds);
  const int32_t width = plainBounds.right - plainBounds.left;
  auto columns = [&](const Samples& samples) {
    int32_t first = width, last = -1;
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i] != 0) {
        first = std::min(first, int32_t(i % size_t(width)));
        last = std::max(last, int32_t(i % size_t(width)));
      }
    return std::pair{first, last};
  };
  const auto [plainFirst, plainLast] = columns(plainInk);
  const auto [acuteFirst, acuteLast] = columns(acuteInk);
  EXPECT_NEAR(acuteFirst, plainFirst, 1);
  EXPECT_NEAR(acuteLast, plainLast, 2) << "drawn as the two letters of its bytes";
  EXPECT_GT(std::count(acuteInk.begin(), acuteInk.end(), 255), std::count(plainInk.begin(), plainInk.end(), 255));
  // A Chinese letter from the fallback face, not the box of a missing one.
  const auto [middleBounds, middleInk] = ink(Text(document, "\xE4\xB8\xAD", 40, kAlignLeft));
  const auto [boxBounds, boxInk] = ink(Text(document, "\xF3\xB0\x80\x80", 40, kAlignLeft));
  EXPECT_NE(middleInk, boxInk);
  EXPECT_GT(std::count(middleInk.begin(), middleInk.end(), 255), 100);
}

TEST(TypeSettingsTest, TheBlockKeepsTheSettingsAndNoBlockGivesTheDefaults) {
  TTypeSettings& settings = GetTypeSettings();
  settings.current.size = 99;
  settings.current.fontName = CountedString("DejaVu Serif");
  settings.ReadBlock(nullptr);
  EXPECT_EQ(settings.current.size, 24);
  EXPECT_EQ(settings.current.fontName.ToString(), "DejaVu Serif") << "the font name stays";
  settings.current.alignment = kAlignRight;
  settings.SaveState();
  settings.current.alignment = kAlignLeft;
  settings.RestoreState();
  EXPECT_EQ(settings.current.alignment, kAlignRight);
  TypeSettingsRecord record;
  record.hasText = false;
  settings.current.text = "kept";
  settings.Apply(record);
  EXPECT_EQ(settings.current.text, "kept");
  EXPECT_EQ(settings.current.alignment, kAlignLeft);
}

}  // namespace
