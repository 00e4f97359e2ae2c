// The EPS format's rules: the options resource 1021 both ways, the
// dialog's pop-up items of each option, the preference unit "epsf", which
// documents the format writes, and the preview kind a mode can have.
#include <gtest/gtest.h>

#include "formats/eps/EPSFormat.h"
#include "tests/color/StreamBytes.h"
#include "tests/formats/eps/EPSTestSupport.h"

namespace {

std::vector<uint8_t> ResourceOf(const EPSOptions& options) {
  std::vector<uint8_t> bytes(kEPSOptionsResourceSize);
  EPSOptionsToResource(options, bytes.data());
  return bytes;
}

TEST(EPSOptionsTest, PreviewKindsAndTheResourceBytes) {
  const std::vector<uint8_t> formatAndDepth[6] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
  for (uint8_t kind = 0; kind < 6; ++kind) {
    EPSOptions options;
    options.previewKind = kind;
    options.includeScreens = 1;
    options.dcsMode = kEPSDCSGrayComposite;
    const auto bytes = ResourceOf(options);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2), formatAndDepth[kind]) << int(kind);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()), (std::vector<uint8_t>{1, 0, 0, 2}));
    EPSOptions read;
    EPSOptionsFromResource(bytes, kModeRGB, read);
    EXPECT_EQ(read.previewKind, kind);
  }
  struct Case {
    std::vector<uint8_t> bytes;
    ImageMode mode;
    EPSOptions expected;
  } cases[] = {
      // Any other depth of a TIFF preview is 8-bit; of a PICT one 8-bit too.
      {{1, 7, 0, 0, 0, 0}, kModeRGB, {kEPSTIFF8BitPreview, 0, 0, 0, 0, 0}},
      {{2, 9, 0, 0, 0, 0}, kModeRGB, {kEPSPICT8BitPreview, 0, 0, 0, 0, 0}},
      {{0, 2, 0, 0, 0, 0}, kModeRGB, {kEPSNoPreview, 0, 0, 0, 0, 0}},
      // Bitmap documents take the transparent whites only, the others screens
      // and transfer only; CMYK documents alone the DCS mode.
      {{1, 0, 1, 1, 1, 3}, kModeBitmap, {kEPSTIFF1BitPreview, 0, 0, 0, 0, 1}},
      {{1, 0, 1, 1, 1, 3}, kModeRGB, {kEPSTIFF1BitPreview, 0, 0, 1, 1, 0}},
      {{1, 0, 1, 1, 1, 3}, kModeCMYK, {kEPSTIFF1BitPreview, 3, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    EPSOptions read;
    EPSOptionsFromResource(c.bytes, c.mode, read);
    EXPECT_EQ(read, c.expected) << int(c.bytes[0]) << "," << int(c.bytes[1]) << " mode " << int(c.mode);
  }
  // Too short: nothing taken.
  EPSOptions untouched;
  EPSOptionsFromResource(std::vector<uint8_t>{2, 2, 1}, kModeRGB, untouched);
  EXPECT_EQ(untouched, EPSOptions{});
}

TEST(EPSOptionsTest, PopupItemsOfTheOptions) {
  const int16_t preview[6] = {1, 3, 4, 6, 7, 8}, encoding[6] = {1, 2, 4, 5, 6, 7}, dcs[4] = {1, 3, 4, 5};
  for (uint8_t v = 0; v < 6; ++v) {
    EXPECT_EQ(EPSPreviewItem(v), preview[v]);
    EXPECT_EQ(EPSPreviewOfItem(preview[v]), v);
    EXPECT_EQ(EPSEncodingItem(v), encoding[v]);
    EXPECT_EQ(EPSEncodingOfItem(encoding[v]), v);
  }
  for (uint8_t v = 0; v < 4; ++v) {
    EXPECT_EQ(EPSDCSItem(v), dcs[v]);
    EXPECT_EQ(EPSDCSOfItem(dcs[v]), v);
  }
  // Separators and items past the end give 0.
  for (int16_t item : {2, 5, 9}) EXPECT_EQ(EPSPreviewOfItem(item), 0) << item;
  for (int16_t item : {3, 8}) EXPECT_EQ(EPSEncodingOfItem(item), 0) << item;
  for (int16_t item : {2, 6}) EXPECT_EQ(EPSDCSOfItem(item), 0) << item;
}

TEST(EPSPrefsUnitTest, KeepsEncodingFlagsAndDCSButNotThePreview) {
  std::unique_ptr<TFileFormat> registered = CreateRegisteredEpsFormat();
  EPSOptions options = RegisteredEpsFormat()->Options();
  options.previewKind = kEPSTIFF8BitPreview;
  RegisteredEpsFormat()->SetOptions(options);
  EXPECT_FALSE(ReadBytesWith({3, 1, 0, 1, 2}, [](TStreamReader& reader) { EPSPrefsUnit().ReadBlock(&reader); }).raised);
  EXPECT_EQ(RegisteredEpsFormat()->Options(), (EPSOptions{kEPSTIFF8BitPreview, 2, 3, 1, 0, 1}));
  EXPECT_EQ(WrittenBytes([](TStreamWriter& writer) { EPSPrefsUnit().WriteBlock(writer); }),
            (std::vector<uint8_t>{3, 1, 0, 1, 2}));
  EXPECT_EQ(EPSPrefsUnit().Version(), 9);
  // Values the dialog never gives take their defaults.
  EXPECT_FALSE(ReadBytesWith({9, 2, 1, 7, 4}, [](TStreamReader& reader) { EPSPrefsUnit().ReadBlock(&reader); }).raised);
  EXPECT_EQ(RegisteredEpsFormat()->Options(), (EPSOptions{kEPSTIFF8BitPreview, 0, 0, 0, 1, 0}));
  EPSPrefsUnit().ReadBlock(nullptr);
  EXPECT_EQ(RegisteredEpsFormat()->Options(), (EPSOptions{kEPSTIFF8BitPreview, 0, 0, 0, 0, 0}));
}

class EPSFormatTest : public EPSDocumentFixture {};

TEST_F(EPSFormatTest, WhatTheFormatWritesAndThePreviewAModeGets) {
  struct Case {
    ImageMode mode;
    int16_t channels, depth;
    bool writes, requiresSaveAs;
  } cases[] = {
      {kModeBitmap, 1, 1, true, true},     {kModeGrayscale, 1, 8, true, false}, {kModeIndexed, 1, 8, true, true},
      {kModeRGB, 3, 8, true, true},        {kModeCMYK, 4, 8, true, true},       {kModeDuotone, 1, 8, true, true},
      {kModeLab, 3, 8, true, true},        {kModeMultichannel, 2, 8, false, true},
      {kModeGrayscale, 1, 16, false, false},
  };
  TEPSFormat format;
  for (const Case& c : cases) {
    TImageDocument* document = NoiseDocument(c.mode, c.channels, 4, 4, c.depth);
    EXPECT_EQ(format.CanWriteDocument(document, true), c.writes) << int(c.mode) << " " << c.depth;
    EXPECT_EQ(format.RequiresSaveAs(document), c.requiresSaveAs) << int(c.mode);
  }
  // An extra channel: a copy may be saved, the document itself not.
  TImageDocument* alpha = NoiseDocument(kModeRGB, 4, 4, 4);
  EXPECT_TRUE(format.CanWriteDocument(alpha, false));
  EXPECT_FALSE(format.CanWriteDocument(alpha, true));

  // PICT previews become TIFF 1-bit ones, and so does a bitmap's 8-bit one.
  struct Preview {
    uint8_t kind;
    int32_t rgb, bitmap;
  } previews[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}};
  TImageDocument* rgb = NoiseDocument(kModeRGB, 3, 4, 4);
  TImageDocument* bitmap = NoiseDocument(kModeBitmap, 1, 4, 4, 1);
  for (const Preview& p : previews) {
    EPSOptions options;
    options.previewKind = p.kind;
    format.SetOptions(options);
    EXPECT_EQ(format.CountChannelsToWriteFor(rgb), 3);
    format.EstimateWriteSize(rgb);
    EXPECT_EQ(format.GetEncodingCode(), p.rgb) << int(p.kind);
    format.EstimateWriteSize(bitmap);
    EXPECT_EQ(format.GetEncodingCode(), p.bitmap) << int(p.kind);
  }
  // JPEG data needs at least a byte; other data at least its own size.
  format.SetOptions(Options(kEPSNoPreview, kEPSJPEGLowEncoding));
  format.EstimateWriteSize(rgb);
  EXPECT_EQ(format.DataMinimum(), 1);
  format.SetOptions(Options(kEPSNoPreview, kEPSHexEncoding));
  format.EstimateWriteSize(rgb);
  EXPECT_GE(format.DataMinimum(), 2 * 4 * 16 + 1);
  EXPECT_EQ(format.DataMaximum() - format.DataMinimum(), 204800 - 1);
}

}  // namespace
