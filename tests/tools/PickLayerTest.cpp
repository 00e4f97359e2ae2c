// The pick-layer tool: the layer that shows most at a point, and the keys
// and views that choose the tool.
#include <gtest/gtest.h>

#include "appframe/ModifierKeys.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tools/MoveTool.h"

namespace {

// Builds small layer stacks with known transparencies and checks which layer PickLayerAt returns,
// then which tool the layer-move and pick-layer tools hand over to. The first test fills a fresh
// document's layer list, alters only the top layer and asks at one point inside the image and one
// outside. The second asks the layer-move tool with modifier keys and the pick-layer tool with
// views.
class PickLayerTest : public CommandTest {
 protected:
  // A document of layers with the transparencies given, bottom first.
  TImageDocument* Stack(std::initializer_list<int> transparencies) { return Layers(transparencies, 16); }
};

TEST_F(PickLayerTest, TheLayerThatShowsMostAtThePointIsPicked) {
  struct Case {
    const char* what;
    std::vector<int> transparencies;  // bottom first
    // A value of -1 leaves that property alone. For hidden and grouped just the sign counts, while
    // opacity's value is written to the layer.
    int hidden = -1, grouped = -1, opacity = -1;  // the top layer changed so
    // Index from the bottom, so 1 is the top of two layers; -1 means no layer.
    int16_t picked;
  };
  // A layer's share comes out of what the layers above let through. With a top of 100, 255 - 100 =
  // 155 is left for the opaque bottom layer, which wins; an opacity of 60 leaves it 195.
  const Case cases[] = {
      {"an opaque top layer ends the walk", {255, 255}, -1, -1, -1, 1},
      {"half covered: the top shows 128, what is left 127", {255, 128}, -1, -1, -1, 1},
      {"the layer below shows more than a faint top", {255, 100}, -1, -1, -1, 0},
      {"a hidden layer is passed over", {255, 255}, 1, -1, -1, 0},
      {"a layer grouped with the one below is passed over", {255, 255}, -1, 1, -1, 0},
      {"the top's opacity counts like its transparency", {255, 255}, -1, -1, 60, 0},
      {"nothing shows: no layer", {0, 0}, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    TImageDocument* document = Document(16, 16, true);
    TLayeredImage* image = document->GetLayeredImage();
    std::vector<SheetRef> layers;
    uint32_t seed = 1;
    for (int t : c.transparencies) layers.push_back(NoiseLayer(document, seed += 10, t));
    ASSERT_FALSE(CatchAnyFailure([&] {
                   SheetListRef list;
                   NewSheetListRef(list, int16_t(layers.size()));
                   for (size_t i = 0; i < layers.size(); ++i) list->SetEntry(int16_t(i), layers[i], 0);
                   int16_t current = 0;
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    const int16_t top = int16_t(image->CountLayers() - 1);
    if (c.hidden >= 0) image->SetLayerVisible(top, false);
    if (c.grouped >= 0) image->SetLayerListFlag(top, 1);
    if (c.opacity >= 0) {
      SheetOptions options;
      // The options are read first so that writing them back changes the opacity alone.
      image->GetLayerOptions(top, options);
      options.opacity = uint8_t(c.opacity);
      image->SetLayerOptions(top, options);
    }
    EXPECT_EQ(PickLayerAt(*image, {5, 5}), c.picked) << c.what;
    EXPECT_EQ(PickLayerAt(*image, {-1, 5}), -1) << c.what << ": outside the image";
  }
}

TEST_F(PickLayerTest, CtrlTurnsTheLayerMoveToolIntoThePickLayerToolOverLayeredDocumentsOnly) {
  ModifierState ctrl;
  ctrl.command = 1;
  // Copied after command is set, so this state holds both keys.
  ModifierState ctrlAlt = ctrl;
  ctrlAlt.option = 1;
  EXPECT_EQ(GetLayerMoveTool()->ToolForKey(ctrl), GetPickLayerTool());
  EXPECT_EQ(GetLayerMoveTool()->ToolForKey(ctrlAlt), GetLayerMoveTool());
  EXPECT_EQ(GetLayerMoveTool()->ToolForKey(ModifierState{}), GetLayerMoveTool());

  TImageDocument* layered = Stack({255, 255});
  TImageDocument* flat = Document(16, 16, false);
  EXPECT_EQ(GetPickLayerTool()->ToolForView(ViewOf(layered), {1, 1}), GetPickLayerTool());
  EXPECT_EQ(GetPickLayerTool()->ToolForView(ViewOf(flat), {1, 1}), GetLayerMoveTool());
}

}  // namespace
