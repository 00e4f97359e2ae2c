// The one-page PDF export: the page size, the objects and their order, the
// cross-reference table, the stream lengths, the image of every mode the
// format takes, and the format's place among the formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "color/ColorPixels.h"
#include "formats/postscript/PDFExport.h"
#include "formats/postscript/PDFFormat.h"
#include "formats/postscript/PostScriptOutput.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamWriter.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/jpeg/JPEGTestSupport.h"

namespace {

// Exports small documents through TPDFFormat into a real file and checks the bytes that come back.
// Photo builds a document, Export writes it and returns the PDF as a string, and StreamOf, Integer
// and Image pick that string apart by object number. Object 8 holds the page's drawing commands
// with its length in object 9, and object 5 holds the image with its length in object 6. The
// remaining tests call the format or the page-size function directly, for what it accepts, its
// size estimate and a write that fails.
class PDFFormatTest : public PostScriptDocumentFixture {
 protected:
  // A photo-like document of the mode: the picture's first channels, made
  // into the mode's samples.
  TImageDocument* Photo(ImageMode mode, int16_t channels, int32_t height, int32_t width, int16_t depth = 8) {
    // NoiseDocument also fills the colour table with random bytes. The loop below replaces the
    // channel samples but leaves that table, so indexed and duotone documents keep noisy colours.
    TImageDocument* document = NoiseDocument(mode, channels, height, width, depth, 3);
    const auto picture = PhotoLikeImage(width, height, 4, 2);
    for (int16_t c = 0; c < channels; ++c) {
      TTiledPlane& plane = *document->GetChannelRef(c);
      Samples rows(size_t(RowBytes(plane, plane.Bounds())) * size_t(height));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          // The picture has four interleaved bytes per pixel, so channel c reads byte c of each
          // pixel. The modulo lets a fifth channel reuse byte 0 instead of running into the next
          // pixel.
          const uint8_t v = picture[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c % 4)];
          const size_t i = size_t(y) * size_t(width) + size_t(x);
          if (depth == 16) {
            // The high byte comes first and carries the picture. The low byte is only a varying
            // filler, and Plane drops it when the expected values are built.
            rows[2 * i] = v;
            rows[2 * i + 1] = uint8_t(x * 13);
          } else if (depth == 1) {
            // Bits run from the high end of each byte, and a row takes (width + 7) / 8 bytes.
            // Column 10 is therefore bit 0x20 of the row's second byte. A dark sample, below 128,
            // sets its bit, because a set bit is black in a bitmap.
            if (v < 128) rows[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
          } else {
            rows[i] = v;
          }
        }
      if (depth == 1) {
        // Only the bits drawn above.
        Samples bits(rows.size(), 0);
        for (int32_t y = 0; y < height; ++y)
          for (int32_t x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t((width + 7) / 8) + size_t(x / 8);
            if (picture[(size_t(y) * size_t(width) + size_t(x)) * 4] < 128) bits[at] |= uint8_t(0x80 >> (x % 8));
          }
        rows = bits;
      }
      SetRows(plane, plane.Bounds(), rows);
    }
    return document;
  }

  // The file has to exist before it can be opened for writing, so an empty one is put there first.
  // It is closed before the bytes are read back. A failed write is reported with its error code,
  // but the function still returns whatever the file holds.
  std::string Export(TImageDocument* document) {
    TPDFFormat format;
    Put("page.pdf", {});
    auto file = File("page.pdf", kPermissionReadWrite);
    const CaughtFailure caught = CatchAnyFailure([&] { format.WriteFile(document, file.get()); });
    file->CloseAll();
    EXPECT_FALSE(caught.raised) << caught.error;
    const auto bytes = Get("page.pdf");
    return std::string(bytes.begin(), bytes.end());
  }

