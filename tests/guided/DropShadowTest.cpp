// The drop shadow: its distance and direction, and the shadow layer it adds
// under the selection or the layer's content, undone and redone whole.
#include <gtest/gtest.h>

#include <vector>

#include "framework/commands/ClipboardHandler.h"
#include "guided/DropShadowCommand.h"
#include "guided/DropShadowDialog.h"
#include "guided/GuideEngine.h"
#include "color/PaintColors.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "painting/FillCommand.h"
#include "tools/MoveCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "imagedata/document/SheetOptions.h"
#include "tests/guided/GuidedScript.h"
#include "tools/SelectionTools.h"
#include "imageviews/RasterView.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;
using program_script::FirstView;

TEST(DropShadowTest, DistanceGrowsWithTheResolutionAndOffsetFollowsTheDirection) {
  struct Case {
    int32_t dpi;
    int16_t choice;
    int32_t distance;
  };
  const Case cases[] = {{300, 3, 32}, {300, 1, 8}, {300, 2, 20}, {72, 3, 8}, {50, 1, 2}, {50, 3, 8}, {143, 9, 8}};
  for (const Case& c : cases) EXPECT_EQ(DropShadowDistance(c.dpi << 16, c.choice), c.distance) << c.dpi << " " << c.choice;
  const LongPoint expected[] = {{0, 5}, {0, -5}, {-5, 0}, {5, 0}, {5, 5}, {-5, 5}, {5, -5}, {-5, -5}, {-5, -5}};
  for (int16_t direction = 1; direction <= 9; ++direction) {
    const LongPoint offset = DropShadowOffset(direction, 5);
    EXPECT_EQ(offset.v, expected[direction - 1].v) << direction;
    EXPECT_EQ(offset.h, expected[direction - 1].h) << direction;
  }
}

struct ShadowLayer {
  int16_t layers = 0;
  int16_t current = 0;
  std::string name;
  std::vector<uint8_t> transparency;  // at the probes
  std::vector<uint8_t> red;
  uint8_t opacity = 0;
};

// Where only the selection was, where it and its shadow overlap, inside
// the shadow only and outside both.
constexpr LongPoint kProbes[] = {{12, 12}, {44, 44}, {60, 60}, {90, 4}};

ShadowLayer ReadShadowLayer() {
  ShadowLayer read;
  const TLayeredImage* image = FirstDocument()->GetLayeredImage();
  read.layers = image->CountLayers();
  read.current = image->GetCurrentLayerIndex();
  if (image->HasNoLayers()) return read;
  CountedString name;
  image->GetLayerName(read.current, name);
  read.name = name.ToString();
  const PlaneRef& alpha = image->GetCurrentSheet()->GetTransparencyRef(kLivePlanes);
  for (LongPoint p : kProbes) read.transparency.push_back(alpha ? alpha->GetPixel(p.v, p.h) : 0);
  const PlaneRef& red = image->GetCurrentSheet()->GetColorRef(0, kLivePlanes);
  for (LongPoint p : kProbes) read.red.push_back(red ? red->GetPixel(p.v, p.h) : 0);
  SheetOptions options;
  image->GetLayerOptions(read.current, options);
  read.opacity = options.opacity;
  return read;
}

LongRect SelectionBounds() {
  LongRect rect;
  PlaneRef plane;
  bool full = false;
  if (!FirstDocument()->HasSelection()) return {};
  FirstDocument()->GetSelectionArea(rect, plane, full);
  return rect;
}

