// The codec against the Debian JPEG tools, ImageMagick and Python.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "tests/jpeg/JPEGTestSupport.h"
#include "tests/jpeg/interop/InteropFiles.h"
#include "tests/jpeg/MemoryCodecStreams.h"

namespace fs = std::filesystem;

namespace {

struct CjpegCase {
  const char* options;
  int w, h;
};

// Both decoders read the same cjpeg file, so the loss in encoding cancels out and only the
// difference between the decoders is measured.
TEST(JPEGInterop, DecodesCjpegFilesLikeDjpeg) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  REQUIRE_TOOL("/usr/bin/djpeg");
  fs::path dir = WorkDir();
  const CjpegCase cases[] = {
      {"-grayscale", 17, 33},         {"-sample 1x1", 9, 9},
      {"-sample 2x1", 17, 33},        {"-sample 2x2", 1, 1},
      {"-sample 2x2", 17, 33},        {"-sample 2x2 -restart 1", 17, 33},
      {"-sample 2x1 -restart 2B", 9, 9}, {"-optimize", 17, 33},
      {"-sample 2x2 -restart 5", 1024, 768}, {"-grayscale -optimize", 1024, 768},
      {"-sample 1x1 -restart 1B", 1024, 768},
  };
  int n = 0;
  for (const auto& c : cases)
    for (int quality : {50, 95}) {
      // The source stays a colour picture in these cases too; cjpeg does the reduction, and the
      // decoder must then report one channel.
      bool grey = std::string(c.options).find("grayscale") != std::string::npos;
      // The counter is both the seed and the file number, so the 22 runs use different pictures
      // and keep their files apart.
      auto src = PhotoLikeImage(c.w, c.h, 3, uint32_t(n));
      fs::path ppm = dir / ("cjpeg-src-" + std::to_string(n) + ".ppm");
      fs::path jpg = dir / ("cjpeg-" + std::to_string(n) + ".jpg");
      fs::path ref = dir / ("cjpeg-ref-" + std::to_string(n) + ".pnm");
      ++n;
      WriteNetpbm(ppm, src, c.w, c.h, 3);
      ASSERT_EQ(Shell("/usr/bin/cjpeg -quality " + std::to_string(quality) + " " + c.options + " " +
                    Quote(ppm) + " > " + Quote(jpg)),
                0);
      // These options pick the accurate integer transform and plain repetition of chroma samples
      // instead of smoothing; another upsampling would differ at colour edges and break the tight
      // limits below.
      ASSERT_EQ(Shell("/usr/bin/djpeg -dct int -nosmooth " + Quote(jpg) + " > " + Quote(ref)), 0);
      DecodedImage d = DecodeJPEG(ReadAll(jpg));
      ASSERT_FALSE(d.failure.raised) << c.options << ": " << d.text;
      EXPECT_EQ(d.info.channels, grey ? 1 : 3);
      int maxDiff = 0;
      // 50 dB is a mean squared difference of about 0.65. The largest difference is checked as
      // well, because a few bad pixels in a big picture hardly move the mean.
      double psnr = PSNR(ReadNetpbmPixels(ref), d.pixels, &maxDiff);
      EXPECT_GE(psnr, 50.0) << c.options << " q" << quality << " " << c.w << "x" << c.h;
      EXPECT_LE(maxDiff, 6) << c.options << " q" << quality << " " << c.w << "x" << c.h;
    }
}

