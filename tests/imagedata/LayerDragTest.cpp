// Layers copied between documents as Drag Layer and Duplicate Layer copy
// them: where the copy lands, what it is named, the blend settings the
// target's mode allows, the group flag, undo, and the drop tests; a
// selection or image dragged in as a floating selection.
#include <gtest/gtest.h>

#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "platform/user/Input.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/imagedata/RedGreyTables.h"

namespace {

class LayerDragTest : public CommandTest {
 protected:
  void TearDown() override {
    ResetInputState();
    CommandTest::TearDown();
  }
  // The source's top layer holds opaque pixels only over the rectangle.
  static void LimitContent(TImageDocument* document, const LongRect& rect) {
    TLayeredImage* image = document->GetLayeredImage();
    const PlaneRef& t = image->GetSheet(image->CountLayers() - 1)->GetTransparencyRef(kLivePlanes);
    t->FillAll(0);
    t->FillRect(rect, 255);
  }
  // Performs the copy; answers the new top layer of the target.
  SheetRef Copy(TImageDocument* source, int16_t layer, TImageDocument* target, int16_t index, LongPoint point,
                const SheetOptions* options = nullptr) {
    TNewLayerCommand* command = nullptr;
    const CaughtFailure made = CatchAnyFailure([&] {
      command = NewLayerCopyCommand(kDragLayerCommand, ViewOf(source), layer, ViewOf(target), index, point, options);
    });
    EXPECT_FALSE(made.raised) << made.error;
    if (command == nullptr) return SheetRef();
    EXPECT_EQ(Perform(command), 1);
    commands_.push_back(command);
    TLayeredImage* image = target->GetLayeredImage();
    return image->GetSheet(index < 0 ? int16_t(image->CountLayers() - 1) : index);
  }
  void TearDownCommands() {
    for (TImageCommand* command : commands_) command->Free();
    commands_.clear();
  }
  static std::string Name(const SheetRef& layer) { return layer ? layer->options.name.ToString() : "<none>"; }
  // The default name of the layer at the index over a background layer.
  static std::string DefaultName(int16_t index) {
    CountedString name;
    DefaultLayerName(index, false, name);
    return name.ToString();
  }
  std::vector<TImageCommand*> commands_;
};

TEST_F(LayerDragTest, TheContentCentreLandsOnTheDropPointUnlessSizesMatchOrAltIsHeld) {
  struct Case {
    const char* what;
    int32_t targetHeight, targetWidth;
    bool alt;
    LongPoint opaqueAt, clearAt;  // in the target
  };
  // The content covers (10, 10)-(20, 20) of the source; its centre (15, 15)
  // goes to the point (30, 40).
  const Case cases[] = {
      {"other size", 60, 80, false, {30, 40}, {15, 15}},
      {"other size with Alt", 60, 80, true, {15, 15}, {30, 40}},
      {"same size", 40, 40, false, {15, 15}, {30, 35}},
  };
  for (const Case& c : cases) {
    TImageDocument* source = Layers({255});
    LimitContent(source, {10, 10, 20, 20});
    TImageDocument* target = Document(c.targetHeight, c.targetWidth, true);
    if (c.alt) InjectKey(VK_MENU, true);
    const SheetRef copy = Copy(source, 0, target, -1, {30, 40});
    if (c.alt) InjectKey(VK_MENU, false);
    ASSERT_TRUE(copy) << c.what;
    const PlaneRef& t = copy->GetTransparencyRef(kLivePlanes);
    EXPECT_EQ(t->GetPixel(c.opaqueAt.v, c.opaqueAt.h), 255) << c.what;
    EXPECT_EQ(t->GetPixel(c.clearAt.v, c.clearAt.h), 0) << c.what;
    EXPECT_TRUE(copy->visible);
    EXPECT_EQ(target->GetLayeredImage()->GetCurrentLayerIndex(), 1) << c.what;
    TearDownCommands();
  }
}

TEST_F(LayerDragTest, NamesModesAndRangesFollowTheTarget) {
  UseRedAsGrey();
  struct Case {
    const char* what;
    std::string sourceName;
    BlendMode mode;
    ImageMode targetMode;
    bool withOptions;
    std::string name;
    BlendMode arrives;
  };
  // The target's own layer has the first default name: a default name
  // takes its next number there.
  const Case cases[] = {
      {"default name", DefaultName(2), kBlendMultiply, kModeRGB, false, DefaultName(1), kBlendMultiply},
      {"own name", "Clouds", kBlendScreen, kModeRGB, false, "Clouds", kBlendScreen},
      {"no name", "", kBlendNormal, kModeRGB, false, DefaultName(1), kBlendNormal},
      {"options given", DefaultName(2), kBlendMultiply, kModeRGB, true, "Given", kBlendOverlay},
      // Greyscale has no Color mode.
      {"mode not allowed", "Tint", kBlendColor, kModeGrayscale, false, "Tint", kBlendNormal},
  };
  for (const Case& c : cases) {
    TImageDocument* source = Layers({255, 128});
    TLayeredImage* image = source->GetLayeredImage();
    SheetOptions& options = image->GetSheet(1)->options;
    options.SetName(CountedString(c.sourceName));
    options.blendMode = c.mode;
    options.ranges[0].blackHigh = 40;
    SheetOptions given;
    given.SetName(CountedString("Given"));
    given.blendMode = kBlendOverlay;
    TImageDocument* target = Document(30, 30, true, c.targetMode);
    const SheetRef copy = Copy(source, 1, target, -1, {15, 15}, c.withOptions ? &given : nullptr);
    ASSERT_TRUE(copy) << c.what;
    EXPECT_EQ(Name(copy), c.name) << c.what;
    EXPECT_EQ(copy->options.blendMode, c.arrives) << c.what;
    const bool rangesKept = copy->options.ranges[0].blackHigh == 40;
    EXPECT_EQ(rangesKept, c.targetMode == kModeRGB && !c.withOptions) << c.what;
    TearDownCommands();
  }
  // A plain background copies as a layer with default options and a new name.
  TImageDocument* flat = Document(30, 30, false);
  TImageDocument* target = Document(30, 30, true);
  const SheetRef copy = Copy(flat, 0, target, -1, {15, 15});
  ASSERT_TRUE(copy);
  EXPECT_EQ(Name(copy), DefaultName(1));
  EXPECT_EQ(copy->GetTransparencyRef(kLivePlanes)->GetPixel(5, 5), 255);
  TearDownCommands();
}

TEST_F(LayerDragTest, WithinTheDocumentTheCopyKeepsItsPlaceAndGroupAndUndoes) {
  TImageDocument* document = Layers({255, 200, 100});
  TLayeredImage* image = document->GetLayeredImage();
  image->SetLayerListFlag(1, 1);
  LimitContent(document, {5, 5, 15, 15});
  TView* view = ViewOf(document);
  SheetOptions options;
  image->GetLayerOptions(1, options);
  options.SetName(CountedString("Layer 2 copy"));
  TNewLayerCommand* command = NewLayerCopyCommand(kDuplicateLayerCommand, view, 1, view, 2, {0, 0}, &options);
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(command), 1);
  ASSERT_EQ(image->CountLayers(), 4);
  EXPECT_EQ(image->GetLayerListFlag(2), 1) << "the copy is grouped as its source";
  EXPECT_EQ(Name(image->GetSheet(2)), "Layer 2 copy");
  EXPECT_EQ(image->GetCurrentLayerIndex(), 2);
  // Same bounds: pixels where they were.
  EXPECT_EQ(Rows(*image->GetSheet(2)->GetColorRef(0, kLivePlanes)), Rows(*image->GetSheet(1)->GetColorRef(0, kLivePlanes)));
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  command->Free();
  // On top the group flag is not taken; the whole copy undoes and redoes.
  ExpectDigestProperty(document, NewLayerCopyCommand(kDragLayerCommand, view, 1, view, -1, {0, 0}, nullptr), "on top");
  EXPECT_EQ(image->GetLayerListFlag(image->CountLayers() - 1), 0);
}

