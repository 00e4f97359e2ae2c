// kqconvert: native files through the program's format layer to Netpbm, to
// native files again and to JPEG; TIFF files in every coding the program
// reads; refused files end promptly with status 2 and the alert on standard
// error; a killed save never leaves OUT cut short.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/jpeg/interop/InteropFiles.h"

namespace {

const fs::path kSeeds = fs::path(LUMI_SOURCE_DIR) / "devtools/fuzz/native/seeds";

int Kqconvert(const fs::path& in, const fs::path& out, const fs::path& errors, const std::string& option = "") {
  const std::string command = Quote(fs::path(LUMI_BIN_DIR) / "kqconvert") + " " + Quote(in) + " " + Quote(out) +
                              (option.empty() ? "" : " " + option) + " 2>" + Quote(errors);
  const int status = Shell(command);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& p) {
  const std::vector<uint8_t> bytes = ReadAll(p);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Kqconvert, NativeFilesBecomeNetpbmNativeAndJPEGFiles) {
  const fs::path dir = EmptyWorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  // The flat seed: 20 x 16 RGB, red white, green 7 in the top half, blue noise.
  ASSERT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "flat.ppm", errors), 0) << Text(errors);
  const std::vector<uint8_t> pixels = ReadNetpbmPixels(dir / "flat.ppm");
  ASSERT_EQ(pixels.size(), 20u * 16u * 3u);
  for (size_t y = 0; y < 16; ++y)
    for (size_t x = 0; x < 20; ++x) {
      EXPECT_EQ(pixels[(y * 20 + x) * 3], 255);
      EXPECT_EQ(pixels[(y * 20 + x) * 3 + 1], y < 8 ? 7 : 255);
    }
  // Native to native: the same pixels again.
  for (const char* name : {"flat-packed.kqd", "indexed.kqd", "gray16.kqd", "bitmap.kqd"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Kqconvert(kSeeds / name, dir / name, errors), 0) << Text(errors);
    ASSERT_EQ(Kqconvert(kSeeds / name, dir / "seed.pam", errors), 0) << Text(errors);
    ASSERT_EQ(Kqconvert(dir / name, dir / "copy.pam", errors), 0) << Text(errors);
    EXPECT_EQ(ReadAll(dir / "copy.pam"), ReadAll(dir / "seed.pam"));
  }
  // A layered file to JPEG at quality index 5, and a greyscale one to PGM.
  ASSERT_EQ(Kqconvert(kSeeds / "layered.kqd", dir / "layered.jpg", errors, "quality=5"), 0) << Text(errors);
  const std::vector<uint8_t> jpeg = ReadAll(dir / "layered.jpg");
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(Kqconvert(kSeeds / "gray16.kqd", dir / "gray.pgm", errors), 0) << Text(errors);
  // A PGM cannot hold an RGB document.
  EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "flat.pgm", errors), 1);
  EXPECT_FALSE(fs::exists(dir / "flat.pgm"));

  // Netpbm through a symbolic link: the linked file gets the pixels and
  // keeps its permissions, the link stays.
  WriteAll(dir / "linked.ppm", {'x'});
  fs::permissions(dir / "linked.ppm", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("linked.ppm", dir / "link.ppm");
  ASSERT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "link.ppm", errors), 0) << Text(errors);
  EXPECT_TRUE(fs::is_symlink(dir / "link.ppm"));
  EXPECT_EQ(ReadNetpbmPixels(dir / "linked.ppm"), pixels);
  EXPECT_EQ(fs::status(dir / "linked.ppm").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// --memory sets the image memory: a budget far below the image pages it
// through the scratch file with the same pixels as a run on the settings'
// budget; a budget that is no whole number of megabytes is a usage error.
TEST(Kqconvert, TheMemoryOptionSetsTheBudget) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = EmptyWorkDir("kqconvert-memory");
  const fs::path in = dir / "noise.tif", errors = dir / "errors.txt";
  ASSERT_EQ(Shell("/usr/bin/convert -size 1500x1200 xc: +noise Random -depth 8 -compress None " + Quote(in)), 0);
  const std::string tool = Quote(fs::path(LUMI_BIN_DIR) / "kqconvert");
  ASSERT_EQ(Kqconvert(in, dir / "settings.ppm", errors), 0) << Text(errors);
  ASSERT_EQ(Shell(tool + " --memory 1 " + Quote(in) + " " + Quote(dir / "small.ppm") + " 2>" + Quote(errors)), 0)
      << Text(errors);
  EXPECT_EQ(ReadAll(dir / "small.ppm"), ReadAll(dir / "settings.ppm"));
  for (const char* bad : {"--memory 0", "--memory ten", "--memory -5", "--memory 12x", "--memory 99999999", "--memory"}) {
    SCOPED_TRACE(bad);
    const int status = Shell(tool + " " + bad + " " + Quote(in) + " " + Quote(dir / "bad.ppm") + " 2>" + Quote(errors));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_NE(Text(errors).find("usage: kqconvert [--memory MB]"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "bad.ppm"));
  }
}