TEST(JPEGInterop, ProgressiveArithmeticAndTruncatedFilesAreRefused) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  fs::path dir = WorkDir();
  auto src = PhotoLikeImage(160, 120, 3, 9);
  fs::path ppm = dir / "refuse-src.ppm";
  WriteNetpbm(ppm, src, 160, 120, 3);
  struct Case {
    const char* options;
    // 194 is 0xC2, the frame marker of progressive files, and 201 is 0xC9, that of sequential
    // files with arithmetic coding.
    const char* text;
  } cases[] = {{"-progressive", "Non-baseline or invalid marker code = 194"},
               {"-arithmetic", "Non-baseline or invalid marker code = 201"}};
  for (auto& c : cases) {
    fs::path jpg = dir / "refused.jpg";
    ASSERT_EQ(Shell(std::string("/usr/bin/cjpeg ") + c.options + " " + Quote(ppm) + " > " + Quote(jpg)), 0);
    DecodedImage d = DecodeJPEG(ReadAll(jpg));
    EXPECT_TRUE(d.failure.raised);
    EXPECT_EQ(d.failure.error, kJPEGCodingErr) << "a kind of JPEG not read here, not damage";
    EXPECT_EQ(d.text, c.text);
  }
  fs::path jpg = dir / "whole.jpg";
  ASSERT_EQ(Shell("/usr/bin/cjpeg -restart 1 " + Quote(ppm) + " > " + Quote(jpg)), 0);
  std::vector<uint8_t> whole = ReadAll(jpg);
  for (int i = 0; i < 10; ++i) {
    // The cuts run from an empty file to nine tenths plus 63 bytes. For 10000 bytes, i = 3 keeps
    // 3021. The last one stays short of the end as long as the file is longer than 630 bytes.
    size_t cut = whole.size() * size_t(i) / 10 + size_t(i * 7);
    std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
    DecodedImage d = DecodeJPEG(part);
    EXPECT_TRUE(d.failure.raised) << "cut at " << cut;
    // Missing data has to raise the read error, not the coding error that the unsupported kinds
    // above give.
    EXPECT_EQ(d.failure.error, kJPEGReadErr) << "cut at " << cut << ": " << d.text;
  }
}


TEST(JPEGInterop, OurFilesDecodeInDjpegAtEveryIndex) {
  REQUIRE_TOOL("/usr/bin/djpeg");
  fs::path dir = WorkDir();
  struct Size {
    int w, h;
  } sizes[] = {{1, 1}, {9, 9}, {17, 33}, {1024, 768}};
  for (int colours : {1, 3})
    for (auto s : sizes)
      for (int index = 0; index <= 6; ++index) {
        if (s.w == 1024 && colours == 1 && index % 2) continue;  // keep the run short
        auto src = PhotoLikeImage(s.w, s.h, colours, 5);
        CaughtFailure failure;
        std::vector<uint8_t> f = EncodeJPEG(src, s.w, s.h, colours, index, {}, &failure);
        ASSERT_FALSE(failure.raised) << CodecFailureText();
        fs::path jpg = dir / ("ours-" + std::to_string(colours) + "-" + std::to_string(s.w) + "-" +
                              std::to_string(index) + ".jpg");
        fs::path out = dir / "ours-djpeg.pnm", err = dir / "ours-djpeg.err";
        WriteAll(jpg, f);
        ASSERT_EQ(Shell("/usr/bin/djpeg " + Quote(jpg) + " > " + Quote(out) + " 2> " + Quote(err)), 0);
        // A zero exit status is not enough: anything djpeg prints about the file fails the test,
        // and its words become the message.
        EXPECT_EQ(fs::file_size(err), 0u) << std::string(ReadAll(err).begin(), ReadAll(err).end());
        std::vector<uint8_t> theirs = ReadNetpbmPixels(out);
        // PSNR stops at the shorter picture, so a missing row would go unnoticed without this
        // check.
        ASSERT_EQ(theirs.size(), src.size());
        // Leaves out the 1x1 picture, where a single pixel says little about quality; 9x9, with 81
        // pixels, is held to the floor.
        if (s.w * s.h >= 64) {
          EXPECT_GE(PSNR(src, theirs), kIndexFloors[index])
              << colours << " colours " << s.w << "x" << s.h << " index " << index;
        }
      }
}

TEST(JPEGInterop, JpegtranKeepsTheResourceSegments) {
  REQUIRE_TOOL("/usr/bin/jpegtran");
  fs::path dir = WorkDir();
  // A JPEG segment holds at most 65533 bytes after its length field, so 70000 bytes need more than
  // one and test that they are joined again in order.
  std::vector<uint8_t> resources(70000);
  // i * 31 alone repeats every 256 bytes; the slow i / 1000 term shifts the pattern, so lost or
  // swapped stretches show up.
  for (size_t i = 0; i < resources.size(); ++i) resources[i] = uint8_t(i * 31 + i / 1000);
  std::vector<uint8_t> f = EncodeJPEG(PhotoLikeImage(64, 64, 3), 64, 64, 3, 3, resources);
  fs::path in = dir / "resources.jpg", out = dir / "resources-jpegtran.jpg";
  WriteAll(in, f);
  ASSERT_EQ(Shell("/usr/bin/jpegtran -copy all " + Quote(in) + " > " + Quote(out)), 0);
  DecodedImage d = DecodeJPEG(ReadAll(out));
  ASSERT_FALSE(d.failure.raised) << d.text;
  ASSERT_TRUE(d.resources.has_value());
  EXPECT_EQ(*d.resources, resources);
}