TEST_F(LayerDragTest, DropsAreRefusedWhereNoLayerCanGo) {
  TImageDocument* source = Layers({255});
  TView* from = ViewOf(source);
  TImageDocument* rgb = Document(20, 20, true);
  TView* rgbView = ViewOf(rgb);
  TView* full = ViewOf(Layers({255, 255, 255, 255, 255, 255}));
  TView* indexed = ViewOf(Document(20, 20, false, kModeIndexed));
  TImageDocument* deep = Document(20, 20, false);
  deep->SetDepth(16);
  TView* deepView = ViewOf(deep);
  TView* channelView = ViewOf(Document(20, 20, true));
  GetImageViewServices().targetMask = [channelView](TView* view) -> ChannelMaskBits {
    return view == channelView ? ChannelMask(1) : ChannelMask(kRGBCompositeChannel);
  };
  TView* scratch = ViewOf(Document(20, 20, true));
  GetImageViewServices().isLockedScratchView = [scratch](TView* view) { return view == scratch; };
  struct Case {
    const char* what;
    TView* source;
    TView* target;
    bool drop, copyFloat;
  };
  const Case cases[] = {
      {"an RGB document", from, rgbView, true, true},
      {"its own view", from, from, true, false},
      {"six layers", from, full, false, true},
      {"indexed", from, indexed, false, true},
      {"16 bits", from, deepView, false, false},
      {"16-bit source", deepView, rgbView, false, false},
      {"one channel targeted", from, channelView, false, true},
      {"the locked scratch palette", from, scratch, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanDropImageOn(c.source, 0, c.target), c.drop) << c.what;
    EXPECT_EQ(CanCopyLayerBetween(c.source, c.target), c.copyFloat) << c.what;
  }
  // A refused drag posts nothing and says so.
  EXPECT_FALSE(DoDragLayer(from, 0, full, {5, 5}));
}

