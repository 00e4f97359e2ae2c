// The Layers palette's 'layr' block in the preferences file: the Layers
// panel's state then the thumbnail size, which comes back from a save; a
// block of another version (or a value out of range) gives the default.
#include <gtest/gtest.h>

#include "framework/controls/ControlSignatures.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/views/ViewBuilder.h"
#include "appframe/EditorApplication.h"
#include "tests/color/ColorSetupFixture.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/palettes/LayersPanel.h"
#include "imageviews/palettes/LayersPrefsUnit.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

class LayersPrefsUnitTest : public ColourSetupFixture {
 protected:
  void SetUp() override {
    ColourSetupFixture::SetUp();
    // The unit's start builds the Layers panel from its template.
    RegisterFrameworkClasses();
    RegisterEngineClasses();
    InstallPaletteModule();
    RegisterLayerListClasses();
    InstallLayersPalette();
  }
  ErrorCode LoadLayers() { return Load({&GetLayersPrefsUnit()}); }
  void TearDown() override {
    GetLayersPrefsUnit().Terminate();
    // The palette the load arranged for the panel goes with the module.
    EndPaletteModule();
    SetLayerThumbnailSize(1);
    ColourSetupFixture::TearDown();
  }
  TViewBuilder builder_;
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
  ASSERT_NE(GetLayersPanel(), nullptr);

  std::vector<uint8_t> bytes = PrefsBytes();
  auto [offset, length] = BlockOf(bytes, "layr");
  // The panel's state (in front of the palette the start-up arranged for
  // it, its frame, its size of 230 x 214 from its template, then the
  // palette's part), then the size.
  ASSERT_GT(length, 15u);
  EXPECT_EQ(bytes[offset], 1);
  EXPECT_EQ(bytes[offset + 9] | bytes[offset + 10] << 8, 230);
  EXPECT_EQ(bytes[offset + 11] | bytes[offset + 12] << 8, 214);
  EXPECT_EQ(bytes[offset + length - 2] | bytes[offset + length - 1] << 8, 3);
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
