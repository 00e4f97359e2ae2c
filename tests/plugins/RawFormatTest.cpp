// A format module of the tests through the selector sequences: a document
// comes back exactly, rows handed over transposed become columns, a CMYK
// file fails after its start with finish still called, and the handle the
// module keeps with the format travels with copies of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/plugins/FormatPlugInFixture.h"

namespace {

class RawFormatTest : public FormatPlugInTest {
 protected:
  // Binds the format to the raw module instead.
  void UseRaw() {
    std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/RawFormat.8BI",
                               folder_.HostPath("RawFormat.8BI"), std::filesystem::copy_options::overwrite_existing);
    raw_ = folder_.Discover();
    PlugInModule* module = ModuleNamed(*raw_, "Raw Samples");
    ASSERT_NE(module, nullptr);
    format_.Bind(module);
  }
  static std::vector<uint8_t> RawFile(int mode, int rows, int columns, int planes, bool transpose,
                                      const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> file(4 + 4 * 2 + 1 + samples.size());
    file[0] = 'R', file[1] = 'A', file[2] = 'W', file[3] = 'T';
    size_t at = 4;
    for (int v : {mode, rows, columns, planes}) file[at++] = uint8_t(v), file[at++] = uint8_t(v >> 8);
    file[at++] = transpose ? 1 : 0;
    std::copy_n(samples.data(), samples.size(), file.data() + at);
    return file;
  }
  std::unique_ptr<PlugInList> raw_;
};

TEST_F(RawFormatTest, RoundTripsExactly) {
  ASSERT_NO_FATAL_FAILURE(UseRaw());
  std::vector<uint8_t> pixels(19 * 11 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 5);
  TImageDocument* document = Filled(kModeRGB, 3, 19, 11, pixels);
  ASSERT_FALSE(Save(document, "a.raw").raised);
  EXPECT_EQ(Get("a.raw"), RawFile(kModeRGB, 11, 19, 3, false, pixels));
  TImageDocument* read = nullptr;
  ASSERT_FALSE(Open("a.raw", read).raised);
  EXPECT_EQ(Interleaved(*read), pixels);
}

TEST_F(RawFormatTest, TransposedRowsBecomeColumns) {
  ASSERT_NO_FATAL_FAILURE(UseRaw());
  // Three rows of five in the file: an image five high and three wide.
  std::vector<uint8_t> samples(15);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(10 + i);
  Put("t.raw", RawFile(kModeGrayscale, 3, 5, 1, true, samples));
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open("t.raw", read);
  ASSERT_FALSE(caught.raised) << caught.error;
  ASSERT_EQ(read->BoundsRef().Size().v, 5);
  ASSERT_EQ(read->BoundsRef().Size().h, 3);
  const auto got = Interleaved(*read);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(got[size_t(y * 3 + x)], samples[size_t(x * 5 + y)]) << y << "," << x;
}

TEST_F(RawFormatTest, ARectangleOutsideTheImageIsRefused) {
  ASSERT_NO_FATAL_FAILURE(UseRaw());
  Put("o.raw", RawFile(kModeGrayscale, 3, 4, 1, false, std::vector<uint8_t>(12, 1)));
  std::vector<uint8_t> file = Get("o.raw");
  file[12] = 2;
  Put("o.raw", file);
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open("o.raw", read);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, -30500);
}

TEST_F(RawFormatTest, ACMYKFileFailsAfterStartAndStillFinishes) {
  ASSERT_NO_FATAL_FAILURE(UseRaw());
  Put("c.raw", RawFile(kModeCMYK, 2, 2, 4, false, std::vector<uint8_t>(16, 1)));
  ASSERT_EQ(format_.RevertHandle(), nullptr);
  TImageDocument* read = nullptr;
  const CaughtFailure caught = Open("c.raw", read);
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, -30500);
  // The finish selector left its handle, which the format keeps and copies.
  ASSERT_NE(format_.RevertHandle(), nullptr);
  auto copy = format_.NewInstance();
  copy->CopySettingsFrom(format_);
  auto* raw = dynamic_cast<TFormatPluginFormat*>(copy.get());
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(raw->RevertHandle(), nullptr);
  EXPECT_NE(raw->RevertHandle(), format_.RevertHandle());
}

}  // namespace