// An uncompressed chunky RGB TIFF, strips of 16 rows, little-endian: smooth
// gradients with grain from a fixed generator.
void WriteStripTIFF(const fs::path& path, uint32_t width, uint32_t height) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  const uint32_t rowsPerStrip = 16, strips = (height + rowsPerStrip - 1) / rowsPerStrip;
  const uint32_t entries = 10, directory = 8, values = directory + 2 + entries * 12 + 4;
  const uint32_t offsets = values + 8, counts = offsets + 4 * strips, pixels = counts + 4 * strips;
  b.insert(b.end(), {'I', 'I', 42, 0});
  u32(directory);
  u16(entries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    u32(type == 3 && count == 1 ? value & 0xFFFF : value);
  };
  entry(256, 4, 1, width);
  entry(257, 4, 1, height);
  entry(258, 3, 3, values);  // 8, 8, 8
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, strips, offsets);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, rowsPerStrip);
  entry(279, 4, strips, counts);
  entry(284, 3, 1, 1);
  u32(0);
  for (int i = 0; i < 3; ++i) u16(8);
  u16(0);
  const uint32_t rowBytes = width * 3;
  for (uint32_t s = 0; s < strips; ++s) u32(pixels + s * rowsPerStrip * rowBytes);
  for (uint32_t s = 0; s < strips; ++s) u32(std::min(rowsPerStrip, height - s * rowsPerStrip) * rowBytes);
  uint32_t state = 12345;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < 3; ++c) {
        state = state * 1103515245u + 12345u;
        const uint32_t base = (x * (c + 1) * 255 / width + y * (3 - c) * 255 / height) / 3;
        b.push_back(uint8_t(std::min<uint32_t>(base + (state >> 28), 255)));
      }
  WriteAll(path, b);
}

uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// A TIFF larger than the image memory to JPEG: pages go out to the scratch
// file while the strips are read and come back for the preview and the
// JPEG, with the buffers they came back in given up before the changed
// pages still held. The file is the one the program wrote before its page
// store gave up idle clean buffers first (fingerprint taken then), and the
// same as on the settings' budget.
TEST(Kqconvert, ATIFFLargerThanTheMemoryBecomesTheSameJPEG) {
  const fs::path dir = EmptyWorkDir("kqconvert-paged");
  const fs::path in = dir / "large.tif", errors = dir / "errors.txt";
  WriteStripTIFF(in, 1900, 1500);
  const std::string tool = Quote(fs::path(LUMI_BIN_DIR) / "kqconvert");
  ASSERT_EQ(Shell(tool + " --memory 6 " + Quote(in) + " " + Quote(dir / "small.jpg") + " quality=4 2>" +
                  Quote(errors)),
            0)
      << Text(errors);
  ASSERT_EQ(Kqconvert(in, dir / "settings.jpg", errors, "quality=4"), 0) << Text(errors);
  const std::vector<uint8_t> small = ReadAll(dir / "small.jpg");
  EXPECT_EQ(small, ReadAll(dir / "settings.jpg"));
  EXPECT_EQ(Fingerprint(small), 17300084238500585852ull) << small.size();
}

