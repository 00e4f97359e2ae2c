// PDF exports against qpdf and poppler: the file passes qpdf's check, the
// page has the image's size in points, the one image is an RGB image of the
// document's size, and pdftoppm renders the document's pixels for every
// mode the format takes; kqconvert exports a JPEG file the same way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "color/ColorPixels.h"
#include "formats/postscript/PDFFormat.h"
#include "tests/formats/postscript/PostScriptDocuments.h"
#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"

namespace {

// A photo without hard edges: pdftoppm blends the two pixels beside a sharp
// edge of any image it draws (an image that img2pdf wraps the same way), so
// pictures of hard edges say more of the renderer than of the file.
std::vector<uint8_t> SmoothPhoto(int width, int height, int colours) {
  std::vector<uint8_t> px(size_t(width) * size_t(height) * size_t(colours));
  uint32_t state = 99;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = int(state >> 29) - 4;
      const double fx = double(x) / width, fy = double(y) / height;
      const double blob = 50 * std::sin(fx * 9.0 + fy * 4.0) * std::cos(fy * 7.0 - fx * 3.0);
      for (int c = 0; c < colours; ++c) {
        const double v = 40 + 150 * (c == 0 ? fx : c == 1 ? fy : c == 2 ? (1 - fx) * 0.5 + fy * 0.5 : 1 - fy) +
                         blob * (c == 1 ? -1 : 1);
        px[(size_t(y) * size_t(width) + size_t(x)) * size_t(colours) + size_t(c)] =
            uint8_t(std::clamp(int(v) + grain, 0, 255));
      }
    }
  return px;
}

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

// Width and height from a Netpbm header, comment lines (Ghostscript writes
// one) left out.
std::pair<int32_t, int32_t> NetpbmSize(const fs::path& p) {
  const std::vector<uint8_t> b = ReadAll(p);
  std::vector<long> fields;
  size_t i = 2;
  while (i < b.size() && fields.size() < 2) {
    if (b[i] == '#') {
      while (i < b.size() && b[i] != '\n') ++i;
    } else if (std::isdigit(b[i])) {
      fields.push_back(std::strtol(reinterpret_cast<const char*>(b.data()) + i, nullptr, 10));
      while (i < b.size() && std::isdigit(b[i])) ++i;
    } else {
      ++i;
    }
  }
  return fields.size() == 2 ? std::make_pair(int32_t(fields[0]), int32_t(fields[1])) : std::make_pair(-1, -1);
}

class PDFInterop : public PostScriptDocumentFixture {
 protected:
  fs::path Work() { return WorkDir("pdf-interop"); }

