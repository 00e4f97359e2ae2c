// The flattened output copy: the mode each kind gives, the size and
// resolution of a scaled copy, the print settings carried over, the
// conversions into the kind's mode and the copy freed by its owner.
#include <gtest/gtest.h>

#include "formats/postscript/OutputDocument.h"
#include "formats/postscript/OutputPictureServices.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/imagedata/PlainGreyConversion.h"

namespace {

class OutputDocumentTest : public PostScriptDocumentFixture {
 protected:
  void SetUp() override {
    PostScriptDocumentFixture::SetUp();
    UsePlainGreyConversion();
    // Plain stand-ins of the operations: nearest sampling, a threshold, a
    // palette of greys.
    OutputPictureServices& services = GetOutputPictureServices();
    services.resample = [](const PlaneRef& source, const PlaneRef& destination, const LongRect& from,
                           const LongRect& to, bool nearest) {
      // Each call handles one plane, so scaling an RGB document counts three times.
      ++Resamples();
      if (!nearest) ++Interpolated();
      const Samples in = Rows(*source, from);
      const int32_t sw = from.right - from.left, sh = from.bottom - from.top;
      const int32_t dw = to.right - to.left, dh = to.bottom - to.top;
      Samples out(size_t(dw * dh));
      // Multiplying before dividing keeps the fraction until the final rounding down. From 200
      // rows to 100, row 99 is taken from row 198; dividing first would lose the scale whenever it
      // is not a whole number.
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x) out[size_t(y * dw + x)] = in[size_t((y * sh / dh) * sw + x * sw / dw)];
      SetRows(*destination, to, out);
    };
    services.grayToBitmap = [](const PlaneRef& gray, const PlaneRef& bits, const LongRect& from, const LongRect& to,
                               int16_t method) {
      // Any bitmap conversion that asks for another method fails the test that caused it.
      EXPECT_EQ(method, 3);
      const Samples in = Rows(*gray, from);
      const int32_t sw = from.right - from.left, sh = from.bottom - from.top;
      // Bitmap rows are padded to whole bytes: 75 pixels take 10 bytes and 12 pixels take 2.
      const int32_t dw = to.right - to.left, dh = to.bottom - to.top, rowBytes = (dw + 7) / 8;
      Samples out(size_t(rowBytes * dh), 0);
      // Samples below 128 set a bit, highest bit first, so a dark pixel at x = 10 sets 0x20 in the
      // second byte of its row. The rows start out as zero, which leaves light pixels clear.
      for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
          if (in[size_t((y * sh / dh) * sw + x * sw / dw)] < 128)
            out[size_t(y * rowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
      SetRows(*bits, to, out);
    };
    services.loadSystemPalette = [](ColorTable768& table) {
      // Each third of the table becomes a ramp from 0 to 255, so entry n is the grey n in all
      // three colours.
      for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i % 256);
    };
    // The counters are static and outlive a test, so each test has to start them at zero.
    Resamples() = Interpolated() = 0;
  }
  void TearDown() override {
    GetOutputPictureServices() = OutputPictureServices{};
    PostScriptDocumentFixture::TearDown();
  }
  static int& Resamples() {
    static int n = 0;
    return n;
  }
  static int& Interpolated() {
    static int n = 0;
    return n;
  }

