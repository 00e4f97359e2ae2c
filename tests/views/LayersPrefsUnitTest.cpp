// The Layers palette's 'layr' block in the preferences file: the thumbnail
// size comes back from a save, and a block of another version (or a value
// out of range) gives the default.
#include <gtest/gtest.h>

#include "framework/prefs/PreferencesFile.h"
#include "tests/colour/ColourSetupFixture.h"
#include "views/palettes/LayerThumbnails.h"
#include "views/palettes/LayersPrefsUnit.h"

namespace {

class LayersPrefsUnitTest : public ColourSetupFixture {
 protected:
  ErrorCode LoadLayers() { return Load({&GetLayersPrefsUnit()}); }
  void TearDown() override {
    SetLayerThumbnailSize(1);
    ColourSetupFixture::TearDown();
  }
};

TEST_F(LayersPrefsUnitTest, ThumbnailSizeRoundTripsAndOtherVersionsGiveTheDefault) {
  ASSERT_EQ(LoadLayers(), 0);
  EXPECT_EQ(LayerThumbnailSize(), 1);  // no file yet
  SetLayerThumbnailSize(3);
  SavePreferencesFile();
  SetLayerThumbnailSize(2);
  ASSERT_EQ(LoadLayers(), 0);
  EXPECT_EQ(GetLayersPrefsUnit().FoundVersion(), 12);
  EXPECT_EQ(LayerThumbnailSize(), 3);

  std::vector<uint8_t> bytes = PrefsBytes();
  auto [offset, length] = BlockOf(bytes, "layr");
  ASSERT_GE(length, 2u);
  // A size out of range is held to the largest.
  bytes[offset + length - 2] = 9;
  bytes[offset + length - 1] = 0;
  WritePrefsBytes(bytes);
  ASSERT_EQ(LoadLayers(), 0);
  EXPECT_EQ(LayerThumbnailSize(), 3);

  // The index entry of an older version (11): the block is not read.
  for (size_t i = 0, count = size_t(bytes[7] | bytes[8] << 8); i < count; ++i) {
    const size_t entry = 9 + i * 14;
    const uint32_t key = uint32_t(bytes[entry]) | uint32_t(bytes[entry + 1]) << 8 | uint32_t(bytes[entry + 2]) << 16 |
                         uint32_t(bytes[entry + 3]) << 24;
    if (key == FourCC("layr")) bytes[entry + 4] = 11;
  }
  bytes[offset + length - 2] = 0;
  WritePrefsBytes(bytes);
  SetLayerThumbnailSize(0);
  ASSERT_EQ(LoadLayers(), 0);
  EXPECT_EQ(LayerThumbnailSize(), 1);
}

}  // namespace