  // The bytes of an object's stream, from after "stream" and its LF up to
  // "endstream".
  static std::string StreamOf(const std::string& pdf, int object) {
    // The leading CR makes the object number match whole: without it, a search for object 5 would
    // also hit the end of "15 0 obj".
    const size_t at = pdf.find("\r" + std::to_string(object) + " 0 obj\r");
    EXPECT_NE(at, std::string::npos);
    // The 7 skips "stream" and its LF. The result keeps anything written before "endstream",
    // including a closing CR, which the length checks rely on.
    const size_t from = pdf.find("stream\n", at) + 7;
    return pdf.substr(from, pdf.find("endstream", from) - from);
  }
  static long Integer(const std::string& pdf, const std::string& after) {
    const size_t at = pdf.find(after);
    EXPECT_NE(at, std::string::npos) << after;
    // atol skips leading blanks and stops at the first character that is not a digit, so the text
    // after the number needs no trimming.
    return std::atol(pdf.c_str() + at + after.size());
  }
  // The image's pixels as a PDF reader's filters give them.
  static DecodedImage Image(const std::string& pdf) {
    // Object 5 is still ASCII85 text around the JPEG data. It goes to the decoder in that form, so
    // both filters named in the image's dictionary are exercised.
    const std::string data = StreamOf(pdf, 5);
    return DecodeJPEG(std::vector<uint8_t>(data.begin(), data.end()), true);
  }
};

// NoiseDocument sets 72 pixels per inch, so at first one pixel is one point and the page is 720 by
// 360. Raising the resolution shrinks the page and the matrix in the content stream together,
// while the image's Width and Height stay in pixels.
TEST_F(PDFFormatTest, PageIsTheImageAtItsResolution) {
  TImageDocument* document = Photo(kModeRGB, 3, 360, 720);
  std::string pdf = Export(document);
  EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.1\r");
  EXPECT_NE(pdf.find("\r/MediaBox [ 0 0 720 360 ]\r"), std::string::npos);
  EXPECT_EQ(StreamOf(pdf, 8), "q\r720 0 0 360 0 0 cm\r/I1 Do\rQ\r");
  EXPECT_NE(pdf.find("\r/Width 720\r/Height 360\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r"), std::string::npos);
  EXPECT_NE(pdf.find("\r/Filter [ /ASCII85Decode /DCTDecode  ]\r"), std::string::npos);
  EXPECT_NE(pdf.find("\r/Creator(Velna Lumicrafter)\r/CreationDate()\r"), std::string::npos);
  // The rest of the file before the first stream ends its lines with CR alone, so the very first
  // LF must be the one that closes the "stream" keyword.
  EXPECT_EQ(pdf.find('\n'), pdf.find("stream\n") + 6) << "the first LF follows \"stream\"";

  // Resolutions are 16.16 fixed-point numbers. At 144 per inch, 720 pixels become 720 * 72 / 144 =
  // 360 points.
  document->SetResolution(144 << 16);
  pdf = Export(document);
  EXPECT_NE(pdf.find("\r/MediaBox [ 0 0 360 180 ]\r"), std::string::npos);
  EXPECT_EQ(StreamOf(pdf, 8), "q\r360 0 0 180 0 0 cm\r/I1 Do\rQ\r");
  EXPECT_NE(pdf.find("\r/Width 720\r/Height 360\r"), std::string::npos);

  // A page that is not a whole number of points keeps its fraction.
  document->SetResolution(300 << 16);
  // 720 * 72 / 300 = 172.8 and 360 * 72 / 300 = 86.4. The trailing zeros of the four decimals are
  // dropped.
  pdf = Export(document);
  EXPECT_NE(pdf.find("\r/MediaBox [ 0 0 172.8 86.4 ]\r"), std::string::npos);
  EXPECT_EQ(StreamOf(pdf, 8), "q\r172.8 0 0 86.4 0 0 cm\r/I1 Do\rQ\r");
}