TEST(DropShadowTest, ShadowLayerLiesAboveTheCurrentLayerAndUndoRestoresTheSelection) {
  program_script::AnswerNewImage(96, 96);
  ShadowLayer made, undone, redone;
  LongRect selectedAfterUndo;
  bool selectedAfterShadow = true, clipForOwnSteps = false;
  std::vector<Step> steps{program_script::NewDocument(), [] {
                            FirstDocument()->SetResolution(300 << 16);
                            PostImageCommand(NewRectSelectCommand(5028, FirstView(), {8, 8, 48, 48}));
                            gApplication->ProcessPendingCommands();
                          }};
  steps.push_back([&] {
    const LongPoint offset = DropShadowOffset(5, DropShadowDistance(FirstDocument()->Resolution(), 3));
    BlendState state;
    state.opacity = OpacityPercentToEngine(50);
    PostDropShadowCommand(FirstView(), offset, state);
    gApplication->ProcessPendingCommands();
    made = ReadShadowLayer();
    selectedAfterShadow = FirstDocument()->HasSelection();
    clipForOwnSteps = GetClipboardHandler().ClipIsForOwnSteps();
  });
  steps.push_back([&] {
    SendMenuCommand(101);
    gApplication->ProcessPendingCommands();
    undone = ReadShadowLayer();
    selectedAfterUndo = SelectionBounds();
  });
  steps.push_back([&] {
    SendMenuCommand(101);
    gApplication->ProcessPendingCommands();
    redone = ReadShadowLayer();
    // The copy the shadow was made from stays on the clipboard until the
    // program ends; the next run in this process starts without it.
    GetClipboardHandler().SetClipboardView(kDropClipboardView);
  });
  EXPECT_EQ(RunGuided("drop-shadow", steps), 0);
  EXPECT_EQ(made.layers, 2);
  EXPECT_EQ(made.current, 1);
  EXPECT_EQ(made.name, kDropShadowLayerName);
  // The shadow lies 32 pixels down and right, black, on a half opaque
  // layer; where it lies under the selection's pixels their (white) copy
  // covers it; nothing elsewhere.
  EXPECT_EQ(made.opacity, 128);
  EXPECT_EQ(made.transparency, (std::vector<uint8_t>{0, 255, 255, 0}));
  EXPECT_EQ(made.red[1], 255);
  EXPECT_EQ(made.red[2], 0);
  EXPECT_FALSE(selectedAfterShadow);
  EXPECT_TRUE(clipForOwnSteps) << "the shadow's copy is not offered for keeping at quit";
  EXPECT_TRUE(undone.transparency.empty()) << "the shadow layer stayed after undo";
  EXPECT_EQ(selectedAfterUndo.top, 8);
  EXPECT_EQ(selectedAfterUndo.left, 8);
  EXPECT_EQ(selectedAfterUndo.bottom, 48);
  EXPECT_EQ(selectedAfterUndo.right, 48);
  EXPECT_EQ(redone.name, made.name);
  EXPECT_EQ(redone.transparency, made.transparency);
  EXPECT_EQ(redone.red, made.red);
  EXPECT_EQ(redone.opacity, made.opacity);
}

// Red, green and blue of the picture as shown, at a point.
std::array<uint8_t, 3> ShownPixel(LongPoint p) {
  TImageDocument* document = FirstDocument();
  document->EnsureComposite();
  std::array<uint8_t, 3> rgb{};
  for (int16_t c = 0; c < 3; ++c) rgb[c] = document->GetCompositeChannelRef(c)->GetPixel(p.v, p.h);
  return rgb;
}

// Pixels dragged with the move tool float over the layer: the shadow made
// then still lies under them, not over them, in a flat image and on a layer.
TEST(DropShadowTest, ShadowOfDraggedPixelsLiesUnderThem) {
  using RGB = std::array<uint8_t, 3>;
  for (const bool layered : {false, true}) {
    program_script::AnswerNewImage(96, 96);
    RGB object{}, shadowOnly{}, leftBehind{}, outside{};
    bool floating = false;
    std::vector<Step> steps{program_script::NewDocument(), [&] {
                              if (layered) PostMakeLayerCommand(FirstView(), false);
                              PostImageCommand(NewRectSelectCommand(5028, FirstView(), {8, 8, 40, 40}));
                              gApplication->ProcessPendingCommands();
                              SetPaintColor(true, TColorValue::RGB8(255, 0, 0), false);
                              DoQuickFill(FirstView());
                              gApplication->ProcessPendingCommands();
                              PostImageCommand(NewMoveCommand(FirstView(), {10, 10}, false, false, true));
                              gApplication->ProcessPendingCommands();
                              floating = FirstDocument()->GetLayeredImage()->GetFloat() != nullptr;
                            }};
    steps.push_back([&] {
      SetPaintColor(true, TColorValue::RGB8(0, 0, 0), false);
      BlendState state;
      state.opacity = OpacityPercentToEngine(50);
      PostDropShadowCommand(FirstView(), DropShadowOffset(5, 8), state);
      gApplication->ProcessPendingCommands();
      object = ShownPixel({34, 34});
      shadowOnly = ShownPixel({55, 55});
      leftBehind = ShownPixel({12, 12});
      outside = ShownPixel({80, 10});
      GetClipboardHandler().SetClipboardView(kDropClipboardView);
    });
    EXPECT_EQ(RunGuided("drop-shadow-float", steps), 0);
    EXPECT_TRUE(floating) << "the drag left no floating pixels";
    EXPECT_EQ(object, (RGB{255, 0, 0})) << "layered " << layered;
    // Half black over white.
    EXPECT_EQ(shadowOnly, (RGB{127, 127, 127})) << "layered " << layered;
    EXPECT_EQ(outside, (RGB{255, 255, 255})) << "layered " << layered;
    // What the drag left behind: the background colour in a flat image,
    // transparency over the checkerboard-free white of a layer's composite.
    EXPECT_EQ(leftBehind[1], leftBehind[2]) << "layered " << layered;
  }
}

}  // namespace
