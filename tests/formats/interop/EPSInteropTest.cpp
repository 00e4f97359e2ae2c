// EPS files in Ghostscript and libtiff: grey, RGB, bitmap and indexed
// documents as hexadecimal and binary data, grey and RGB ones as JPEG data,
// each with and without the TIFF preview, render the document's pixels at
// its resolution inside their bounding box; the preview found through the
// DOS header passes tiffinfo; a DCS save's five files each render.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "formats/eps/EPSFormat.h"
#include "tests/formats/eps/EPSTestSupport.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"

namespace {

std::string Output(const std::string& command, int* status = nullptr) {
  std::string text;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

class EPSInterop : public EPSDocumentFixture {
 protected:
  fs::path Work() { return WorkDir("eps-interop"); }

  // Noise for bitmap and indexed documents, a smooth photo for the others.
  TImageDocument* Photo(ImageMode mode, int16_t channels, int32_t h, int32_t w, int16_t depth, int32_t ppi) {
    TImageDocument* document = NoiseDocument(mode, channels, h, w, depth, 11);
    if (mode != kModeBitmap && mode != kModeIndexed) {
      const auto picture = PhotoLikeImage(w, h, channels, 4);
      for (int16_t c = 0; c < channels; ++c) {
        Samples plane(size_t(w * h));
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = picture[i * size_t(channels) + size_t(c)];
        SetRows(*document->GetChannelRef(c), document->BoundsRef(), plane);
      }
    }
    document->SetResolution(ppi << 16);
    return document;
  }
  static Samples ExpectedRGB(const TImageDocument& document) {
    const LongRect& b = document.BoundsRef();
    const size_t n = size_t(b.bottom) * size_t(b.right);
    Samples rgb(3 * n);
    const Samples p0 = Plane(document, 0);
    const auto& table = document.ColorTable();
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = &rgb[3 * i];
      switch (document.Mode()) {
        case kModeRGB: e[0] = p0[i], e[1] = Plane(document, 1)[i], e[2] = Plane(document, 2)[i]; break;
        case kModeIndexed: e[0] = table[p0[i]], e[1] = table[256 + p0[i]], e[2] = table[512 + p0[i]]; break;
        case kModeBitmap: {
          const size_t x = i % size_t(b.right), y = i / size_t(b.right);
          e[0] = e[1] = e[2] = (p0[y * size_t((b.right + 7) / 8) + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
          break;
        }
        default: e[0] = e[1] = e[2] = p0[i]; break;
      }
    }
    return rgb;
  }
  // Saves the document and copies the file (and any plates) into the work folder.
  fs::path SaveCopy(TImageDocument* document, const EPSOptions& options, const std::string& name) {
    const CaughtFailure caught = Save(document, options, name);
    EXPECT_FALSE(caught.raised) << name << ": " << caught.error;
    for (const auto& entry : fs::directory_iterator(drive_.Host()))
      fs::copy_file(entry.path(), Work() / entry.path().filename(), fs::copy_options::overwrite_existing);
    return Work() / name;
  }
  // Ghostscript's picture of the EPS inside its bounding box at the
  // resolution, as RGB bytes; anything it says fails the test.
  std::vector<uint8_t> Render(const fs::path& eps, int ppi) {
    const fs::path png = eps.string() + ".png", ppm = eps.string() + ".ppm";
    std::error_code ec;
    fs::remove(png, ec);
    int status = -1;
    const std::string said = Output("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r" + std::to_string(ppi) +
                                        " -sDEVICE=png16m -sOutputFile=" + Quote(png) + " " + Quote(eps),
                                    &status);
    EXPECT_EQ(status, 0) << eps << ": " << said;
    EXPECT_TRUE(said.empty()) << eps << ": " << said;
    if (status != 0) return {};
    EXPECT_EQ(Shell("/usr/bin/pngtopnm " + Quote(png) + " > " + Quote(ppm)), 0);
    return ReadNetpbmPixels(ppm);
  }
};

TEST_F(EPSInterop, GhostscriptRendersTheDocumentAtItsResolution) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  struct Source {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    bool jpeg;
  } sources[] = {{"grey", kModeGrayscale, 1, 8, true},
                 {"rgb", kModeRGB, 3, 8, true},
                 {"bitmap", kModeBitmap, 1, 1, false},
                 {"indexed", kModeIndexed, 1, 8, false}};
  for (const Source& s : sources)
    for (uint8_t encoding : {kEPSHexEncoding, kEPSBinaryEncoding, kEPSJPEGMaximumEncoding})
      for (uint8_t preview : {kEPSNoPreview, kEPSTIFF8BitPreview}) {
        if (encoding == kEPSJPEGMaximumEncoding && !s.jpeg) continue;
        const std::string name = std::string(s.name) + "-" + std::to_string(encoding) + "-" + std::to_string(preview);
        SCOPED_TRACE(name);
        // 53 x 37 pixels at 72 pixels per inch: a point a pixel.
        TImageDocument* document = Photo(s.mode, s.channels, 37, 53, s.depth, 72);
        const auto pixels = Render(SaveCopy(document, Options(preview, encoding), name + ".eps"), 72);
        const Samples expected = ExpectedRGB(*document);
        ASSERT_EQ(pixels.size(), expected.size());
        int most = 0;
        const double psnr = PSNR(pixels, expected, &most);
        if (encoding == kEPSJPEGMaximumEncoding)
          EXPECT_GE(psnr, 36.0);
        else
          EXPECT_EQ(most, 0);
      }
  // 300 x 200 pixels at 150 pixels per inch: 144 x 96 points, 300 x 200
  // pixels again at 150 dots per inch.
  TImageDocument* document = Photo(kModeRGB, 3, 200, 300, 8, 150);
  const fs::path eps = SaveCopy(document, Options(kEPSTIFF1BitPreview, kEPSBinaryEncoding), "150ppi.eps");
  const auto bytes = ReadAll(eps);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("%%BoundingBox: 0 0 144 96\r\n"), std::string::npos);
  EXPECT_NE(text.find("%%HiResBoundingBox: 0 0 144 96\r\n"), std::string::npos);
  const std::string box = Output("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + Quote(eps));
  EXPECT_NE(box.find("%%BoundingBox: 0 0 144 96"), std::string::npos) << box;
  const auto pixels = Render(eps, 150);
  ASSERT_EQ(pixels.size(), size_t(300 * 200 * 3));
  int most = 0;
  PSNR(pixels, ExpectedRGB(*document), &most);
  EXPECT_EQ(most, 0);
}

TEST_F(EPSInterop, ThePreviewBehindTheDOSHeaderPassesTiffinfo) {
  REQUIRE_TOOL("/usr/bin/tiffinfo");
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels, depth;
    uint8_t preview;
    const char* expect;
  } cases[] = {{"rgb-8", kModeRGB, 3, 8, kEPSTIFF8BitPreview, "Photometric Interpretation: palette color"},
               {"rgb-1", kModeRGB, 3, 8, kEPSTIFF1BitPreview, "Bits/Sample: 1"},
               {"grey-8", kModeGrayscale, 1, 8, kEPSTIFF8BitPreview, "min-is-black"},
               {"bitmap-8", kModeBitmap, 1, 1, kEPSTIFF8BitPreview, "Bits/Sample: 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Large enough for the preview to be scaled down to 512 pixels.
    TImageDocument* document = Photo(c.mode, c.channels, 300, 700, c.depth, 72);
    const auto bytes = ReadAll(SaveCopy(document, Options(c.preview, kEPSHexEncoding), std::string(c.name) + ".eps"));
    ASSERT_GT(bytes.size(), 30u);
    auto at = [&](size_t i) {
      return uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
    };
    const uint32_t start = at(20), length = at(24);
    ASSERT_LE(size_t(start) + length, bytes.size());
    const fs::path tif = Work() / (std::string(c.name) + "-preview.tif");
    WriteAll(tif, std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + length));
    int status = -1;
    const std::string info = Output("/usr/bin/tiffinfo -D " + Quote(tif), &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Image Width: 512 Image Length: 219"), std::string::npos) << info;
    EXPECT_NE(info.find(c.expect), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
  }
}

TEST_F(EPSInterop, DCSWithACompositeWritesFiveFilesThatEachRender) {
  REQUIRE_TOOL("/usr/bin/gs");
  REQUIRE_TOOL("/usr/bin/pngtopnm");
  TImageDocument* document = Photo(kModeCMYK, 4, 30, 40, 8, 72);
  for (uint8_t dcs : {kEPSDCSColorComposite, kEPSDCSGrayComposite}) {
    // Each kind is saved onto an empty drive: the plates of the last one
    // would ask whether to replace them.
    for (const auto& entry : fs::directory_iterator(drive_.Host())) fs::remove(entry.path());
    const fs::path eps = SaveCopy(document, Options(kEPSTIFF8BitPreview, kEPSBinaryEncoding, dcs), "job.eps");
    EXPECT_EQ(Render(eps, 72).size(), size_t(40 * 30 * 3)) << int(dcs);
    for (int i = 1; i <= 4; ++i) {
      const fs::path plate = Work() / ("job." + std::to_string(i));
      const auto pixels = Render(plate, 72);
      ASSERT_EQ(pixels.size(), size_t(40 * 30 * 3)) << i;
      // Each plate shows its ink's channel as grey.
      const Samples ink = Plane(*document, int16_t(i - 1));
      int most = 0;
      for (size_t k = 0; k < ink.size(); ++k) most = std::max(most, std::abs(int(pixels[3 * k]) - int(ink[k])));
      EXPECT_EQ(most, 0) << i;
    }
  }
}

}  // namespace