TEST_F(PDFFormatTest, PageSizeInPoints) {
  // Real numbers cut to four decimals, never rounded up past the exact size.
  struct Case {
    // A size of 0 counts as one pixel: at 300 per inch the result is 72 / 300 = 0.24, not an empty
    // page.
    int32_t pixels;
    // Fractional resolutions count too: 0x480000 + 0x8000 is 72.5, and 100 * 72 / 72.5 = 99.31034
    // is cut to 99.3103.
    int32_t resolution;
    // The 1600 pixel case tells cutting from rounding: 1600 * 72 / 609 = 189.16256, which rounding
    // would turn into 189.1626.
    const char* points;
  } cases[] = {{720, 72 << 16, "720"},       {720, 144 << 16, "360"},           {101, 300 << 16, "24.24"},
               {2560, 300 << 16, "614.4"},   {2560, 609 << 16, "302.66"},       {2561, 301 << 16, "612.598"},
               {5000, 700 << 16, "514.2857"}, {1600, 609 << 16, "189.1625"},    {30000, 1 << 16, "2160000"},
               {1, 9999 << 16, "0.0072"},    {100, 0x480000 + 0x8000, "99.3103"}, {0, 300 << 16, "0.24"}};
  for (const Case& c : cases) EXPECT_EQ(PDFPagePoints(c.pixels, c.resolution), c.points) << c.pixels;
}