TEST(JPEGInterop, CMYKDecodesToTheInksInImageMagick) {
  REQUIRE_TOOL("/usr/bin/convert");
  fs::path dir = WorkDir();
  const uint8_t inks[][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 200, 40, 0},
                             {30, 60, 90, 120}, {10, 10, 250, 60}, {0, 0, 0, 255}};
  const int n = int(std::size(inks));
  // CMYK samples go to the codec as the image planes hold them, 255 for no
  // ink; a colour-transform-marked CMYK file is read that way by other programs.
  std::vector<uint8_t> px;
  // Builds one strip 96 pixels wide and 16 high, a 16-pixel square for each ink set. An ink of 200
  // goes in as 55.
  for (int y = 0; y < 16; ++y)
    for (int p = 0; p < n; ++p)
      for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 4; ++c) px.push_back(uint8_t(255 - inks[p][c]));
  for (int index : {3, 6}) {
    fs::path jpg = dir / "cmyk.jpg", raw = dir / "cmyk.raw";
    WriteAll(jpg, EncodeJPEG(px, 16 * n, 16, 4, index));
    ASSERT_EQ(Shell("/usr/bin/convert " + Quote(jpg) + " -depth 8 cmyk:" + Quote(raw)), 0);
    std::vector<uint8_t> got = ReadAll(raw);
    ASSERT_EQ(got.size(), px.size());
    for (int p = 0; p < n; ++p) {
      // Takes the pixel at row 8, column 8 of the patch, away from its borders where neighbouring
      // colours can bleed in. Patch 2 gives (8 * 96 + 40) * 4 = 3232. The values read are ink
      // amounts, so they are compared with inks and not with the inverted px.
      const uint8_t* at = &got[(size_t(8) * size_t(16 * n) + size_t(p * 16 + 8)) * 4];
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(at[c], inks[p][c], 3) << "patch " << p << " ink " << c << " index " << index;
    }
  }
}

TEST(JPEGInterop, Ascii85MatchesPython) {
  REQUIRE_TOOL("/usr/bin/python3");
  fs::path dir = WorkDir();
  uint32_t x = 99;
  // Ascii85 works on groups of four bytes. The sizes cover no data, a lone partial group, and
  // whole groups with a remainder of one (5 and 30001), three (63) or none (4096).
  for (size_t size : {size_t(0), size_t(1), size_t(5), size_t(63), size_t(4096), size_t(30001)}) {
    std::vector<uint8_t> data(size);
    for (auto& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    // Clears from the front in whole bytes while eight still fit: size 63 gets 56 zeros, or 14
    // zero groups, 4096 gets 64, and sizes 1 and 5 get none.
    for (size_t i = 0; i + 8 <= size && i < 64; ++i) data[i] = 0;  // some "z" groups
    MemoryTargetStream target;
    CodecByteStream* s = Ascii85EncodeOpen(&target.stream);
    CodecWriteBlock(data.data(), 1, data.size(), s);
    // Only here does the encoder learn that the data has ended, so target.bytes is read after this
    // call.
    Ascii85EncodeClose(s);
    std::string ours(target.bytes.begin(), target.bytes.end());
    ASSERT_EQ(ours.substr(ours.size() - 2), "~>");
    std::string bare;
    // Python's a85encode adds neither line breaks nor an end mark by default, so both are taken
    // off before comparing.
    for (char c : ours.substr(0, ours.size() - 2))
      if (c != '\n') bare += c;
    fs::path bin = dir / "a85.bin", txt = dir / "a85.txt";
    WriteAll(bin, data);
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import base64,sys; sys.stdout.write(base64.a85encode(open(sys.argv[1],'rb').read()).decode())\" " +
                  Quote(bin) + " > " + Quote(txt)),
              0);
    std::vector<uint8_t> py = ReadAll(txt);
    EXPECT_EQ(bare, std::string(py.begin(), py.end())) << size;

    // Chunks of 1000 bytes make the longer texts arrive in several refills, with groups split
    // across them.
    MemorySourceStream source(target.bytes, 1000);
    CodecByteStream* d = Ascii85DecodeOpen(&source.stream);
    // Eight bytes of spare room let a decoder that yields too much show it in the count, instead
    // of being cut off at the right size.
    std::vector<uint8_t> back(size + 8);
    size_t got = CodecReadBlock(back.data(), 1, back.size(), d);
    // Looked at before the close, while d is still open.
    EXPECT_FALSE(d->error);
    Ascii85DecodeClose(d);
    back.resize(got);
    EXPECT_EQ(back, data) << size;
  }
}