// Uncompressed 8-bit strips go from the file straight into the JPEG; the
// same picture in LZW strips is read into the document first. Both give the
// same bytes, preview and resources included: RGB and grey (white is zero
// too), one pixel and odd sizes whose preview rows and columns do not
// divide them, a strip per row, with a resolution and a caption, at several
// quality indices. A file cut short is refused with status 2 and leaves OUT
// as it was.
TEST(Kqconvert, UncompressedStripsBecomeTheJPEGTheirDocumentWrites) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = EmptyWorkDir("kqconvert-rows");
  const fs::path errors = dir / "errors.txt";
  struct Case {
    const char* name;
    int width, height;
    const char* options;
    int quality;
  };
  const Case cases[] = {
      {"rgb-1x1", 1, 1, "", 2},
      {"rgb-odd", 37, 23, "-define tiff:rows-per-strip=1", 0},
      {"rgb-resolution", 1031, 613, "-density 300 -units PixelsPerInch -define tiff:rows-per-strip=7", 6},
      {"rgb-caption", 700, 45, "-set comment 'a caption' -density 40 -units PixelsPerCentimeter", 3},
      {"grey", 517, 1029, "-colorspace Gray", 4},
      {"grey-white-is-zero", 45, 700, "-colorspace Gray -define tiff:photometric=min-is-white", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    const fs::path source = dir / "source.miff", plain = dir / "plain.tif", lzw = dir / "lzw.tif";
    ASSERT_EQ(Shell("/usr/bin/convert -size " + size + " gradient:'#204080-#e0b070' -swirl 60 +noise Gaussian " +
                    Quote(source)),
              0);
    for (const auto& [file, compression] : {std::pair{plain, "None"}, std::pair{lzw, "LZW"}})
      ASSERT_EQ(Shell("/usr/bin/convert " + Quote(source) + " " + c.options + " -depth 8 -compress " + compression +
                      " " + Quote(file)),
                0);
    const std::string quality = "quality=" + std::to_string(c.quality);
    ASSERT_EQ(Kqconvert(plain, dir / "plain.jpg", errors, quality), 0) << Text(errors);
    ASSERT_EQ(Kqconvert(lzw, dir / "lzw.jpg", errors, quality), 0) << Text(errors);
    const std::vector<uint8_t> written = ReadAll(dir / "plain.jpg");
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(written, ReadAll(dir / "lzw.jpg"));
  }

  const fs::path plain = dir / "plain.tif", out = dir / "old.jpg";
  std::vector<uint8_t> cut = ReadAll(plain);
  cut.resize(cut.size() / 2);
  WriteAll(dir / "cut.tif", cut);
  WriteAll(out, {'o', 'l', 'd'});
  EXPECT_EQ(Kqconvert(dir / "cut.tif", out, errors), 2);
  EXPECT_NE(Text(errors).find("kqconvert: "), std::string::npos) << Text(errors);
  EXPECT_EQ(Text(errors).find("kqconvert: alert "), std::string::npos) << "the alert's text: " << Text(errors);
  EXPECT_EQ(ReadAll(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST(Kqconvert, ARefusedFileEndsWithStatusTwoAndTheAlert) {
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "refused.txt";
  std::vector<uint8_t> bytes = ReadAll(kSeeds / "flat-packed.kqd");
  bytes[24] = 0;
  bytes[25] = 42;  // mode 42
  WriteAll(dir / "damaged.kqd", bytes);
  // A header that claims 30000 x 30000 pixels over a few hundred bytes.
  std::vector<uint8_t> claims = ReadAll(kSeeds / "claims-30000-square.kqd");
  WriteAll(dir / "claims.kqd", claims);
  struct Case {
    fs::path in;
    const char* said;
  };
  std::vector<Case> cases = {{dir / "damaged.kqd", "the stored data is damaged"},
                             {dir / "claims.kqd", "the stored data is damaged"}};
  // Files too short for any format are not ones the program reads.
  for (size_t size : {0, 5, 9})
    for (const char* extension : {".jpg", ".kqd"}) {
      const fs::path tiny = dir / ("tiny" + std::to_string(size) + extension);
      WriteAll(tiny, std::vector<uint8_t>(size, 0xFF));
      cases.push_back({tiny, "not in a format this program can open"});
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.filename().string());
    EXPECT_EQ(Kqconvert(c.in, dir / "out.kqd", errors), 2);
    EXPECT_NE(Text(errors).find(c.said), std::string::npos) << Text(errors);
    EXPECT_FALSE(fs::exists(dir / "out.kqd"));
  }
}

// An output name too long for a file name is refused, and the alert names
// it, not the file that was read.
TEST(Kqconvert, ATooLongOutputNameIsTheOneTheAlertNames) {
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "long.txt";
  const std::string name = std::string(300, 'n') + ".kqd";
  EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / name, errors), 2);
  EXPECT_NE(Text(errors).find("too long"), std::string::npos) << Text(errors);
  // (as much of it as the alert's text holds)
  EXPECT_NE(Text(errors).find(std::string(100, 'n')), std::string::npos) << Text(errors);
  EXPECT_EQ(Text(errors).find("flat-packed"), std::string::npos) << Text(errors);
}

