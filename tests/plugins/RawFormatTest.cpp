// A format module of the tests through the selector sequences: a document
// comes back exactly, rows handed over transposed become columns, a CMYK
// file fails after its start with finish still called, and the handle the
// module keeps with the format travels with copies of the format, and a
// module that crashes or hangs in any of its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/modules/ModuleCodeGuard.h"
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

// A module that faults in a call of any of its sequences (read, options,
// write, content test), or stops calling back, ends the sequence there;
// the alert names it and it is not called again.
TEST_F(RawFormatTest, AModuleThatCrashesOrHangsEndsItsSequenceAndStaysOff) {
  ASSERT_NO_FATAL_FAILURE(UseRaw());
  const std::vector<uint8_t> pixels(6 * 5 * 3, 77);
  TImageDocument* document = Filled(kModeRGB, 3, 6, 5, pixels);
  ASSERT_FALSE(Save(document, "good.raw").raised);
  std::filesystem::remove(folder_.HostPath("RawFormat.8BI"));
  std::filesystem::copy_file(std::string(LUMI_BIN_DIR) + "/test-plugins/FaultyFormat.8BI",
                             folder_.HostPath("FaultyFormat.8BI"));
  KeepModuleLoaded(folder_.HostPath("FaultyFormat.8BI"));
  enum class Step { kOpen, kSave, kOptions, kContent };
  struct Case {
    const char* plan;
    Step step;
  };
  const Case cases[] = {{"1 segv", Step::kOpen},  {"2 segv", Step::kOpen},     {"3 segv", Step::kOpen},
                        {"4 segv", Step::kOpen},  {"2 stack", Step::kOpen},    {"13 segv", Step::kSave},
                        {"14 segv", Step::kSave}, {"15 segv", Step::kSave},    {"16 segv", Step::kSave},
                        {"14 hang", Step::kSave}, {"5 segv", Step::kOptions},  {"6 segv", Step::kOptions},
                        {"8 segv", Step::kOptions}, {"17 segv", Step::kContent}};
  const auto limit = ModuleHangLimit();
  SetModuleHangLimit(std::chrono::milliseconds(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    raw_ = folder_.Discover();
    PlugInModule* module = ModuleNamed(*raw_, "Raw Samples");
    ASSERT_NE(module, nullptr);
    format_.Bind(module);
    const int16_t error = std::string(c.plan).ends_with("hang") ? kModuleHungError : kModuleCrashedError;
    auto run = [&] {
      TImageDocument* read = nullptr;
      switch (c.step) {
        case Step::kOpen: return Open("good.raw", read);
        case Step::kSave: return Save(document, "bad.raw");
        case Step::kOptions: {
          auto file = File("good.raw");
          const CaughtFailure caught = CatchAnyFailure([&] { format_.AskWriteOptions(document, file.get()); });
          file->CloseAll();
          return caught;
        }
        case Step::kContent: {
          auto file = File("good.raw");
          const CaughtFailure caught = CatchAnyFailure([&] { format_.AcceptsContent(*file); });
          file->CloseAll();
          return caught;
        }
      }
      return CaughtFailure{};
    };
    setenv("LUMI_FAULT", c.plan, 1);
    SetFailureContextText("");
    const CaughtFailure caught = run();
    unsetenv("LUMI_FAULT");
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, error);
    EXPECT_EQ(FailureContextText(), "Raw Samples");
    EXPECT_FALSE(module->IsUsable());
    EXPECT_EQ(run().error, error) << "not called again";
  }
  SetModuleHangLimit(limit);
}

}  // namespace
