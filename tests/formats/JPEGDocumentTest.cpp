// JPEG files as documents: greyscale and RGB files open with the decoder's
// pixels, resolution and quality; CMYK and two-component files are refused;
// greyscale, RGB and CMYK documents save their composite with the quality
// block, a layered document its composite as a copy, and the size estimate
// counts what the file will hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "tests/formats/JPEGDocumentFixture.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/jpeg/JPEGAssembler.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "toolbox/EngineServices.h"

namespace {

using JPEGDocumentTest = JPEGDocumentFixture;

// The JFIF marker of our own files, with the density unit and values set.
void SetDensity(std::vector<uint8_t>& jpeg, uint8_t unit, uint16_t density) {
  // The offsets are fixed, so the JFIF marker has to follow the two-byte start marker directly:
  // the unit is byte 13 and the two densities are bytes 14 to 17, hence at least 18 bytes.
  ASSERT_GE(jpeg.size(), 18u);
  ASSERT_EQ(jpeg[3], 0xE0);
  jpeg[13] = unit;
  // Both densities get the same value, high byte first: 300 is 0x012C, so 0x01 goes to bytes 14
  // and 16 and 0x2C to bytes 15 and 17.
  jpeg[14] = jpeg[16] = uint8_t(density >> 8);
  jpeg[15] = jpeg[17] = uint8_t(density);
}

TEST_F(JPEGDocumentTest, GreyAndRGBFilesOpenWithTheDecodersPixels) {
  struct Case {
    int16_t colours;
    ImageMode mode;
    int width, height;
  } cases[] = {{1, kModeGrayscale, 300, 170}, {3, kModeRGB, 257, 131}, {3, kModeRGB, 1, 1}};
  // Neither 300x170 nor 257x131 divides evenly into 8x8 blocks (257 is 32 * 8 + 1), and 1x1 uses a
  // single pixel of its block, so padding has to be cut off at the right and bottom edges.
  for (const Case& c : cases) {
    const auto jpeg = EncodeJPEG(PhotoLikeImage(c.width, c.height, c.colours), c.width, c.height, c.colours, 4);
    // The codec's own decoding is the reference: JPEG loses detail, so the source photo would not
    // match exactly, but the document has to equal these samples byte for byte.
    const DecodedImage decoded = DecodeJPEG(jpeg);
    ASSERT_FALSE(decoded.failure.raised);
    Put("in.jpg", jpeg);
    TJPEGFormat format;
    TImageDocument* document = nullptr;
    const CaughtFailure caught = Read("in.jpg", format, document);
    ASSERT_FALSE(caught.raised) << caught.error;
    EXPECT_EQ(document->Mode(), c.mode);
    EXPECT_EQ(document->Depth(), 8);
    EXPECT_EQ(document->GetStoredChannelCount(), c.colours);
    EXPECT_EQ(document->BoundsRef(), (LongRect{0, 0, c.height, c.width}));
    EXPECT_EQ(Interleaved(*document), decoded.pixels) << c.width << "x" << c.height;
    EXPECT_EQ(document->Resolution(), 72 << 16);
  }
}

TEST_F(JPEGDocumentTest, ResolutionAndQualityComeFromTheFile) {
  struct Case {
    uint8_t unit;
    uint16_t density;
    uint8_t quality;  // resource 1030's value
    // Expected dots per inch in 16.16 fixed point: 100 dots per centimetre times 2.54 is 254, so
    // 254 << 16.
    int32_t resolution;
    // Quality the format should hold afterwards; a new format starts at 2, which is what remains
    // when 7 is ignored.
    int16_t kept;
  } cases[] = {
      {2, 100, 5, 254 << 16, 5},  // dots per centimetre
      {1, 300, 0, 300 << 16, 0},
      {0, 300, 6, 150 << 16, 6},  // an aspect ratio only: the document's own
      {1, 300, 7, 300 << 16, 2},  // a quality out of range is ignored
  };
  for (const Case& c : cases) {
    auto jpeg = EncodeJPEG(PhotoLikeImage(24, 16, 3), 24, 16, 3, 3,
                           Joined({ResourceBlock(kJPEGQualityResource, {0, c.quality})}));
    SetDensity(jpeg, c.unit, c.density);
    Put("r.jpg", jpeg);
    TJPEGFormat format;
    // Read() makes the document itself and leaves no moment to set 150 first; that starting value
    // shows whether unit 0 left the resolution alone.
    TImageDocument* document = NewDocument();
    document->SetResolution(150 << 16);
    auto file = File("r.jpg");
    ASSERT_FALSE(CatchAnyFailure([&] { format.ReadFile(document, file.get()); }).raised);
    file->CloseAll();
    EXPECT_EQ(document->Resolution(), c.resolution) << int(c.unit) << " " << c.density;
    EXPECT_EQ(format.Quality(), c.kept) << int(c.quality);
  }
}

TEST_F(JPEGDocumentTest, CMYKAndTwoComponentFilesAreRefused) {
  std::vector<int16_t> alerts;
  GetEngineServiceHooks().showAlertChecked = [&](int16_t alert) {
    alerts.push_back(alert);
    return 1;
  };
  Put("cmyk.jpg", EncodeJPEG(PhotoLikeImage(16, 16, 4), 16, 16, 4, 3));
  TJPEGFormat format;
  TImageDocument* document = nullptr;
  CaughtFailure caught = Read("cmyk.jpg", format, document);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0);  // silent, whatever the answer
  EXPECT_EQ(alerts, (std::vector<int16_t>{3150}));