// Files the program opens: TIFF strips in LZW (ImageMagick's and the
// program's own, many strips read by several threads) and PackBits, all the
// pixels ImageMagick sees in the uncompressed file.
TEST(Kqconvert, OpensLZWAndPackBitsTIFFs) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  ASSERT_EQ(Shell("/usr/bin/convert -size 300x700 xc: +noise Random -depth 8 -compress None " +
                  Quote(dir / "plain.tif") + " && /usr/bin/convert " + Quote(dir / "plain.tif") + " " +
                  Quote(dir / "magick.ppm") + " && /usr/bin/convert " + Quote(dir / "plain.tif") +
                  " -compress LZW " + Quote(dir / "magick-lzw.tif") + " && /usr/bin/convert " +
                  Quote(dir / "plain.tif") + " -compress RLE " + Quote(dir / "packbits.tif")),
            0);
  ASSERT_EQ(Shell(Quote(fs::path(LUMI_BIN_DIR) / "kqtiff") + " copy " + Quote(dir / "plain.tif") + " " +
                  Quote(dir / "ours-lzw.tif") + " lzw mm"),
            0);
  const std::vector<uint8_t> expected = ReadNetpbmPixels(dir / "magick.ppm");
  ASSERT_EQ(expected.size(), 300u * 700u * 3u);
  for (const char* name : {"plain.tif", "magick-lzw.tif", "ours-lzw.tif", "packbits.tif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Kqconvert(dir / name, dir / "out.ppm", errors), 0) << Text(errors);
    EXPECT_EQ(ReadNetpbmPixels(dir / "out.ppm"), expected);
  }
}

// A CMYK TIFF, which the program refuses with alert 3150: status 2 at once,
// never a wait for an answer nobody gives.
TEST(Kqconvert, RefusesACMYKTIFFPromptly) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  ASSERT_EQ(Shell("/usr/bin/convert -size 40x30 xc:cyan -colorspace CMYK " + Quote(dir / "cmyk.tif")), 0);
  const std::string command = "timeout 60 " + Quote(fs::path(LUMI_BIN_DIR) / "kqconvert") + " " +
                              Quote(dir / "cmyk.tif") + " " + Quote(dir / "cmyk.kqd") + " 2>" + Quote(errors);
  const int status = Shell(command);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << Text(errors);
  EXPECT_NE(Text(errors).find("CMYK or Lab colours for a printing press"), std::string::npos) << Text(errors);
  EXPECT_FALSE(fs::exists(dir / "cmyk.kqd"));
}

// The format modules that come with the program are there: a BMP of
// ImageMagick's opens with its pixels, and a document becomes a BMP that
// ImageMagick reads with the same pixels.
TEST(Kqconvert, ConvertsBMPBothWaysThroughTheBundledModule) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "bmp.txt";
  ASSERT_EQ(Shell("/usr/bin/convert -size 37x23 xc: +noise Random -depth 8 " + Quote(dir / "noise.ppm") +
                  " && /usr/bin/convert " + Quote(dir / "noise.ppm") + " BMP3:" + Quote(dir / "magick.bmp")),
            0);
  const std::vector<uint8_t> expected = ReadNetpbmPixels(dir / "noise.ppm");
  ASSERT_EQ(Kqconvert(dir / "magick.bmp", dir / "from-bmp.ppm", errors), 0) << Text(errors);
  EXPECT_EQ(ReadNetpbmPixels(dir / "from-bmp.ppm"), expected);
  ASSERT_EQ(Kqconvert(dir / "magick.bmp", dir / "ours.bmp", errors), 0) << Text(errors);
  ASSERT_EQ(Shell("/usr/bin/convert " + Quote(dir / "ours.bmp") + " " + Quote(dir / "back.ppm")), 0);
  EXPECT_EQ(ReadNetpbmPixels(dir / "back.ppm"), expected);
}

