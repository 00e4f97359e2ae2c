// The golden-picture comparison the drawing tests share: a difference fails
// and leaves a difference picture, and the committed picture is written only
// when a person asks for it, never under CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/Png.h"
#include "tests/support/GoldenImage.h"

namespace {

namespace fs = std::filesystem;

// Sets (or with null unsets) an environment variable for one scope.
class ScopedEnvironment {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (was_)
      setenv(name_.c_str(), was_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  // Empty when the variable was not set, which differs from set to an empty string; the destructor
  // then unsets it instead of restoring a value.
  std::optional<std::string> was_;
};

class GoldenImageTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: the test binary's shards run side by side.
    folder_ = fs::path(LUMI_TEST_OUTPUT) / "golden-image-test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted earlier run may have left, so a stale difference picture can't
    // affect the checks.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "out");
    golden_ = (folder_ / "golden.png").string();
    output_ = (folder_ / "out" / "drawn.png").string();
    // Gives each of the 35 pixels its own colour, from 0 up to 34 * 0x010203 = 0x224466, so a
    // shifted or swapped pixel shows up.
    for (int i = 0; i < kWidth * kHeight; ++i) picture_.push_back(uint32_t(i * 0x010203) & 0xFFFFFF);
    ASSERT_TRUE(WritePng(golden_, picture_.data(), kWidth, kHeight, kWidth));
    committed_ = Bytes(golden_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  ::testing::AssertionResult Compare(const std::vector<uint32_t>& drawn, int width = kWidth, int height = kHeight) {
    // Only a pointer is passed on, so drawn must hold at least width * height pixels.
    return PictureMatchesGolden(drawn.data(), width, height, size_t(width), golden_, output_);
  }
  // Must follow the name of output_: drawn.png has its difference picture beside it as
  // drawn-diff.png.
  std::string DifferencePicture() const { return (folder_ / "out" / "drawn-diff.png").string(); }

  static constexpr int kWidth = 7, kHeight = 5;
  fs::path folder_;
  std::string golden_, output_, committed_;
  std::vector<uint32_t> picture_;
};

TEST_F(GoldenImageTest, TheSamePicturePassesAndADifferentOneFailsWithADifferencePicture) {
  // Unset here so that a value in the caller's environment can't turn the expected failures into
  // updates.
  ScopedEnvironment update("LUMI_UPDATE_GOLDEN", nullptr);
  EXPECT_TRUE(Compare(picture_));
  PngImage saved;
  ASSERT_TRUE(ReadPng(output_, saved));
  EXPECT_EQ(saved.pixels, picture_);
  EXPECT_FALSE(fs::exists(DifferencePicture()));

  std::vector<uint32_t> changed = picture_;
  // Index 23 goes from 0x172E45 to 0x172F45, one step of green, so even the smallest change must
  // count as a difference.
  changed[3 * kWidth + 2] ^= 0x000100;  // (2, 3)
  changed[4 * kWidth + 6] = 0xFFFFFF;   // (6, 4)
  const ::testing::AssertionResult result = Compare(changed);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("2 pixels differ"), std::string::npos) << result.message();
  EXPECT_NE(std::string(result.message()).find("(2, 3)"), std::string::npos) << result.message();
  PngImage difference;
  ASSERT_TRUE(ReadPng(DifferencePicture(), difference));
  ASSERT_EQ(difference.pixels.size(), picture_.size());
  // Pure red must mark exactly the two changed pixels, indices 23 and 34, and appear nowhere else.
  for (size_t i = 0; i < picture_.size(); ++i)
    EXPECT_EQ(difference.pixels[i] == 0xFF0000, i == 3 * kWidth + 2 || i == 4 * kWidth + 6) << i;
  EXPECT_EQ(Bytes(golden_), committed_);

  // Another size, or no golden picture at all, fails as well.
  EXPECT_FALSE(Compare(picture_, kWidth - 1, kHeight));
  // With no update asked for, a missing golden picture is a failure and must not be created from
  // the drawn one.
  fs::remove(golden_);
  EXPECT_FALSE(Compare(picture_));
  EXPECT_FALSE(fs::exists(golden_));
}

TEST_F(GoldenImageTest, OnlyAnUpdateAskedForOutsideCIRewritesTheCommittedPicture) {
  std::vector<uint32_t> changed = picture_;
  changed[0] = 0x123456;
  struct Case {
    const char* update;
    const char* ci;
    bool passes, rewrites;
  };
  // An update value of "0" counts as not asking, and a CI value of "false" counts as not being
  // under CI.
  const Case cases[] = {
      {nullptr, nullptr, false, false}, {"0", nullptr, false, false}, {"1", "true", false, false},
      {"1", "1", false, false},         {"1", nullptr, true, true},   {"1", "false", true, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string("LUMI_UPDATE_GOLDEN=") + (c.update ? c.update : "(unset)") +
                             ", CI=" + (c.ci ? c.ci : "(unset)");
    // An earlier row may have rewritten the golden picture, so each row starts from the original.
    // The byte comparison below relies on WritePng giving the same bytes for the same pixels.
    ASSERT_TRUE(WritePng(golden_, picture_.data(), kWidth, kHeight, kWidth));
    // Both variables are set or unset for each row, so the outcome doesn't depend on whether the
    // tests themselves run under CI; they are restored at the end of the iteration.
    ScopedEnvironment update("LUMI_UPDATE_GOLDEN", c.update), ci("CI", c.ci);
    const ::testing::AssertionResult result = Compare(changed);
    EXPECT_EQ(bool(result), c.passes) << what << ": " << result.message();
    EXPECT_EQ(Bytes(golden_) != committed_, c.rewrites) << what;
    // Selects the two rows where an update was asked for under CI; the failure must then give the
    // refusal as its reason, not just the pixel difference.
    if (c.ci != nullptr && !c.passes) {
      EXPECT_NE(std::string(result.message()).find("refused under CI"), std::string::npos) << result.message();
    }
  }
}

}  // namespace