  // A raised failure is recorded as a test failure and an empty reference is returned.
  OutputDocumentRef Copy(TImageDocument& document, int32_t height, int32_t width, int16_t kind, bool grayOrCMYK,
                         bool at72 = false) {
    OutputDocumentRef copy;
    const CaughtFailure caught = CatchAnyFailure(
        [&] { copy = MakeOutputDocumentCopy(document, height, width, kind, grayOrCMYK, at72); });
    EXPECT_FALSE(caught.raised) << caught.error;
    return copy;
  }
};

TEST_F(OutputDocumentTest, EachKindGivesItsMode) {
  struct Case {
    int16_t kind;
    bool flag;
    // With the flag set, the listed kinds give one mode whatever the source is: 4 for kind 1, and
    // 1 for kinds 0 and 3. Without it, kind 2 turns mode 8 into 2 and mode 9 into 3, but keeps 7
    // as 1.
    ImageMode modes[10];  // the target of each source mode 0..9
  } cases[] = {
      {0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, false, {0, 1, 2, 2, 2, 2, 2, 1, 2, 2}},
      {2, false, {0, 1, 2, 3, 3, 3, 3, 1, 2, 3}},
      {3, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {4, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {5, false, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {0, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {1, true, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {3, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases)
    for (ImageMode source = 0; source < 10; ++source)
      EXPECT_EQ(OutputTargetMode(source, c.kind, c.flag), c.modes[source])
          << "kind " << c.kind << (c.flag ? " with the flag" : "") << " from mode " << source;
}

TEST_F(OutputDocumentTest, ScaledCopiesTakeTheAskedSize) {
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 200, 300);
  // Resolutions are 16.16 fixed point. The copy's resolution shrinks with its size, so the printed
  // size stays the same: 144 at half size gives 72, and at a quarter 36.
  rgb->SetResolution(144 << 16);
  TImageDocument* grey16 = NoiseDocument(kModeGrayscale, 1, 20, 30, 16);
  TImageDocument* bitmap = NoiseDocument(kModeBitmap, 1, 1000, 1000, 1);
  // The unscaled case asks for more pixels than the source has and gets the source's size and
  // resolution. The bitmap shrinks to a fifth, so its 72 becomes just under 14.4.
  struct Case {
    const char* name;
    TImageDocument* document;
    int32_t height, width;
    int16_t kind;
    bool flag;
    ImageMode mode;
    int16_t depth;
    int32_t resolution;
  } cases[] = {
      {"RGB at half size", rgb, 100, 150, 2, false, kModeRGB, 8, 72 << 16},
      {"RGB indexed preview", rgb, 100, 150, 1, false, kModeIndexed, 8, 72 << 16},
      {"RGB bitmap", rgb, 50, 75, 0, false, kModeBitmap, 1, 36 << 16},
      {"RGB grey", rgb, 100, 150, 0, true, kModeGrayscale, 8, 72 << 16},
      {"RGB unscaled", rgb, 1000, 1000, 3, false, kModeRGB, 8, 144 << 16},
      {"16-bit at its own size", grey16, 20, 30, 3, false, kModeGrayscale, 8, 72 << 16},
      {"bitmap", bitmap, 200, 200, 0, false, kModeBitmap, 1, 0x0E6658},
  };
  for (const Case& c : cases) {
    OutputDocumentRef copy = Copy(*c.document, c.height, c.width, c.kind, c.flag);
    ASSERT_TRUE(copy) << c.name;
    const LongRect& b = c.document->BoundsRef();
    // A copy is never larger than its source: 1000 x 1000 asked of the 200 x 300 document gives
    // 200 x 300. Taking bottom and right as the size relies on bounds that start at 0,0.
    const int32_t height = std::min(c.height, b.bottom), width = std::min(c.width, b.right);
    EXPECT_EQ(copy->BoundsRef(), (LongRect{0, 0, height, width})) << c.name;
    EXPECT_EQ(copy->Mode(), c.mode) << c.name;
    EXPECT_EQ(copy->Depth(), c.depth) << c.name;
    EXPECT_EQ(copy->GetChannelRef(0)->Depth(), c.depth) << c.name;
    EXPECT_EQ(copy->GetChannelRef(0)->Bounds(), copy->BoundsRef()) << c.name;
    EXPECT_EQ(copy->Resolution(), c.resolution) << c.name;
    EXPECT_EQ(copy->FormatIndex(), -1) << c.name;
  }
  // The 72-dpi flag, and the 16-bit copy made of the high bytes.
  EXPECT_EQ(Copy(*rgb, 100, 150, 2, false, true)->Resolution(), 72 << 16);
  EXPECT_EQ(Plane(*Copy(*grey16, 20, 30, 3, false), 0), Plane(*grey16, 0));
  // The smaller of the two ratios counts: 100 to 50 is 2 and 3000 to 100 is 30, which gives 2. The
  // last case would be 3000 and is held at 15.
  EXPECT_EQ(BitmapReductionFactor(1000, 1000, 200, 200), 5);
  EXPECT_EQ(BitmapReductionFactor(100, 3000, 50, 100), 2);
  EXPECT_EQ(BitmapReductionFactor(30000, 30000, 10, 10), 15);
}

TEST_F(OutputDocumentTest, ColourPreviewsInterpolateAndIndexedOnesUseTheSystemPalette) {
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 200, 300);
  Copy(*rgb, 100, 150, 2, false);
  // One call for each of the three colour planes, and all of them interpolated.
  EXPECT_EQ(Resamples(), 3);
  EXPECT_EQ(Interpolated(), 3);
  OutputDocumentRef indexed = Copy(*rgb, 100, 150, 1, false);
  EXPECT_EQ(Interpolated(), 3) << "other kinds sample the nearest pixel";
  for (int i = 0; i < 768; ++i) ASSERT_EQ(indexed->ColorTable()[size_t(i)], uint8_t(i % 256));
  TImageDocument* palette = NoiseDocument(kModeIndexed, 1, 200, 300);
  // Indexes are only places in a table, so a value blended from two of them could name an
  // unrelated colour.
  Copy(*palette, 100, 150, 2, false);
  EXPECT_EQ(Interpolated(), 3) << "an indexed source is never interpolated";
}

TEST_F(OutputDocumentTest, ConversionsIntoTheKindsMode) {
  const int32_t w = 12, h = 9;
  // RGB to grey: the colour model's luminance.
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, h, w);
  OutputDocumentRef grey = Copy(*rgb, h, w, 0, true);
  ASSERT_EQ(grey->Mode(), kModeGrayscale);
  EXPECT_NE(Plane(*grey, 0), Plane(*rgb, 0));
  // Indexed to bitmap through the table's greys.
  TImageDocument* indexed = NoiseDocument(kModeIndexed, 1, h, w);
  // All three colours of an entry are equal, so indexes below 100 are black and the others white.
  // That leaves no grey near the threshold, and each bit can be foretold from its index alone.
  for (int i = 0; i < 256; ++i) indexed->ColorTable()[size_t(i)] = indexed->ColorTable()[size_t(256 + i)] =
                                     indexed->ColorTable()[size_t(512 + i)] = uint8_t(i < 100 ? 0 : 255);
  OutputDocumentRef bits = Copy(*indexed, h, w, 0, false);
  ASSERT_EQ(bits->Mode(), kModeBitmap);
  const Samples index = Plane(*indexed, 0), packed = Plane(*bits, 0);
  // Rows of 12 pixels take 2 bytes, hence the y * 2.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      EXPECT_EQ((packed[size_t(y * 2 + x / 8)] & (0x80 >> (x % 8))) != 0, index[size_t(y * w + x)] < 100);
  // A CMYK source for an RGB preview: the screen colours.
  TImageDocument* cmyk = NoiseDocument(kModeCMYK, 4, h, w);
  // The four ink channels must become three, with none left over as an extra channel.
  OutputDocumentRef screen = Copy(*cmyk, h, w, 2, false);
  ASSERT_EQ(screen->Mode(), kModeRGB);
  EXPECT_EQ(screen->GetStoredChannelCount(), 3);
  // Kind 3 keeps a multichannel document's mode.
  TImageDocument* multi = NoiseDocument(kModeMultichannel, 2, h, w);
  OutputDocumentRef same = Copy(*multi, h, w, 3, false);
  EXPECT_EQ(same->Mode(), kModeMultichannel);
  EXPECT_EQ(Plane(*same, 0), Plane(*multi, 0));
}

TEST_F(OutputDocumentTest, PrintSettingsAreCarriedOver) {
  TImageDocument* document = NoiseDocument(kModeRGB, 3, 40, 60);
  DocumentPrintSettings& print = document->PrintSettings();
  // Values are set by hand before copying, down to a single curve point, so that the comparisons
  // below have something particular to find in the copy.
  print.flags[kPrintCropMarks] = true;
  print.flags[kPrintCaption] = false;
  print.background = TColorValue::RGB8(10, 20, 30);
  print.borderWidth = 0x2000;
  print.bleedWidth = 0x1000;
  print.colorScreens.flags.usePrinterDefault = false;
  print.grayTransfer.flag = true;
  print.colorTransfer.curves[2][5] = 77;
  document->GrayRange() = TGrayRange{5, 250};
  document->SetResolutionUnit(2);
  // Height 40 with width 60 is the document's own size, and 20 with 30 is half of it, so the
  // settings are checked on an unscaled and on a scaled copy.
  for (int32_t size : {40, 20}) {
    OutputDocumentRef copy = Copy(*document, size, size * 3 / 2, 3, false);
    const DocumentPrintSettings& carried = copy->PrintSettings();
    EXPECT_EQ(carried.flags, print.flags);
    EXPECT_TRUE(carried.background.IsEqual(print.background));
    EXPECT_EQ(carried.borderWidth, print.borderWidth);
    EXPECT_EQ(carried.bleedWidth, print.bleedWidth);
    EXPECT_EQ(carried.colorScreens, print.colorScreens);
    EXPECT_EQ(carried.grayTransfer, print.grayTransfer);
    EXPECT_EQ(carried.colorTransfer, print.colorTransfer);
    EXPECT_EQ(copy->GrayRange(), document->GrayRange());
    EXPECT_EQ(copy->ResolutionUnit(), 2);
  }
}

TEST_F(OutputDocumentTest, AFailedCopyIsFreedAndTheDocumentKept) {
  TImageDocument* document = NoiseDocument(kModeRGB, 3, 40, 60);
  const Samples before = Plane(*document, 1);
  // The failure is raised inside the first resampling call, when the copy is already being made.
  GetOutputPictureServices().resample = [](const PlaneRef&, const PlaneRef&, const LongRect&, const LongRect&, bool) {
    RaiseFailure(-108, 0);
  };
  OutputDocumentRef copy;
  const CaughtFailure caught = CatchAnyFailure([&] { copy = MakeOutputDocumentCopy(*document, 20, 30, 2, false, false); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, -108);
  // The assignment is never reached, so the caller's reference stays empty and owns nothing.
  EXPECT_FALSE(copy);
  EXPECT_EQ(Plane(*document, 1), before);
  // Without the operations' routines a scaled copy cannot be made.
  GetOutputPictureServices() = OutputPictureServices{};
  EXPECT_EQ(CatchAnyFailure([&] { MakeOutputDocumentCopy(*document, 20, 30, 2, false, false); }).error,
            kUnimplemented);
}

}  // namespace