// EPS of an RGB document needs the options the program asks for in a
// dialog: the tool says so, rather than failing for want of memory.
TEST(Kqconvert, AnRGBEPSSaysItNeedsTheProgramsOptions) {
  const fs::path dir = WorkDir("kqconvert");
  const fs::path errors = dir / "eps.txt";
  EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "rgb.eps", errors), 1);
  EXPECT_NE(Text(errors).find("needs the options the program asks for"), std::string::npos) << Text(errors);
  EXPECT_EQ(Text(errors).find("-108"), std::string::npos) << Text(errors);
  EXPECT_FALSE(fs::exists(dir / "rgb.eps"));
}

// A save killed as it starts to write leaves OUT as it was: the new file is
// written beside it and replaces it only when complete, for the program's
// formats and for Netpbm alike; the next run to the same OUT leaves nothing
// of the killed one behind.
TEST(Kqconvert, AKilledSaveLeavesTheOldFileWhole) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = EmptyWorkDir("kqconvert");
  const fs::path in = dir / "big.tif";
  ASSERT_EQ(Shell("/usr/bin/convert -size 2400x1600 xc: +noise Random -depth 8 -compress None " + Quote(in)), 0);
  const std::vector<uint8_t> old = ReadAll(kSeeds / "flat-packed.kqd");
  const std::string tool = (fs::path(LUMI_BIN_DIR) / "kqconvert").string();
  for (const char* name : {"out.kqd", "out.ppm"}) {
    SCOPED_TRACE(name);
    const fs::path out = dir / name;
    WriteAll(out, old);
    auto entries = [&] {
      std::error_code ec;
      int count = 0;
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        (void)entry;
        ++count;
      }
      return count;
    };
    const int before = entries();
    char* arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(in.c_str()),
                         const_cast<char*>(out.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ), 0);
    // The moment anything in the folder changes, the save is under way: kill it.
    auto changed = [&] {
      std::error_code ec;
      return entries() != before || fs::file_size(out, ec) != old.size() || ec;
    };
    int status = 0;
    bool ended = false;
    const auto start = std::chrono::steady_clock::now();
    while (!changed() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
      if (waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ASSERT_FALSE(ended) << "the save ended before anything in the folder changed";
    EXPECT_EQ(ReadAll(out), old);

    const fs::path errors = dir / "errors.txt";
    ASSERT_EQ(Kqconvert(in, out, errors), 0) << Text(errors);
    fs::remove(errors);
    EXPECT_NE(ReadAll(out), old);
    EXPECT_EQ(entries(), before);
  }
}

// Names Linux allows hold any byte but '/' and NUL: a screenshot's colons, a
// backslash, a tab, quotes and patterns. Such files open, save under their
// own names and open again.
TEST(Kqconvert, FilesOfAnyNameLinuxAllowsOpenSaveAndOpenAgain) {
  const fs::path dir = EmptyWorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  ASSERT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "seed.ppm", errors), 0) << Text(errors);
  const std::vector<uint8_t> pixels = ReadNetpbmPixels(dir / "seed.ppm");
  const std::string names[] = {"Screenshot from 2026-12-17 10:23:45", "back\\slash", "tab\tand\nline",
                               "what? *all* \"of\" <it> | C:", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE \xEF\x80\xBA"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::copy_file(kSeeds / "flat-packed.kqd", dir / (name + ".kqd"));
    ASSERT_EQ(Kqconvert(dir / (name + ".kqd"), dir / (name + " saved.kqd"), errors), 0) << Text(errors);
    ASSERT_EQ(Kqconvert(dir / (name + " saved.kqd"), dir / (name + ".ppm"), errors), 0) << Text(errors);
    EXPECT_EQ(ReadNetpbmPixels(dir / (name + ".ppm")), pixels);
  }
}