  // Two components fail with a read error and no alert, unlike CMYK, which alerts and then fails
  // with error 0; the alert count of 1 at the end covers this file and the wide one.
  Put("two.jpg", TwoComponentJPEG());
  caught = Read("two.jpg", format, document);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kJPEGReadErr);

  // Sides beyond the document's limits are refused as a damaged file
  // before any plane is made.
  auto wide = EncodeJPEG(std::vector<uint8_t>(8 * 8, 128), 8, 8, 1, 3);
  // Finds the baseline frame header FF C0. Counted from there, the length takes bytes 2 and 3, the
  // sample precision byte 4, the height bytes 5 and 6 and the width bytes 7 and 8.
  size_t sof = 0;
  while (sof + 1 < wide.size() && !(wide[sof] == 0xFF && wide[sof + 1] == 0xC0)) ++sof;
  wide[sof + 7] = 0x75, wide[sof + 8] = 0x31;  // 30001 columns
  Put("wide.jpg", wide);
  caught = Read("wide.jpg", format, document);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, kJPEGReadErr);
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(JPEGDocumentTest, DocumentsSaveTheirCompositeWithQualityAndResolution) {
  struct Case {
    ImageMode mode;
    int16_t colours;
    int16_t quality;
    int32_t resolution;
    // Least acceptable PSNR in decibels against the source pixels; it drops with the quality, from
    // 37 at 6 to 24 at 2, as coarser quantization loses more.
    double floor;
  } cases[] = {
      {kModeGrayscale, 1, 6, 300 << 16, 37},
      {kModeRGB, 3, 4, (144 << 16) + 0x8000, 32},  // 144.5 rounds to 145
      {kModeCMYK, 4, 2, 72 << 16, 24},
  };
  const int width = 200, height = 150;
  for (const Case& c : cases) {
    const auto pixels = PhotoLikeImage(width, height, c.colours, 9);
    TImageDocument* document = Filled(c.mode, c.colours, width, height, pixels, c.resolution);
    TJPEGFormat format;
    format.SetQuality(c.quality);
    const CaughtFailure caught = Write(document, format, "out.jpg");
    ASSERT_FALSE(caught.raised) << caught.error;
    const DecodedImage decoded = DecodeJPEG(Get("out.jpg"));
    ASSERT_FALSE(decoded.failure.raised) << decoded.text;
    EXPECT_EQ(decoded.info.channels, c.colours);
    EXPECT_EQ(decoded.info.width, width);
    EXPECT_EQ(decoded.info.height, height);
    EXPECT_GE(PSNR(pixels, decoded.pixels), c.floor) << "mode " << c.mode;
    if (c.colours == 4) {
      EXPECT_EQ(decoded.resolution, 0);  // no JFIF marker
    } else {
      // The JFIF density is a whole number, so the expected value adds one half and clears the
      // fraction: 144.5 becomes 145.0, while 300.0 stays as it is.
      EXPECT_EQ(decoded.resolution, (c.resolution + 0x8000) & ~0xFFFF);
    }
    // The quality block is in the file's resources and comes back.
    ASSERT_TRUE(decoded.resources.has_value());
    const auto block = ResourceBlock(kJPEGQualityResource, {0, uint8_t(c.quality)});
    EXPECT_NE(std::search(decoded.resources->begin(), decoded.resources->end(), block.begin(), block.end()),
              decoded.resources->end());
    EXPECT_EQ(format.ResourceBuffer(), nullptr);  // released after the write
  }
}