TEST(JPEGInterop, KqjpegDecodesAndRefuses) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  fs::path dir = WorkDir();
  fs::path kq = fs::path(LUMI_BIN_DIR) / "kqjpeg";
  auto src = PhotoLikeImage(33, 20, 3, 4);
  fs::path ppm = dir / "kq-src.ppm", jpg = dir / "kq.jpg", out = dir / "kq-out.ppm";
  WriteNetpbm(ppm, src, 33, 20, 3);
  ASSERT_EQ(Shell(Quote(kq) + " encode " + Quote(ppm) + " " + Quote(jpg) + " 4"), 0);
  ASSERT_EQ(Shell(Quote(kq) + " decode " + Quote(jpg) + " " + Quote(out)), 0);
  // A round trip through the command line tool, with its own picture reading and writing; the
  // floor is 2 dB under the one in kIndexFloors for index 4.
  EXPECT_GE(PSNR(src, ReadNetpbmPixels(out)), 30);
  fs::path prog = dir / "kq-progressive.jpg", err = dir / "kq.err";
  ASSERT_EQ(Shell("/usr/bin/cjpeg -progressive " + Quote(ppm) + " > " + Quote(prog)), 0);
  // The status is kept, not asserted to be zero, because this decode has to fail.
  int status = Shell(Quote(kq) + " decode " + Quote(prog) + " " + Quote(out) + " 2> " + Quote(err));
  EXPECT_NE(status, 0);
  std::vector<uint8_t> e = ReadAll(err);
  // The whole error output is compared, so an extra line or a changed number fails as well.
  EXPECT_EQ(std::string(e.begin(), e.end()),
            "kqjpeg: error 39686: Non-baseline or invalid marker code = 194\n");
}

// Files from the wild: luminance sampled four rows down against chrominance
// once, files without their end marker, and scans of one component each.
TEST(JPEGInterop, TallGroupsMissingEndMarkersAndSeparateScans) {
  REQUIRE_TOOL("/usr/bin/cjpeg");
  REQUIRE_TOOL("/usr/bin/djpeg");
  fs::path dir = WorkDir();
  // Saturated colours, so that clamped channels show a wrong conversion.
  std::vector<uint8_t> src(size_t(96) * 64 * 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      uint8_t* p = &src[(size_t(y) * 96 + size_t(x)) * 3];
      // Red is full in the left half and low in the right, blue flips every four rows, and green
      // wraps as it climbs: row 7, column 0 is 259, stored as 3.
      p[0] = uint8_t(x < 48 ? 255 : 20);
      p[1] = uint8_t((y * 37 + x * 3) & 0xFF);
      p[2] = uint8_t(y % 8 < 4 ? 0 : 255);
    }
  fs::path ppm = dir / "tall-src.ppm", jpg = dir / "tall.jpg", ref = dir / "tall-djpeg.ppm";
  WriteNetpbm(ppm, src, 96, 64, 3);
  // Luminance has four rows for each chrominance row, so a group is 8 pixels wide and 32 high, and
  // the 64 rows make exactly two rows of groups.
  ASSERT_EQ(Shell("/usr/bin/cjpeg -quality 95 -sample 1x4,1x1,1x1 " + Quote(ppm) + " > " + Quote(jpg)), 0);
  ASSERT_EQ(Shell("/usr/bin/djpeg -nosmooth -ppm " + Quote(jpg) + " > " + Quote(ref)), 0);
  std::vector<uint8_t> bytes = ReadAll(jpg);
  DecodedImage ours = DecodeJPEG(bytes);
  ASSERT_FALSE(ours.failure.raised) << ours.text;
  std::vector<uint8_t> theirs = ReadNetpbmPixels(ref);
  ASSERT_EQ(ours.pixels.size(), theirs.size());
  int worst = 0;
  for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(int(ours.pixels[i]) - int(theirs[i])));
  EXPECT_LE(worst, 3);

  // The same file without its end-of-image marker opens with the same rows.
  ASSERT_GE(bytes.size(), 2u);
  // 0xD9 is the second byte of the end marker FF D9. Checking it makes sure that the two bytes
  // dropped next are the marker and not picture data.
  ASSERT_EQ(bytes[bytes.size() - 1], 0xD9);
  DecodedImage cut = DecodeJPEG(std::vector<uint8_t>(bytes.begin(), bytes.end() - 2));
  EXPECT_FALSE(cut.failure.raised) << cut.text;
  EXPECT_EQ(cut.pixels, ours.pixels);

  // One scan per component opens in colour, as the same file in one scan.
  fs::path script = dir / "separate.scans", separate = dir / "separate.jpg", single = dir / "single.jpg";
  {
    // The braces close the stream, so the script is fully on disk before cjpeg reads it.
    std::ofstream out(script);
    // Each line is one scan holding the component of that index.
    out << "0;\n1;\n2;\n";
  }
  ASSERT_EQ(Shell("/usr/bin/cjpeg -scans " + Quote(script) + " " + Quote(ppm) + " > " + Quote(separate)), 0);
  ASSERT_EQ(Shell("/usr/bin/cjpeg " + Quote(ppm) + " > " + Quote(single)), 0);
  DecodedImage scans = DecodeJPEG(ReadAll(separate));
  ASSERT_FALSE(scans.failure.raised) << scans.text;
  EXPECT_EQ(scans.info.channels, 3);
  DecodedImage oneScan = DecodeJPEG(ReadAll(single));
  ASSERT_FALSE(oneScan.failure.raised) << oneScan.text;
  // Splitting into scans changes only the order of the coded data, so the pixels must match
  // exactly, with no tolerance.
  EXPECT_EQ(scans.pixels, oneScan.pixels);
}