// OUT is replaced as the program saves: a read-only file is refused (and
// keeps its bytes), a loop of links is refused and stays links, and runs
// side by side onto one OUT each write a file of their own, so that the one
// left is whole and was reported written.
TEST(Kqconvert, OutputIsReplacedAsTheProgramSaves) {
  const fs::path dir = EmptyWorkDir("kqconvert");
  const fs::path errors = dir / "errors.txt";
  for (const char* name : {"locked.ppm", "locked.kqd"}) {
    SCOPED_TRACE(name);
    WriteAll(dir / name, {'o', 'l', 'd'});
    fs::permissions(dir / name, fs::perms::owner_read);
    EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / name, errors), 2);
    EXPECT_EQ(ReadAll(dir / name), (std::vector<uint8_t>{'o', 'l', 'd'}));
    fs::permissions(dir / name, fs::perms::owner_all);
    fs::remove(dir / name);
  }
  EXPECT_NE(Text(errors).find("write-protected"), std::string::npos) << Text(errors);
  for (const char* name : {"loop.ppm", "loop.kqd"}) {
    SCOPED_TRACE(name);
    fs::create_symlink(name, dir / name);
    EXPECT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / name, errors), 2);
    EXPECT_TRUE(fs::is_symlink(dir / name));
    fs::remove(dir / name);
  }
  fs::remove(errors);

  const std::string tool = (fs::path(LUMI_BIN_DIR) / "kqconvert").string();
  const fs::path out = dir / "shared.ppm";
  std::vector<pid_t> runs;
  for (int i = 0; i < 4; ++i) {
    const std::string in = (kSeeds / (i % 2 == 0 ? "flat-packed.kqd" : "indexed.kqd")).string();
    char* arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(in.c_str()),
                         const_cast<char*>(out.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ), 0);
    runs.push_back(child);
  }
  for (pid_t child : runs) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<uint8_t> left = ReadAll(out);
  ASSERT_EQ(Kqconvert(kSeeds / "flat-packed.kqd", dir / "rgb.ppm", errors), 0);
  ASSERT_EQ(Kqconvert(kSeeds / "indexed.kqd", dir / "indexed.ppm", errors), 0);
  EXPECT_TRUE(left == ReadAll(dir / "rgb.ppm") || left == ReadAll(dir / "indexed.ppm"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"errors.txt", "indexed.ppm", "rgb.ppm", "shared.ppm"}));
}

// A killed run leaves its scratch folder in the temporary folder; the next
// run removes it (and nothing of anyone else's there).
TEST(Kqconvert, ARunRemovesTheScratchFoldersOfKilledRuns) {
  REQUIRE_TOOL("/usr/bin/convert");
  const fs::path dir = EmptyWorkDir("kqconvert");
  const fs::path temporary = dir / "tmp";
  fs::create_directories(temporary / "kqconvert-mine");
  WriteAll(temporary / "kqconvert-mine" / "photo.jpg", {'m', 'i', 'n', 'e'});
  const fs::path in = dir / "big.tif";
  ASSERT_EQ(Shell("/usr/bin/convert -size 2400x1600 xc: +noise Random -depth 8 -compress None " + Quote(in)), 0);
  const std::string tool = (fs::path(LUMI_BIN_DIR) / "kqconvert").string(), out = (dir / "out.kqd").string();
  const std::string variable = "TMPDIR=" + temporary.string();
  std::vector<char*> environment;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) environment.push_back(*e);
  environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  auto scratchFolders = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temporary)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("kqconvert-", 0) == 0 && name != "kqconvert-mine") names.push_back(name);
    }
    return names;
  };
  std::vector<std::string> before;
  for (int run = 0; run < 2; ++run) {
    char* arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()),
                         nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    // Killed as soon as its own scratch folder is there.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> now;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      now = scratchFolders();
      if (std::any_of(now.begin(), now.end(), [&](const std::string& n) {
            return std::find(before.begin(), before.end(), n) == before.end();
          }))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The killed run's folder stays until the next run; the one before went.
    now = scratchFolders();
    ASSERT_EQ(now.size(), 1u) << "run " << run;
    if (!before.empty()) {
      EXPECT_NE(now[0], before[0]);
    }
    before = now;
  }
  const std::string command = variable + " " + Quote(tool) + " " + Quote(kSeeds / "flat-packed.kqd") + " " +
                              Quote(dir / "small.ppm");
  ASSERT_EQ(Shell(command), 0);
  EXPECT_TRUE(scratchFolders().empty());
  EXPECT_EQ(ReadAll(temporary / "kqconvert-mine" / "photo.jpg"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

}  // namespace