TEST_F(JPEGDocumentTest, ALayeredDocumentSavesItsCompositeAsACopy) {
  const int width = 300, height = 200;  // several tiles each way
  TImageDocument* document = NewDocument();
  ASSERT_FALSE(CatchAnyFailure([&] {
                 document->SetImageAttributes({height, width}, kModeRGB, 8, 3, -108);
                 document->AllocateChannels(false, true);
               }).raised);
  // An opaque photo over a layer of noise: the composite is the photo.
  const auto photo = PhotoLikeImage(width, height, 3, 2);
  SheetRef layers[2];
  for (int n = 0; n < 2; ++n) {
    ASSERT_FALSE(CatchAnyFailure([&] {
                   NewSheetFromOptions(layers[n], *document, SheetOptions{}, true, false, false);
                 }).raised);
    for (int16_t c = 0; c < 3; ++c) {
      Samples plane(size_t(width) * size_t(height));
      // Layer 0 gets a repeating ramp, i * 7 + c cut to eight bits, so sample 37 of channel 0
      // holds 259 - 256 = 3; layer 1 gets the photo.
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = n == 1 ? photo[i * 3 + size_t(c)] : uint8_t(i * 7 + c);
      SetRows(*layers[n]->GetColorRef(c, kLivePlanes), document->BoundsRef(), plane);
    }
    // The value 255 makes both layers opaque; with lower values in the photo's layer, noise would
    // mix into the composite and pull the PSNR down.
    layers[n]->GetTransparencyRef(kLivePlanes)->FillAll(255);
  }
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // A higher index lies further up: layers[1] goes in above layers[0], and swapping
                 // them would leave the noise as the composite.
                 document->GetLayeredImage()->InsertLayer(0, layers[0], 0);
                 document->GetLayeredImage()->InsertLayer(1, layers[1], 0);
               }).raised);
  TJPEGFormat format;
  EXPECT_FALSE(format.CanWriteDocument(document, true));  // the layers would be lost
  EXPECT_TRUE(format.CanWriteDocument(document, false));
  format.SetQuality(6);
  const CaughtFailure caught = Write(document, format, "layered.jpg");
  ASSERT_FALSE(caught.raised) << caught.error;
  const DecodedImage decoded = DecodeJPEG(Get("layered.jpg"));
  ASSERT_FALSE(decoded.failure.raised) << decoded.text;
  EXPECT_GE(PSNR(photo, decoded.pixels), 37);
}

TEST_F(JPEGDocumentTest, WhatCanBeWrittenAndHowMuch) {
  struct Case {
    ImageMode mode;
    int16_t depth, channels;
    bool asDocument, copy;
    // Expected channel count for the file; modes that cannot be written still yield 1, so the size
    // estimate below is checked for them too.
    int16_t written;
  } cases[] = {
      {kModeGrayscale, 8, 1, true, true, 1},
      {kModeRGB, 8, 3, true, true, 3},
      {kModeCMYK, 8, 4, true, true, 4},
      {kModeRGB, 8, 4, false, true, 3},  // an extra channel is lost in a copy only
      {kModeGrayscale, 16, 1, false, false, 1},
      {kModeIndexed, 8, 1, false, false, 1},
      {kModeLab, 8, 3, false, false, 1},
      {kModeMultichannel, 8, 2, false, false, 1},
      {kModeBitmap, 1, 1, false, false, 1},
  };
  for (const Case& c : cases) {
    TImageDocument* document = NewDocument();
    ASSERT_FALSE(CatchAnyFailure([&] {
                   document->InitializeImage(30, 40, c.mode, c.depth, 72 << 16, c.channels, false);
                 }).raised);
    TJPEGFormat format;
    EXPECT_EQ(format.CanWriteDocument(document, true), c.asDocument) << "mode " << c.mode;
    EXPECT_EQ(format.CanWriteDocument(document, false), c.copy) << "mode " << c.mode;
    EXPECT_EQ(format.CountChannelsToWriteFor(document), c.written) << "mode " << c.mode;
    ASSERT_FALSE(CatchAnyFailure([&] { format.EstimateWriteSize(document); }).raised);
    EXPECT_EQ(format.DataMinimum(), format.InlineResourceSize() + 1);
    // The spread is one byte per written sample plus 2047: three channels of 30 * 40 give 3600 +
    // 2047 = 5647. Depth plays no part, so the 16-bit and 1-bit cases both give 1200 + 2047 =
    // 3247.
    EXPECT_EQ(format.DataMaximum() - format.DataMinimum(), c.written * 30 * 40 + 2047);
    // Signature 4, identifier 2, empty padded name 2, length 4 and the two-byte quality make 14.
    EXPECT_GE(format.InlineResourceSize(), 14);  // the quality block at least
  }
}

TEST_F(JPEGDocumentTest, FileInformationTravelsInTheApplicationMarkers) {
  TImageDocument* document = Filled(kModeRGB, 3, 16, 8, PhotoLikeImage(16, 8, 3, 2));
  auto info = std::make_unique<TFileInfo>();
  info->caption = std::vector<uint8_t>{'A', ' ', 'c', 'a', 'p', 't', 'i', 'o', 'n'};
  info->keywords = TFileInfo::TextList{CountedString("jpeg")};
  // Ownership moves to the document, so info is null from here on and the later comparison goes
  // through document->FileInfo().
  document->ExchangeFileInfo(std::move(info));
  TJPEGFormat format;
  ASSERT_FALSE(Write(document, format, "caption.jpg").raised);
  // A second format object reads the file, so nothing kept by the writing one can make the records
  // match.
  TJPEGFormat reading;
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Read("caption.jpg", reading, read);
  ASSERT_FALSE(caught.raised) << caught.error;
  EXPECT_TRUE(RecordsEqual(read->FileInfo(), document->FileInfo()));
}

}  // namespace