TEST_F(LayerDragTest, ASelectionDraggedIntoAnotherDocumentFloatsCentredAndUndoes) {
  TImageDocument* source = Document(40, 40, false);
  ChannelPlanes own;
  source->GetTargetChannelRefs(own);
  for (int16_t i = 0; i < 3; ++i) FillNoise(*own[i], uint32_t(40 + i));
  TImageDocument* target = Document(60, 80, true);
  TView* from = ViewOf(source);
  TView* to = ViewOf(target);
  struct Case {
    const char* what;
    bool select;
    CommandNumber number;
    LongRect floated;  // where the float lands in the target
    LongPoint sourceCorner;
  };
  // The point (30, 40): a selection (10, 10)-(20, 20) is centred on it, the
  // whole 40 x 40 image too.
  const Case cases[] = {
      {"selection", true, kDragSelectionCommand, {25, 35, 35, 45}, {10, 10}},
      {"whole image", false, kDragImageCommand, {10, 20, 50, 60}, {0, 0}},
  };
  for (const Case& c : cases) {
    if (c.select) {
      // A selection's plane covers its pixels' bounds.
      PlaneRef selection = NewTiledPlane({10, 10, 20, 20}, 8);
      selection->FillAll(255);
      source->SetSelection(selection);
    } else {
      source->DropSelection();
    }
    auto* command = new TDragImageCommand;
    ASSERT_FALSE(CatchAnyFailure([&] { command->InitDragImage(from, to, {30, 40}, false); }).raised) << c.what;
    EXPECT_EQ(command->GetCommandNumber(), c.number) << c.what;
    const uint64_t before = Digest(target);
    ASSERT_EQ(Perform(command), 1) << c.what;
    const TFloatImage* floating = target->GetFloat();
    ASSERT_NE(floating, nullptr) << c.what;
    EXPECT_EQ(floating->Bounds(), c.floated) << c.what;
    ChannelPlanes planes;
    floating->GetTargetChannels(planes);
    for (int16_t i = 0; i < 3; ++i)
      EXPECT_EQ(planes[i]->GetPixel(c.floated.top + 3, c.floated.left + 4),
                own[i]->GetPixel(c.sourceCorner.v + 3, c.sourceCorner.h + 4))
          << c.what;
    Undo(command);
    EXPECT_EQ(Digest(target), before) << c.what;
    command->Free();
  }
  // The same view, or a 16-bit document, takes no copy.
  EXPECT_FALSE(DoDragImage(from, from, {0, 0}, false));
}

}  // namespace
