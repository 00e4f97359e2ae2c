/*
 * Decodes small JPEG files built bit by bit and checks the pixels, the colour code, the resolution
 * or the exact refusal text. Most tests assemble a file with JPEGAssembler, run it through
 * DecodeJPEG and look at the resulting DecodedImage; one drives the decoding stream itself, row by
 * row. Samples are mostly chosen so that they can be worked out by hand: a block with only a DC
 * coefficient is flat at 128 + DC x quantiser / 8. The last test compares fingerprints of many
 * decoded images, so it notices changes that the hand-made cases miss.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/jpeg/JPEGAssembler.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/MemoryCodecStreams.h"

namespace {

std::vector<uint8_t> Flat(int value, size_t n) { return std::vector<uint8_t>(n, uint8_t(value)); }

// The text is compared exactly, so the wording of the decoder's messages is fixed by these tests.
// The default code stands for damage; kinds of JPEG that are not read pass kJPEGCodingErr instead.
void ExpectRefused(const DecodedImage& d, const std::string& text, ErrorCode error = kJPEGReadErr) {
  EXPECT_TRUE(d.failure.raised);
  EXPECT_EQ(d.failure.error, error);
  EXPECT_EQ(d.text, text);
}

TEST(JPEGDecoder, DCOnlyBlocksGiveOneRoundedClampedValue) {
  // With quantiser 4, DC 12 gives 128 + 48 / 8 = 134. DC -9 gives 128 - 1.125, rounded to 127, and
  // the last two land 1024 above and below 128 and are clamped.
  struct Case {
    int q, dc, sample;
  } cases[] = {{1, 0, 128}, {4, 12, 134}, {1, -9, 127}, {8, 1024, 255}, {8, -1024, 0}};
  for (auto& c : cases) {
    JPEGAssembler a;
    a.GreyHeader(8, 8, c.q);
    a.DC(c.dc);
    a.EOB();
    a.Align();
    a.EOI();
    DecodedImage d = DecodeJPEG(a.out);
    ASSERT_FALSE(d.failure.raised) << d.text;
    EXPECT_EQ(d.info.colourCode, kJPEGColourGrey);
    EXPECT_EQ(d.pixels, Flat(c.sample, 64)) << c.dc;
  }
}

TEST(JPEGDecoder, RunsPastTheLastPositionEndTheBlockQuietly) {
  JPEGAssembler a;
  a.GreyHeader(8, 24);
  a.DC(0);
  // Coefficients start at position 1, so four runs lead to 1 + 64 = 65, past the last position 63.
  // The block ends there without an end-of-block code, and the next bits must be read as the
  // following block's DC.
  for (int i = 0; i < 4; ++i) a.ZRL();  // sixteen-zero runs to position 65
  a.DC(8);
  for (int i = 0; i < 3; ++i) a.ZRL();
  // Three runs lead to position 49 and fifteen more zeros to 64. The value's bits must still be
  // consumed, or the third block would be read from the wrong bit.
  a.AC(15, 3);  // position 64: into the spare slot
  a.DC(8);
  a.EOB();
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised) << d.text;
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(d.pixels[size_t(y) * 24], 128);
    EXPECT_EQ(d.pixels[size_t(y) * 24 + 8], 129);
    EXPECT_EQ(d.pixels[size_t(y) * 24 + 16], 130);
  }
}

TEST(JPEGDecoder, AcCoefficientsGoThroughTheInverseTransform) {
  // One horizontal cosine: columns fall from left to right, rows are equal.
  JPEGAssembler a;
  a.GreyHeader(8, 8, 2);
  a.DC(0);
  // A run of 0 puts the value at the first position after DC, the lowest horizontal frequency. The
  // quantiser 2 makes it 80.
  a.AC(0, 40);
  a.EOB();
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised);
  // The samples stay within about 14 of 128, so clamping cannot make two columns equal and the
  // fall can be tested as strict.
  for (int x = 1; x < 8; ++x) EXPECT_LT(d.pixels[size_t(x)], d.pixels[size_t(x - 1)]);
  for (int y = 1; y < 8; ++y)
    EXPECT_TRUE(std::equal(d.pixels.begin(), d.pixels.begin() + 8, d.pixels.begin() + y * 8));
  // F(0,1) = 80: the first column is 128 + 80 x cos(pi/16) / (4 sqrt 2).
  EXPECT_NEAR(d.pixels[0], 128 + 80 * 0.9808 / 4 / 1.4142, 1);
}

TEST(JPEGDecoder, RestartMarkersResetPredictorsWhateverTheirNumber) {
  JPEGAssembler a;
  a.SOI();
  a.DQT(0, 1);
  a.SOF(8, 24, {{1, 0x11, 0}});
  a.DHT(0);
  // An interval of 1 puts a restart before each block after the first. Were the predictor kept,
  // the second block's DC would be 8 + 16 = 24 and its sample 131, not 130.
  a.DRI(1);
  a.SOS({{1, 0x00}});
  a.DC(8);
  a.EOB();
  a.RST(0);
  a.DC(16);  // predictor back at 0
  a.EOB();
  a.RST(3);  // RST1 is due: taken all the same
  a.DC(-8);
  a.EOB();
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised) << d.text;
  EXPECT_EQ(d.pixels[0], 129);
  EXPECT_EQ(d.pixels[8], 130);
  EXPECT_EQ(d.pixels[16], 127);
}

TEST(JPEGDecoder, DamagedEntropyDataFailsWithTheBlockTexts) {
  {
    JPEGAssembler a;
    a.GreyHeader(8, 16);
    a.DC(8);
    a.EOB();
    a.DC(8);
    // The DC code and value fill exactly one byte, so no padding goes before the marker. It
    // arrives where the first AC code of the block is due.
    a.RST(0);  // in the middle of the second block
    a.EOB();
    a.EOI();
    ExpectRefused(DecodeJPEG(a.out), "Unexpected JPEG RST0 marker in MCU");
  }
  {
    JPEGAssembler a;
    a.GreyHeader(8, 16);
    a.DC(8);
    a.EOB();
    a.DC(8);
    // Blocks are counted from 0, so the second block is no. 1. The data ends after its DC, before
    // any end-of-block code.
    ExpectRefused(DecodeJPEG(a.out), "Source EOF in 8x8 block no. 1");
  }
  {
    JPEGAssembler a;
    a.GreyHeader(8, 16);
    a.DC(8);
    a.Align();
    a.Marker(0xC4);
    ExpectRefused(DecodeJPEG(a.out), "Illegal JPEG marker 0xC4 in MCU");
  }
  {
    JPEGAssembler a;
    a.GreyHeader();
    // The twelve DC codes are 0000 to 1011, so a row of ones matches none. Bits adds a zero byte
    // after each 0xFF, which keeps the data from being taken for a marker.
    a.Bits(0xFFFF, 16);  // no DC code
    a.EOI();
    ExpectRefused(DecodeJPEG(a.out), "Bad Huffcodes in 8x8 block no. 0");
  }
}

TEST(JPEGDecoder, MarkersBeforeTheFrame) {
  auto body = [](JPEGAssembler& a) {
    a.DQT(0, 1);
    a.SOF(8, 8, {{1, 0x11, 0}});
    a.DHT(0);
    a.SOS({{1, 0x00}});
    a.DC(0);
    a.EOB();
    a.Align();
    a.EOI();
  };
  {
    JPEGAssembler a;
    // None of these bytes is 0xFF, so no marker is seen in them. A table segment ahead of SOI, as
    // in the next case, is refused instead.
    a.out = {1, 2, 3, 0xFE};  // garbage before SOI is dropped
    a.SOI();
    body(a);
    EXPECT_FALSE(DecodeJPEG(a.out).failure.raised);
  }
  {
    JPEGAssembler a;
    a.DHT(0);
    a.SOI();
    body(a);
    ExpectRefused(DecodeJPEG(a.out), "SOS, DHT, DQT, or EOI marker before SOI marker");
  }
  {
    JPEGAssembler a;  // an application segment before SOI reaches the hook
    a.Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 200, 0, 200, 0, 0});
    a.SOI();
    body(a);
    DecodedImage d = DecodeJPEG(a.out);
    EXPECT_FALSE(d.failure.raised);
    // The resolution is in fixed point with 16 fraction bits; the segment gives 200 per inch.
    EXPECT_EQ(d.resolution, 200 << 16);
  }
  // Frames of the other coding processes (progressive, lossless,
  // hierarchical, arithmetic) are a kind of JPEG not read here; other
  // unknown markers are damage.
  for (int sof : {0xC2, 0xC3, 0xC5, 0xC9, 0xCC, 0xCF}) {
    JPEGAssembler a;
    a.SOI();
    a.DQT(0, 1);
    a.SOF(8, 8, {{1, 0x11, 0}}, sof);
    ExpectRefused(DecodeJPEG(a.out), "Non-baseline or invalid marker code = " + std::to_string(sof), kJPEGCodingErr);
  }
  // These get the damage code instead of the coding-process one, although 0xC8 lies among the
  // frame marker numbers.
  for (int marker : {0xC8, 0xF0, 0x01}) {
    JPEGAssembler a;
    a.SOI();
    a.Segment(marker, {0, 0});
    ExpectRefused(DecodeJPEG(a.out), "Non-baseline or invalid marker code = " + std::to_string(marker));
  }
  {
    JPEGAssembler a;  // 12-bit samples
    a.SOI();
    // The first byte of the body is the sample precision, 12. The marker 0xC1 itself gets past the
    // marker check, so the refusal is about the precision.
    a.Segment(0xC1, {12, 0, 8, 0, 8, 1, 1, 0x11, 0});
    ExpectRefused(DecodeJPEG(a.out), "Frame spec precision not 8", kJPEGCodingErr);
  }
  ExpectRefused(DecodeJPEG({}), "Source EOF before marker");
  {
    JPEGAssembler a;
    a.SOI();
    a.EOI();
    ExpectRefused(DecodeJPEG(a.out), "Failed to understand file format");
  }
}

TEST(JPEGDecoder, JfifDensitiesStayWithinWhatTheResolutionHolds) {
  // A signed 32-bit value with 16 fraction bits ends just below 32768, so 40000 per inch cannot be
  // held. 100 per centimetre is 100 x 2.54 = 254 per inch.
  const struct {
    uint8_t unit;
    uint16_t density;
    int32_t resolution;
  } cases[] = {
      {2, 100, 254 << 16},          // per centimetre
      {1, 32767, 32767 << 16},      // the largest that fits
      {1, 40000, INT32_MAX},        // beyond it: the largest
      {2, 30000, INT32_MAX},        // 76,200 per inch, not 10,664
      {0, 30000, 0},                // an aspect ratio only
  };
  for (const auto& c : cases) {
    JPEGAssembler a;  // the segment ahead of the image's own start reaches the reader too
    a.Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, c.unit, uint8_t(c.density >> 8), uint8_t(c.density),
                     0, 1, 0, 0});
    a.GreyHeader(8, 8);
    a.DC(0);
    a.EOB();
    a.Align();
    a.EOI();
    const DecodedImage d = DecodeJPEG(a.out);
    EXPECT_FALSE(d.failure.raised) << d.text;
    EXPECT_EQ(d.resolution, c.resolution) << int(c.unit) << " " << c.density;
  }
}

TEST(JPEGDecoder, TableFaultsAreRefusedBeforeUse) {
  // An empty dht leaves only the good tables 0 in place, and the fault lies in scanTables: DC
  // table number in the high four bits, AC table number in the low four. With 0x11 both tables are
  // undefined and the DC one is reported.
  struct Case {
    const char* name;
    std::vector<uint8_t> dht;
    int scanTables;
    const char* text;
  } cases[] = {
      {"table number 5", {}, 0x05, "Scan names AC HuffTable 5, not defined"},
      {"DC table 15", {}, 0xF0, "Scan names DC HuffTable 15, not defined"},
      {"undefined table", {}, 0x11, "Scan names DC HuffTable 1, not defined"},
      {"200 symbols", [] {
         std::vector<uint8_t> b{0x10};
         // 162 is the count of usable AC symbols: 16 runs times 10 sizes, plus end of block and
         // the sixteen-zero run.
         for (int l = 1; l <= 16; ++l) b.push_back(l == 16 ? 200 : 0);
         return b;
       }(), 0x00, "Code table over 162 entries"},
      {"over-committed", [] {
         std::vector<uint8_t> b{0x00};
         // Two one-bit codes take both 0 and 1, which leaves no room for the all-ones code that
         // JPEG keeps unused.
         for (int l = 1; l <= 16; ++l) b.push_back(l == 1 ? 2 : 0);
         return b;
       }(), 0x00, "Over-committed Huffman spec."},
      {"DC category 12", [] {
         // This defines DC table 1 while the scan names only table 0, so a bad table is refused
         // even when no component uses it. The AC case below does the same with AC table 1.
         std::vector<uint8_t> b{0x01};
         for (int l = 1; l <= 16; ++l) b.push_back(l == 2 ? 1 : 0);
         b.push_back(12);
         return b;
       }(), 0x00, "DC HuffTable unusable mag. category >= 12"},
      {"AC size 11", [] {
         std::vector<uint8_t> b{0x11};
         for (int l = 1; l <= 16; ++l) b.push_back(l == 2 ? 1 : 0);
         b.push_back(0x0B);
         return b;
       }(), 0x00, "AC HuffTable unusable value 11"},
  };
  for (auto& c : cases) {
    JPEGAssembler a;
    a.SOI();
    a.DQT(0, 1);
    a.SOF(8, 8, {{1, 0x11, 0}});
    a.DHT(0);
    if (!c.dht.empty()) {
      std::vector<uint8_t> body = c.dht;
      body.resize(body.size() + 300, 0);  // symbols enough for any count
      a.Segment(0xC4, body);
    }
    a.SOS({{1, c.scanTables}});
    a.DC(0);
    a.EOB();
    a.Align();
    a.EOI();
    ExpectRefused(DecodeJPEG(a.out), c.text);
  }
}

TEST(JPEGDecoder, QuantisationTablesOfBothPrecisions) {
  JPEGAssembler a;
  a.SOI();
  std::vector<uint8_t> dqt{0x10};  // table 0, 16-bit values
  for (int i = 0; i < 64; ++i) dqt.insert(dqt.end(), {0, 1});
  dqt.push_back(0x01);  // table 1, 8-bit
  dqt.insert(dqt.end(), 64, 4);
  a.Segment(0xDB, dqt);
  // The component names quantiser table 1, so DC 12 becomes 48 and the sample 134. Table 0 would
  // give only 12 / 8 = 1.5 above 128, so a mix-up of the two tables shows.
  a.SOF(8, 8, {{1, 0x11, 1}});
  a.DHT(0);
  a.DHT(1);
  a.SOS({{1, 0x01}});  // DC table 0, AC table 1
  a.DC(12);
  a.EOB();
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised) << d.text;
  EXPECT_EQ(d.pixels, Flat(134, 64));
}

TEST(JPEGDecoder, CraftedCoefficientsWrapWithoutOverflow) {
  JPEGAssembler a;
  a.SOI();
  std::vector<uint8_t> dqt{0x10};
  for (int i = 0; i < 64; ++i) dqt.insert(dqt.end(), {0xFF, 0xFF});
  a.Segment(0xDB, dqt);
  a.SOF(8, 16, {{1, 0x11, 0}});
  a.DHT(0);
  a.SOS({{1, 0x00}});
  for (int b = 0; b < 2; ++b) {
    a.DC(2047);
    // All 63 AC positions are filled, so no end-of-block code follows. Each product with the
    // quantiser 65535 is about 67 million, and 64 of that size add up to more than a signed 32-bit
    // integer holds.
    for (int k = 1; k < 64; ++k) a.AC(0, k % 2 ? 1023 : -1023);
  }
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  // Only the absence of a failure is checked, as such coefficients have no meaningful picture.
  EXPECT_FALSE(d.failure.raised) << d.text;
}

TEST(JPEGDecoder, ColourTransformFollowsTheMarker) {
  // Y 128, Cb 128, Cr 255 (DC 127 x 8).
  auto file = [](int transform, int comps) {
    JPEGAssembler a;
    a.SOI();
    // A negative transform leaves the marker out; three components are then converted as if it
    // said 1.
    if (transform >= 0) a.App14(transform);
    a.DQT(0, 8);
    if (comps == 3) a.SOF(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    else a.SOF(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}});
    a.DHT(0);
    if (comps == 3) a.SOS({{1, 0}, {2, 0}, {3, 0}});
    else a.SOS({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
    for (int c = 0; c < comps; ++c) {
      // With quantiser 8 a DC value is the distance of the sample from 128, so Cr is 255 and the
      // fourth component 144. Each component has its own predictor, so the values do not add up.
      a.DC(c == 2 ? 127 : c == 3 ? 16 : 0);
      a.EOB();
    }
    a.Align();
    a.EOI();
    return DecodeJPEG(a.out);
  };
  // Converted, red is 128 + 1.402 x 127, clamped to 255, green is 128 - 0.714 x 127 = 37 and blue
  // is 128. With four components these three are inverted to 0, 218 and 127, while the fourth
  // stays 144.
  struct Case {
    int transform, comps, code;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {-1, 3, kJPEGColourRGB, {255, 37, 128}},
      {1, 3, kJPEGColourRGB, {255, 37, 128}},
      {0, 3, kJPEGColourRGB, {128, 128, 255}},
      {2, 4, kJPEGColourCMYK, {0, 218, 127, 144}},
      {1, 4, kJPEGColourCMYK, {0, 218, 127, 144}},
      {0, 4, kJPEGColourCMYK, {128, 128, 255, 144}},
  };
  for (auto& c : cases) {
    DecodedImage d = file(c.transform, c.comps);
    ASSERT_FALSE(d.failure.raised) << d.text;
    EXPECT_EQ(d.info.colourCode, c.code);
    EXPECT_EQ(d.info.channels, c.comps);
    EXPECT_EQ(std::vector<uint8_t>(d.pixels.begin(), d.pixels.begin() + c.comps), c.pixel)
        << c.transform << " " << c.comps;
  }
  ExpectRefused(file(2, 3), "Unusable ColorTransform=2");
}

TEST(JPEGDecoder, SubsampledComponentsAreReplicated) {
  // 16 x 16, luminance 2 x 2, chrominance 1 x 1; Cb differs per half only
  // through luminance.
  JPEGAssembler a;
  a.SOI();
  a.App14(0);
  a.DQT(0, 8);
  // One MCU covers the whole image: four luminance blocks, left to right and then down, followed
  // by one block of each other component. App14(0) keeps the channels unconverted, so they can be
  // read directly.
  a.SOF(16, 16, {{1, 0x22, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  a.DHT(0);
  a.SOS({{1, 0}, {2, 0}, {3, 0}});
  for (int i = 0; i < 4; ++i) {
    // The differences add up within the component: 4, 5, 6, 7 above 128.
    a.DC(i == 0 ? 4 : 1);  // luminance 132, 133, 134, 135
    a.EOB();
  }
  a.DC(-4);
  a.EOB();
  a.DC(4);
  a.EOB();
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised) << d.text;
  auto px = [&](int x, int y) { return &d.pixels[(size_t(y) * 16 + size_t(x)) * 3]; };
  EXPECT_EQ(px(0, 0)[0], 132);
  EXPECT_EQ(px(15, 0)[0], 133);
  EXPECT_EQ(px(0, 15)[0], 134);
  EXPECT_EQ(px(15, 15)[0], 135);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(px(x, y)[1], 124);
      EXPECT_EQ(px(x, y)[2], 132);
    }
}

TEST(JPEGDecoder, TwoComponentFramesOpenWithoutAColourCode) {
  DecodedImage d = DecodeJPEG(TwoComponentJPEG());
  EXPECT_FALSE(d.failure.raised);
  EXPECT_EQ(d.info.channels, 2);
  EXPECT_EQ(d.info.colourCode, -1);
}

TEST(JPEGDecoder, StreamAnswersEveryRowThenTheEnd) {
  JPEGAssembler a;
  // The image is smaller than a block, so the stream must hand out only 5 of the 8 columns and 3
  // of the 8 rows.
  a.GreyHeader(3, 5);
  a.DC(8);
  a.EOB();
  a.Align();
  a.EOI();
  MemorySourceStream source(a.out, 5);
  uint16_t w = 0, h = 0;
  int16_t code = -1;
  CodecByteStream* s = JPEGDecodeOpen(&source.stream, &w, &h, &code);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(code, kJPEGColourGrey);
  for (int y = 0; y < 3; ++y) {
    // Here get answers 0 for "a row is ready", not a sample: the samples are 129 and all 5 are
    // still available from start. After the last row it answers -1, however often it is called.
    ASSERT_EQ(s->get(s), 0);
    EXPECT_EQ(s->available, 5);
    EXPECT_EQ(s->start[4], 129);
  }
  EXPECT_EQ(s->get(s), -1);
  EXPECT_EQ(s->get(s), -1);
  JPEGDecodeClose(s);
}

// Tall sampling groups: luminance sampled four times down against chrominance
// once. Every row is converted from its own samples, so saturated colours
// follow the luminance of their own row.
TEST(JPEGDecoder, RowsOfTallSamplingGroupsAreConvertedFromTheirOwnSamples) {
  // The DC gives 128 - 28 = 100. The run of 1 skips the lowest horizontal frequency, so 50 x 8
  // lands on the lowest vertical one.
  auto luminance = [](JPEGAssembler& a) {
    a.DC(-28);    // mean 100
    a.AC(1, 50);  // a vertical cosine: every row differs
    a.EOB();
  };
  // The grey file holds the same luminance block, so its pixels serve as the expected luminance of
  // each row below.
  JPEGAssembler grey;
  grey.GreyHeader(8, 8, 8);
  luminance(grey);
  grey.Align();
  grey.EOI();
  DecodedImage y = DecodeJPEG(grey.out);
  ASSERT_FALSE(y.failure.raised) << y.text;

  JPEGAssembler a;
  a.SOI();
  a.DQT(0, 8);
  a.SOF(8, 8, {{1, 0x14, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  a.DHT(0);
  a.SOS({{1, 0}, {2, 0}, {3, 0}});
  luminance(a);
  // An MCU is 8 x 32 here and the image has only 8 rows. These three luminance blocks lie below
  // the picture, but their codes must be present for the chrominance to be found.
  for (int i = 0; i < 3; ++i) a.DC(0), a.EOB();
  a.DC(0), a.EOB();    // Cb 128
  a.DC(127), a.EOB();  // Cr 255: saturated red, green clamps at 0 on dark rows
  a.Align();
  a.EOI();
  DecodedImage d = DecodeJPEG(a.out);
  ASSERT_FALSE(d.failure.raised) << d.text;
  ASSERT_EQ(d.info.channels, 3);
  auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
  for (int row = 0; row < 8; ++row) {
    const double luma = y.pixels[size_t(row) * 8];
    const uint8_t* pixel = &d.pixels[size_t(row) * 24];
    // Chrominance is the same in every row, so any difference between rows comes from luminance.
    // The tolerance of 2 covers rounding in the transform and in the conversion.
    EXPECT_NEAR(pixel[0], clamp(luma + 1.402 * 127), 2) << row;
    EXPECT_NEAR(pixel[1], clamp(luma - 0.714136 * 127), 2) << row;
    EXPECT_NEAR(pixel[2], clamp(luma), 2) << row;
  }
}

// Files seen in the wild: a missing end-of-image marker, and scans of one
// component each.
TEST(JPEGDecoder, FilesWithoutTheirEndMarkerAndFilesOfSeparateScansOpen) {
  JPEGAssembler whole;
  whole.GreyHeader(8, 16, 2);
  for (int i = 0; i < 2; ++i) whole.DC(i == 0 ? 10 : -20), whole.AC(0, 7), whole.EOB();
  whole.Align();
  whole.EOI();
  DecodedImage complete = DecodeJPEG(whole.out);
  ASSERT_FALSE(complete.failure.raised) << complete.text;
  // Dropping two bytes removes just the EOI marker, and all blocks are still complete.
  std::vector<uint8_t> cut(whole.out.begin(), whole.out.end() - 2);
  DecodedImage open = DecodeJPEG(cut);
  EXPECT_FALSE(open.failure.raised) << open.text;
  EXPECT_EQ(open.pixels, complete.pixels);
  // Cut inside the entropy-coded data, the file is still refused.
  std::vector<uint8_t> shorter(whole.out.begin(), whole.out.end() - 4);
  // The blocks take 55 bits, padded to 7 bytes. Two more bytes cut off take the second block's
  // end-of-block code with them, so that block cannot be finished.
  EXPECT_TRUE(DecodeJPEG(shorter).failure.raised);

  // The same samples in one scan and in a scan per component.
  auto colour = [](bool separate) {
    JPEGAssembler a;
    a.SOI();
    a.DQT(0, 8);
    a.SOF(8, 16, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
    a.DHT(0);
    if (separate) {
      for (int id = 1; id <= 3; ++id) {
        a.SOS({{id, 0}});
        // Each component gets the same differences in the same order as in the interleaved form
        // below, so the pixels must agree. A scan ends on a byte boundary because a marker follows
        // it.
        for (int block = 0; block < 2; ++block) a.DC(block == 0 ? id * 10 : -id * 5), a.AC(0, id), a.EOB();
        a.Align();
        if (id == 1) a.DHT(0);  // tables may come between the scans
      }
    } else {
      a.SOS({{1, 0}, {2, 0}, {3, 0}});
      for (int block = 0; block < 2; ++block)
        for (int id = 1; id <= 3; ++id) a.DC(block == 0 ? id * 10 : -id * 5), a.AC(0, id), a.EOB();
      a.Align();
    }
    a.EOI();
    return a.out;
  };
  DecodedImage interleaved = DecodeJPEG(colour(false));
  ASSERT_FALSE(interleaved.failure.raised) << interleaved.text;
  DecodedImage separate = DecodeJPEG(colour(true));
  ASSERT_FALSE(separate.failure.raised) << separate.text;
  EXPECT_EQ(separate.info.channels, 3);
  EXPECT_EQ(separate.pixels, interleaved.pixels);
  // A frame whose last component never comes is refused.
  JPEGAssembler missing;
  missing.SOI();
  missing.DQT(0, 8);
  missing.SOF(8, 8, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}});
  missing.DHT(0);
  // Components 1 and 2 arrive whole; only the third has no scan before EOI.
  for (int id = 1; id <= 2; ++id) {
    missing.SOS({{id, 0}});
    missing.DC(id), missing.EOB();
    missing.Align();
  }
  missing.EOI();
  DecodedImage incomplete = DecodeJPEG(missing.out);
  EXPECT_TRUE(incomplete.failure.raised);
  EXPECT_EQ(incomplete.failure.error, kJPEGReadErr);
}

// Random coefficients (every AC size, runs and run extensions, long codes
// past the one-look-up width) in the frame layout `sampling` (h x 16 + v of
// each component), 37 x 29 pixels, MCUs in restart intervals of `interval`.
std::vector<uint8_t> RandomCoefficientsJPEG(std::initializer_list<int> sampling, int transform, int interval,
                                            uint32_t seed) {
  JPEGAssembler a;
  a.SOI();
  a.App14(transform);
  a.DQT(0, 4);
  const int rows = 29, columns = 37;
  std::vector<JPEGAssembler::Comp> comps;
  int hMax = 1, vMax = 1, id = 1;
  for (int hv : sampling) {
    comps.push_back({id++, hv, 0});
    hMax = std::max(hMax, hv >> 4);
    vMax = std::max(vMax, hv & 15);
  }
  // The segment is built by hand because SOF takes a fixed list, while the components here depend
  // on the argument. Both image sides are below 256, so their high bytes are 0.
  std::vector<uint8_t> sof{8, 0, uint8_t(rows), 0, uint8_t(columns), uint8_t(comps.size())};
  for (auto& c : comps) sof.insert(sof.end(), {uint8_t(c.id), uint8_t(c.hv), 0});
  a.Segment(0xC0, sof);
  a.DHT(0);
  if (interval > 0) a.DRI(interval);
  std::vector<uint8_t> sos{uint8_t(comps.size())};
  for (auto& c : comps) sos.insert(sos.end(), {uint8_t(c.id), 0});
  sos.insert(sos.end(), {0, 63, 0});
  a.Segment(0xDA, sos);
  uint32_t state = seed;
  // Gives 0 to n - 1. The file depends on the seed and on the sequence of these calls, so adding
  // or moving one below changes the pixels and breaks the stored fingerprints.
  auto next = [&](int n) { return int(((state = state * 1664525u + 1013904223u) >> 8) % uint32_t(n)); };
  // Both divisions round up, so partial MCUs at the edges count. With 2 x 2 luminance an MCU is 16
  // x 16, and 37 x 29 pixels need 3 x 2 = 6.
  const int mcus = ((rows + 8 * vMax - 1) / (8 * vMax)) * ((columns + 8 * hMax - 1) / (8 * hMax));
  for (int m = 0; m < mcus; ++m) {
    // A restart goes between intervals, never before the first MCU or after the last. With an
    // interval of 2, MCU 2 is preceded by RST0 and MCU 4 by RST1; the number wraps after 7.
    if (interval > 0 && m > 0 && m % interval == 0) a.RST((m / interval - 1) & 7);
    for (auto& c : comps)
      for (int b = 0; b < (c.hv >> 4) * (c.hv & 15); ++b) {
        a.DC(next(121) - 60);
        int k = 1;
        while (k <= 63 && next(8) != 0) {
          int run = next(4) == 0 ? next(40) : next(3);
          while (run >= 16 && k + 16 <= 63) a.ZRL(), run -= 16, k += 16;
          // The code holds a run of at most 15, and the value must not land past position 63. At k
          // = 60 a run of 10 is cut to 3.
          run = std::min(run & 15, 63 - k);
          // The magnitude is 1 to 2^s - 1 for a random s of 1 to 10, so it reaches at most 1023,
          // the largest value of size 10.
          const int v = (1 + next((1 << (1 + next(10))) - 1)) * (next(2) ? 1 : -1);
          a.AC(run, JPEGAssembler::Size(v) > 10 ? 1 : v);
          k += run + 1;
        }
        // A block whose last value sits at position 63 leaves k at 64 and takes no end-of-block
        // code.
        if (k <= 63) a.EOB();
      }
  }
  a.Align();
  a.EOI();
  return a.out;
}

// Decoding is defined by its output: faster decoding must give the same
// pixels. Fingerprints of the pixels decoded before the decoder's kernels
// were changed, for the encoder's own files (grey, RGB at 2:1 and 1:1,
// CMYK; photo-like and noise, every index) and for random coefficients in
// other layouts.
TEST(JPEGDecoder, DecodesTheSamePixelsAsBefore) {
  // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only partly
  // shown.
  const int w = 67, h = 45;
  const struct {
    int colours;
    bool noise;
    uint64_t fingerprint;
  } encoded[] = {{1, false, 0xfddef0dc3fe9a710ull}, {3, false, 0xd8a142f66ae5d53cull}, {4, false, 0xaa3ac667c244edd3ull},
                 {1, true, 0xf7816dba44cd17e4ull},  {3, true, 0x85e82d14dc87a48cull},  {4, true, 0xd2a4397418377a00ull}};
  for (const auto& c : encoded) {
    std::vector<uint8_t> src = PhotoLikeImage(w, h, c.colours, 7);
    if (c.noise) {
      uint32_t state = 12345;
      for (uint8_t& b : src) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    }
    std::vector<uint8_t> all;
    // The pixels of all seven indexes go into one fingerprint, so a mismatch does not tell which
    // index changed.
    for (int index = 0; index <= 6; ++index) {
      DecodedImage d = DecodeJPEG(EncodeJPEG(src, w, h, c.colours, index));
      ASSERT_FALSE(d.failure.raised) << d.text;
      all.insert(all.end(), d.pixels.begin(), d.pixels.end());
    }
    // The message prints the fingerprint actually found, in hexadecimal like the table.
    EXPECT_EQ(Fingerprint(all), c.fingerprint) << c.colours << " colours, noise " << c.noise << ": 0x" << std::hex
                                               << Fingerprint(all);
  }
  const struct {
    std::initializer_list<int> sampling;
    int transform, interval;
    uint64_t fingerprint;
  } random[] = {
      {{0x22, 0x11, 0x11}, 1, 0, 0xd18ccbf2cb115ab8ull},
      {{0x21, 0x11, 0x11}, 1, 2, 0xa5a3a87f83b53574ull},
      {{0x12, 0x11, 0x11}, 1, 0, 0xe1dbd6fc06dbc708ull},
      {{0x11, 0x11, 0x11}, 1, 3, 0xe64c3b8ab3285cf2ull},
      {{0x11, 0x11, 0x11}, 0, 0, 0x271e8853d3fafa67ull},
      {{0x22, 0x11, 0x11, 0x22}, 2, 0, 0x5bba87e2df40f24eull},
      {{0x11}, 0, 5, 0x0f673bf331dc7ba5ull},
      {{0x41, 0x21, 0x11}, 1, 0, 0x7922ca4b34ab8b40ull},
  };
  uint32_t seed = 1;
  for (const auto& c : random) {
    // The seed follows the order of the table, so a row put in anywhere but at the end gives the
    // rows after it other coefficients and other fingerprints.
    DecodedImage d = DecodeJPEG(RandomCoefficientsJPEG(c.sampling, c.transform, c.interval, seed++));
    ASSERT_FALSE(d.failure.raised) << d.text;
    EXPECT_EQ(Fingerprint(d.pixels), c.fingerprint) << "layout " << seed - 1 << ": 0x" << std::hex
                                                    << Fingerprint(d.pixels);
  }
}

}  // namespace