// A small file whose frame claims 65535 x 65535 pixels costs kqjpeg no more
// memory than the rows that decode before it is refused, and leaves no output.
TEST(JPEGInterop, KqjpegDoesNotSizeItsOutputFromTheHeader) {
  REQUIRE_TOOL("/usr/bin/time");
  fs::path dir = WorkDir();
  fs::path kq = fs::path(LUMI_BIN_DIR) / "kqjpeg";
  std::vector<uint8_t> bytes = EncodeJPEG(std::vector<uint8_t>(64 * 64, 90), 64, 64, 1, 3);
  // Looks for the baseline frame marker FF C0. After it come two length bytes and one precision
  // byte, so offsets 5 and 6 hold the rows and 7 and 8 the columns. The loop bound keeps offset 8
  // inside the file.
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      for (size_t k = 5; k < 9; ++k) bytes[i + k] = 0xFF;  // rows and columns
      break;
    }
  fs::path jpg = dir / "claims-huge.jpg", out = dir / "claims-huge.pgm", used = dir / "claims-huge.rss";
  WriteAll(jpg, bytes);
  // %M reports the peak resident memory in kilobytes, and -o sends it to a file of its own, apart
  // from what kqjpeg prints.
  int status = Shell("/usr/bin/time -f %M -o " + Quote(used) + " " + Quote(kq) + " decode " + Quote(jpg) + " " +
                     Quote(out) + " 2> /dev/null");
  // The exit code of kqjpeg comes through time and the shell. It must be exactly 2, so a crash
  // does not pass for a refusal.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::vector<uint8_t> text = ReadAll(used);
  // time(1) puts the figure on the last line, after a note of the status.
  std::string report(text.begin(), text.end());
  while (!report.empty() && report.back() == '\n') report.pop_back();
  // With a single line find_last_of gives npos, and adding one wraps to 0, so the whole text is
  // parsed. An empty report gives 0, which the next check rejects.
  const long kilobytes = std::atol(report.substr(report.find_last_of('\n') + 1).c_str());
  EXPECT_GT(kilobytes, 0);
  // The limit is 1 GB in kilobytes, against 65535 * 65535 = 4294836225 bytes for one grey channel.
  EXPECT_LT(kilobytes, 1024 * 1024);  // well below the 4 GB the header claims
  // The rows written before the refusal go again with the file.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