  TImageDocument* Photo(ImageMode mode, int16_t channels, int32_t h, int32_t w, int16_t depth = 8) {
    TImageDocument* document = NoiseDocument(mode, channels, h, w, depth, 7);
    const auto picture = SmoothPhoto(w, h, 4);
    for (int16_t c = 0; c < channels; ++c) {
      TTiledPlane& plane = *document->GetChannelRef(c);
      Samples rows(size_t(RowBytes(plane, plane.Bounds())) * size_t(h), 0);
      for (size_t i = 0; i < size_t(w * h); ++i) {
        const uint8_t v = picture[4 * i + size_t(c % 4)];
        if (depth == 16) {
          rows[2 * i] = v;
          rows[2 * i + 1] = uint8_t(i);
        } else if (depth == 1) {
          const size_t x = i % size_t(w), y = i / size_t(w);
          if (v < 128) rows[y * size_t((w + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
        } else {
          rows[i] = v;
        }
      }
      SetRows(plane, plane.Bounds(), rows);
    }
    if (mode == kModeIndexed)
      for (int i = 0; i < 256; ++i) {
        document->ColorTable()[size_t(i)] = uint8_t(i);
        document->ColorTable()[size_t(256 + i)] = uint8_t(255 - i);
        document->ColorTable()[size_t(512 + i)] = uint8_t(i / 2 + 64);
      }
    return document;
  }
  static Samples ExpectedRGB(const TImageDocument& document) {
    const LongRect& b = document.BoundsRef();
    const size_t n = size_t(b.bottom) * size_t(b.right);
    Samples p[4];
    for (int16_t c = 0; c < std::min<int16_t>(document.GetStoredChannelCount(), 4); ++c) p[c] = Plane(document, c);
    Samples rgb(3 * n);
    const auto& table = document.ColorTable();
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = &rgb[3 * i];
      switch (document.Mode()) {
        case kModeRGB: e[0] = p[0][i], e[1] = p[1][i], e[2] = p[2][i]; break;
        case kModeIndexed: e[0] = table[p[0][i]], e[1] = table[256 + p[0][i]], e[2] = table[512 + p[0][i]]; break;
        case kModeBitmap: {
          const size_t x = i % size_t(b.right), y = i / size_t(b.right);
          e[0] = e[1] = e[2] = (p[0][y * size_t((b.right + 7) / 8) + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
          break;
        }
        case kModeCMYK: {
          uint8_t pixel[4] = {p[0][i], p[1][i], p[2][i], p[3][i]};
          CmykPixelsToRgb(pixel, 1);
          e[0] = pixel[1], e[1] = pixel[2], e[2] = pixel[3];
          break;
        }
        default: e[0] = e[1] = e[2] = p[0][i]; break;
      }
    }
    return rgb;
  }
  // Exports the document into the work folder.
  fs::path Export(TImageDocument* document, const std::string& name) {
    TPDFFormat format;
    Put(name, {});
    auto file = File(name, kPermissionReadWrite);
    const CaughtFailure caught = CatchAnyFailure([&] { format.WriteFile(document, file.get()); });
    file->CloseAll();
    EXPECT_FALSE(caught.raised) << caught.error;
    const fs::path path = Work() / name;
    fs::copy_file(drive_.Host(name), path, fs::copy_options::overwrite_existing);
    return path;
  }
  // pdftoppm's page, at 72 dots per inch unless asked.
  std::vector<uint8_t> Render(const fs::path& pdf, int dpi = 72) {
    const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
    std::error_code ec;
    fs::remove(stem.string() + ".ppm", ec);
    EXPECT_EQ(Shell("/usr/bin/pdftoppm -r " + std::to_string(dpi) + " -singlefile " + Quote(pdf) + " " + Quote(stem)), 0);
    return ReadNetpbmPixels(stem.string() + ".ppm");
  }
};

TEST_F(PDFInterop, QpdfFindsNothingAndPopplerShowsThePhoto) {
  REQUIRE_TOOL("/usr/bin/qpdf");
  REQUIRE_TOOL("/usr/bin/pdftoppm");
  REQUIRE_TOOL("/usr/bin/pdfinfo");
  REQUIRE_TOOL("/usr/bin/pdfimages");
  TImageDocument* document = Photo(kModeRGB, 3, 360, 720);
  const fs::path pdf = Export(document, "photo.pdf");

  int status = -1;
  const std::string check = Output("/usr/bin/qpdf --check " + Quote(pdf), &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

  const std::string info = Output("/usr/bin/pdfinfo " + Quote(pdf));
  EXPECT_NE(info.find("Page size:       720 x 360 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("PDF version:     1.1"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Velna Lumicrafter 1.0 for Windows"), std::string::npos) << info;

  const std::string images = Output("/usr/bin/pdfimages -list " + Quote(pdf));
  // A header of two lines, then one line per image.
  size_t lines = 0;
  for (char c : images) lines += c == '\n';
  EXPECT_EQ(lines, 3u) << images;
  EXPECT_NE(images.find("   720   360  rgb     3   8  jpeg"), std::string::npos) << images;

  const auto pixels = Render(pdf);
  ASSERT_EQ(pixels.size(), size_t(720 * 360 * 3));
  EXPECT_GE(PSNR(pixels, ExpectedRGB(*document)), 38.0);

  document->SetResolution(144 << 16);
  const fs::path half = Export(document, "half.pdf");
  EXPECT_NE(Output("/usr/bin/pdfinfo " + Quote(half)).find("Page size:       360 x 180 pts"), std::string::npos);
  EXPECT_NE(Output("/usr/bin/pdfimages -list " + Quote(half)).find("   720   360  rgb"), std::string::npos);
}

TEST_F(PDFInterop, ThePageRendersAtThePhotosResolutionWithThePhotosPixels) {
  REQUIRE_TOOL("/usr/bin/pdftoppm");
  REQUIRE_TOOL("/usr/bin/gs");
  // Widths whose page is not a whole number of points at their resolution.
  struct Case {
    int32_t width, height, resolution;
  } cases[] = {{2560, 9, 300}, {2560, 7, 609}, {5000, 3, 700}, {1600, 11, 609}, {1234, 5, 96}, {997, 13, 333}};
  for (const Case& c : cases) {
    TImageDocument* document = Photo(kModeRGB, 3, c.height, c.width);
    document->SetResolution(c.resolution << 16);
    const std::string name = std::to_string(c.width) + "-at-" + std::to_string(c.resolution);
    const fs::path pdf = Export(document, name + ".pdf");
    EXPECT_EQ(Render(pdf, c.resolution).size(), size_t(c.width) * size_t(c.height) * 3) << name << " (pdftoppm)";
    const fs::path ppm = Work() / (name + "-gs.ppm");
    ASSERT_EQ(Shell("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(c.resolution) +
                    " -o " + Quote(ppm) + " " + Quote(pdf)),
              0);
    EXPECT_EQ(NetpbmSize(ppm), std::make_pair(c.width, c.height)) << name << " (Ghostscript)";
  }
}

TEST_F(PDFInterop, OtherModesExportAsRGBPagesThatLookTheSame) {
  REQUIRE_TOOL("/usr/bin/qpdf");
  REQUIRE_TOOL("/usr/bin/pdftoppm");
  const int32_t w = 160, h = 100;
  struct Case {
    const char* name;
    ImageMode mode;
    int16_t channels;
    int16_t depth;
    double floor;
  } cases[] = {{"grey", kModeGrayscale, 1, 8, 38},  {"indexed", kModeIndexed, 1, 8, 36},
               {"bitmap", kModeBitmap, 1, 1, 20},   {"rgb16", kModeRGB, 3, 16, 38},
               {"grey16", kModeGrayscale, 1, 16, 38}, {"cmyk", kModeCMYK, 4, 8, 36}};
  for (const Case& c : cases) {
    TImageDocument* document = Photo(c.mode, c.channels, h, w, c.depth);
    const fs::path pdf = Export(document, std::string(c.name) + ".pdf");
    int status = -1;
    const std::string check = Output("/usr/bin/qpdf --check " + Quote(pdf), &status);
    EXPECT_EQ(status, 0) << c.name << ": " << check;
    const auto pixels = Render(pdf);
    ASSERT_EQ(pixels.size(), size_t(w * h * 3)) << c.name;
    EXPECT_GE(PSNR(pixels, ExpectedRGB(*document)), c.floor) << c.name;
  }
}

TEST_F(PDFInterop, KqconvertExportsAJPEGFileAsPDF) {
  REQUIRE_TOOL("/usr/bin/convert");
  REQUIRE_TOOL("/usr/bin/pdftoppm");
  REQUIRE_TOOL("/usr/bin/qpdf");
  const fs::path dir = EmptyWorkDir("pdf-interop-kqconvert");
  const int w = 300, h = 200;
  const auto picture = SmoothPhoto(w, h, 3);
  WriteNetpbm(dir / "src.ppm", picture, w, h, 3);
  ASSERT_EQ(Shell("/usr/bin/convert " + Quote(dir / "src.ppm") + " -quality 95 -units PixelsPerInch -density 150 " +
                  Quote(dir / "фото один.jpg")),
            0);
  ASSERT_EQ(Shell(std::string(LUMI_BIN_DIR) + "/kqconvert " + Quote(dir / "фото один.jpg") + " " +
                  Quote(dir / "фото один.pdf")),
            0);
  int status = -1;
  EXPECT_EQ(Output("/usr/bin/qpdf --check " + Quote(dir / "фото один.pdf"), &status).find("WARNING"),
            std::string::npos);
  EXPECT_EQ(status, 0);
  EXPECT_NE(Output("/usr/bin/pdfinfo " + Quote(dir / "фото один.pdf")).find("Page size:       144 x 96 pts"),
            std::string::npos);
  const auto pixels = Render(dir / "фото один.pdf", 150);
  ASSERT_EQ(pixels.size(), picture.size());
  EXPECT_GE(PSNR(pixels, picture), 34.0);
}

}  // namespace