// A reader jumps straight to the byte offsets in the table, so a single wrong offset loses an
// object. The test follows each used entry back to the object header it should point at.
TEST_F(PDFFormatTest, CrossReferenceEntriesPointAtTheirObjects) {
  const std::string pdf = Export(Photo(kModeRGB, 3, 30, 40));
  const long table = Integer(pdf, "startxref\r");
  // The table's heading is exactly 10 bytes long, and this is where the 10 in the entry positions
  // below comes from.
  ASSERT_EQ(pdf.substr(size_t(table), 10), "xref\r0 10\r");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\r");
  long previous = -1;
  for (int object : {1, 2, 3, 4, 8, 9, 5, 6}) {
    // Each entry is 20 bytes: ten digits of offset, a blank, five digits of generation, a blank,
    // the letter, then a blank and CR. Entry 5 starts at table + 10 + 100.
    const std::string entry = pdf.substr(size_t(table) + 10 + size_t(object) * 20, 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \r") << object;
    const long offset = std::atol(entry.c_str());
    EXPECT_EQ(pdf.substr(size_t(offset), 7 + (object > 9)), std::to_string(object) + " 0 obj") << object;
    EXPECT_GT(offset, previous) << "objects in the order 1, 2, 3, 4, 8, 9, 5, 6";
    previous = offset;
  }
  // Numbers 0 and 7 have no object. They still need entries, because an entry is found by its
  // position in the table.
  for (int free : {0, 7}) EXPECT_EQ(pdf.substr(size_t(table) + 10 + size_t(free) * 20, 20), "0000000000 65535 f \r");
  // 210 is the 10 byte heading plus ten entries of 20 bytes, so the trailer must follow the table
  // with nothing between them.
  EXPECT_EQ(pdf.substr(size_t(table) + 210, 9), "trailer\r<");
  EXPECT_NE(pdf.find("trailer\r<<\r/Size 10\r/Root 1 0 R\r/Info 2 0 R\r>>\rstartxref\r"), std::string::npos);
}

// The lengths are written as separate objects after their streams, 9 after 8 and 6 after 5. Each
// number must equal the bytes between the stream's LF and "endstream".
TEST_F(PDFFormatTest, StreamLengthsCountTheirBytes) {
  const std::string pdf = Export(Photo(kModeRGB, 3, 50, 64));
  EXPECT_EQ(size_t(Integer(pdf, "\r9 0 obj\r")), StreamOf(pdf, 8).size());
  const std::string image = StreamOf(pdf, 5);
  EXPECT_EQ(size_t(Integer(pdf, "\r6 0 obj\r")), image.size());
  // The CR after the ASCII85 end mark belongs to the counted data.
  EXPECT_EQ(image.substr(image.size() - 3), "~>\r");
}

TEST_F(PDFFormatTest, EveryModeExportsAsRGB) {
  const int32_t w = 64, h = 40;
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
    int16_t depth;
    // The least PSNR allowed against the expected RGB. It is lower where neighbouring pixels
    // differ sharply, through a random colour table or the hard black and white of a bitmap,
    // because JPEG loses more there.
    double floor;
  } cases[] = {{"RGB", kModeRGB, 3, 8, 36},         {"grey", kModeGrayscale, 1, 8, 36},
               {"indexed", kModeIndexed, 1, 8, 24},  {"duotone", kModeDuotone, 1, 8, 24},
               {"bitmap", kModeBitmap, 1, 1, 20},    {"16-bit RGB", kModeRGB, 3, 16, 36},
               {"16-bit grey", kModeGrayscale, 1, 16, 36}, {"CMYK", kModeCMYK, 4, 8, 34},
               {"Lab", kModeLab, 3, 8, 34}};
  for (const Case& c : cases) {
    TImageDocument* document = Photo(c.mode, c.channels, h, w, c.depth);
    if (c.mode == kModeLab) {
      // a and b near their middle, as photos have them.
      for (int16_t k = 1; k < 3; ++k) {
        Samples plane = Plane(*document, k);
        // Maps 0..255 to 96..159, a narrow band around the neutral value 128.
        for (uint8_t& v : plane) v = uint8_t(96 + v / 4);
        SetRows(*document->GetChannelRef(k), document->BoundsRef(), plane);
      }
    }
    // The expected picture is worked out here for each mode and compared as interleaved RGB, three
    // bytes per pixel.
    Samples expected(size_t(w * h) * 3);
    Samples p[4];
    for (int16_t k = 0; k < c.channels; ++k) p[k] = Plane(*document, k);
    const auto& table = document->ColorTable();
    for (size_t i = 0; i < size_t(w * h); ++i) {
      uint8_t* e = &expected[3 * i];
      switch (c.mode) {
        case kModeRGB: e[0] = p[0][i], e[1] = p[1][i], e[2] = p[2][i]; break;
        case kModeIndexed:
        // The table is planar: 256 reds, then 256 greens, then 256 blues. Sample 7 takes entries
        // 7, 263 and 519.
        case kModeDuotone: e[0] = table[p[0][i]], e[1] = table[256 + p[0][i]], e[2] = table[512 + p[0][i]]; break;
        case kModeBitmap: {
          const size_t x = i % size_t(w), y = i / size_t(w);
          const bool set = p[0][y * size_t((w + 7) / 8) + x / 8] & (0x80 >> (x % 8));
          e[0] = e[1] = e[2] = set ? 0 : 255;
          break;
        }
        case kModeCMYK:
        case kModeLab: {
          // The converters work in place on four-byte pixels and leave RGB in bytes 1 to 3. Lab
          // fills just those three bytes, while CMYK overwrites all four.
          uint8_t pixel[4] = {0, p[0][i], p[1][i], p[2][i]};
          if (c.mode == kModeCMYK) {
            for (int k = 0; k < 4; ++k) pixel[k] = p[k][i];
            CmykPixelsToRgb(pixel, 1);
          } else {
            LabPixelsToRgb(pixel, 1);
          }
          e[0] = pixel[1], e[1] = pixel[2], e[2] = pixel[3];
          break;
        }
        default: e[0] = e[1] = e[2] = p[0][i]; break;
      }
    }
    const DecodedImage image = Image(Export(document));
    ASSERT_FALSE(image.failure.raised) << c.name << ": " << image.text;
    // Grey and bitmap documents come out with three channels as well, never as a one-channel JPEG.
    EXPECT_EQ(image.info.channels, 3) << c.name;
    EXPECT_EQ(image.info.width, w) << c.name;
    EXPECT_GE(PSNR(image.pixels, expected), c.floor) << c.name;
  }
}

TEST_F(PDFFormatTest, FormatWritesPDFFilesAndReadsNone) {
  TPDFFormat format;
  EXPECT_FALSE(format.CanRead());
  EXPECT_TRUE(format.CanWrite());
  EXPECT_EQ(format.GetFileType(), FourCC("PDF "));
  EXPECT_EQ(format.GetCreator(), FourCC("PGLY"));
  EXPECT_EQ(format.GetExtension(0), TFileExtension("PDF"));
  EXPECT_TRUE(format.HasExtension(TFileExtension("PDF")));
  Put("some.pdf", {'%', 'P', 'D', 'F'});
  auto file = File("some.pdf");
  // The content starts like a real PDF, so the refusal does not depend on a bad signature.
  EXPECT_FALSE(format.AcceptsContent(*file)) << "a PDF never opens as an empty document";
  file->CloseAll();
  struct Case {
    ImageMode mode;
    int16_t channels;
    bool writes;
  } cases[] = {{kModeBitmap, 1, true}, {kModeGrayscale, 1, true}, {kModeIndexed, 1, true},
               {kModeRGB, 3, true},    {kModeCMYK, 4, true},      {kModeMultichannel, 2, false},
               {kModeDuotone, 1, true}, {kModeLab, 3, true}};
  for (const Case& c : cases) {
    TImageDocument* document = NoiseDocument(c.mode, c.channels, 2, 2, c.mode == kModeBitmap ? 1 : 8);
    // The answer depends on the mode and is the same for both values of the flag. Of the modes
    // listed, only multichannel is refused.
    EXPECT_EQ(format.CanWriteDocument(document, true), c.writes) << c.mode;
    EXPECT_EQ(format.CanWriteDocument(document, false), c.writes) << c.mode;
    EXPECT_TRUE(format.RequiresSaveAs(document));
  }
  TPDFFormat copy;
  // 3 is set on the source alone, so the copy can hold it only if CopySettingsFrom carries the
  // encoding over.
  format.SetEncoding(3);
  copy.CopySettingsFrom(format);
  EXPECT_EQ(copy.Encoding(), 3);
}

// The expected sizes are recomputed from the resource size, so the test holds for whatever
// resources the document carries.
TEST_F(PDFFormatTest, SizeEstimateFollowsTheInlineResources) {
  TImageDocument* document = Photo(kModeRGB, 3, 20, 20);
  for (uint8_t encoding : {0, 1, 3}) {
    TPDFFormat format;
    format.SetEncoding(encoding);
    ASSERT_FALSE(CatchAnyFailure([&] { format.EstimateWriteSize(document); }).raised);
    const int64_t r = format.InlineResourceSize();
    // Two digits per byte and one more byte for every 32. With r = 3200 this gives 6500. Encoding
    // 0 applies the same growth again: 13000 + 203 = 13203.
    int64_t b = 2 * r + r / 32;
    if (encoding == 0) b = 2 * b + b / 32;
    // Encoding 3 drops the minimum to 1, but its maximum is still built from b.
    EXPECT_EQ(format.DataMinimum(), encoding == 3 ? 1 : b + 1) << int(encoding);
    EXPECT_EQ(format.DataMaximum(), b + 10240) << int(encoding);
  }
}

// The file exists but is opened for reading only, so the failure arises while writing.
TEST_F(PDFFormatTest, AFileThatCannotBeWrittenFails) {
  TImageDocument* document = Photo(kModeRGB, 3, 20, 20);
  TPDFFormat format;
  Put("locked.pdf", {});
  auto file = File("locked.pdf", kPermissionRead);
  const CaughtFailure caught = CatchAnyFailure([&] { format.WriteFile(document, file.get()); });
  file->CloseAll();
  EXPECT_TRUE(caught.raised);
  EXPECT_NE(caught.error, 0);
  // Only one PostScript output may exist at a time. One left behind by the failure would make
  // later exports fail.
  EXPECT_EQ(CurrentPostScriptOutput(), nullptr) << "the output is let go on the failure";
}

}  // namespace
