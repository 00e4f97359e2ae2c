// Placing pictures: the fitting arithmetic shared by placing a photo, the
// template chain and the art activities, the clip's place in a rectangle,
// and the template chain's steps in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/FormatsStartup.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "framework/commands/ClipboardHandler.h"
#include "guided/ClueCards.h"
#include "guided/PicturePlacing.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "tests/guided/GuidedScript.h"
#include "imageviews/RasterView.h"

namespace {

using namespace guided_script;

// Sizes are (v, h): height, then width.
TEST(PicturePlacingTest, APhotoShrinksToFitKeepingItsProportions) {
  const struct {
    LongPoint photo, room, placed;
  } cases[] = {
      {{80, 100}, {80, 100}, {80, 100}},    // as large as the photo: not resized
      {{40, 50}, {80, 100}, {40, 50}},      // smaller: not resized
      {{200, 400}, {100, 100}, {50, 100}},  // wider: the full width
      {{600, 300}, {200, 200}, {200, 100}}, // taller: the full height
      {{3, 7}, {5, 5}, {2, 5}},             // 3 x 5 / 7 truncates to 2
      {{400, 400}, {100, 200}, {100, 100}}, // equal proportions meet the height
      {{1, 1000}, {10, 10}, {1, 10}},       // never below one pixel
  };
  for (const auto& c : cases) {
    const LongPoint placed = FitPhotoSize(c.photo, c.room);
    EXPECT_EQ(placed.v, c.placed.v) << c.photo.h << "x" << c.photo.v << " in " << c.room.h << "x" << c.room.v;
    EXPECT_EQ(placed.h, c.placed.h) << c.photo.h << "x" << c.photo.v << " in " << c.room.h << "x" << c.room.v;
  }
}

TEST(PicturePlacingTest, ARectangleTakesTheSourcesProportionsAboutItsCentre) {
  const struct {
    LongRect source, target, fitted;
  } cases[] = {
      // 400 x 400 into 200 wide, 100 high: a centred 100 x 100 square.
      {{0, 0, 400, 400}, {0, 0, 100, 200}, {0, 50, 100, 150}},
      // 300 wide, 200 high into 100 x 100: 66 high (half 33), centred down.
      {{0, 0, 200, 300}, {0, 0, 100, 100}, {17, 0, 83, 100}},
      // Away from the origin, an odd height: 80 x 60 into 183 x 245.
      {{0, 0, 60, 80}, {285, 222, 530, 405}, {339, 222, 476, 405}},
      // The same proportions change nothing.
      {{0, 0, 50, 100}, {10, 10, 60, 110}, {10, 10, 60, 110}},
      // A source without area leaves the target.
      {{0, 0, 0, 10}, {0, 0, 20, 20}, {0, 0, 20, 20}},
  };
  for (const auto& c : cases) {
    LongRect fitted = c.target;
    FitRectToAspect(c.source, fitted);
    EXPECT_EQ(fitted, c.fitted) << "target " << c.target.top << "," << c.target.left;
  }
}

TEST(PicturePlacingTest, AClipIsCentredInItsRectangleAndMovedInsideThePhoto) {
  const struct {
    LongPoint clip;
    LongRect rect, centred;
  } centring[] = {
      {{4, 5}, {0, 0, 10, 10}, {3, 3, 7, 8}},      // odd width in an even rectangle keeps its width
      {{4, 4}, {0, 0, 9, 9}, {2, 2, 6, 6}},        // even in odd
      {{20, 30}, {10, 10, 20, 20}, {5, 0, 25, 30}}, // larger than the rectangle
  };
  for (const auto& c : centring) {
    const LongRect placed = CentreClipInRect(c.clip, c.rect);
    EXPECT_EQ(placed, c.centred);
    EXPECT_EQ(placed.bottom - placed.top, c.clip.v);
    EXPECT_EQ(placed.right - placed.left, c.clip.h);
  }
  const LongRect bounds{0, 0, 100, 100};
  const struct {
    LongRect rect, moved;
  } moving[] = {
      {{-5, 90, 15, 110}, {0, 80, 20, 100}},     // partly outside: moved, not clipped
      {{40, -10, 60, 10}, {40, 0, 60, 20}},
      {{10, 10, 210, 60}, {0, 10, 200, 60}},     // taller than the photo: from its top
      {{20, 20, 30, 30}, {20, 20, 30, 30}},
  };
  for (const auto& c : moving) EXPECT_EQ(MoveRectInside(c.rect, bounds), c.moved);
}

// The template chain: the photo is flattened, selected and fitted to the
// template's rectangle, copied; then the template opens as a new photo, the
// copy is pasted into the rectangle on its photo layer, the selection is
// dropped and the activity is told.
TEST(PicturePlacingTest, TheTemplateChainOpensPastesDeselectsAndTellsTheActivity) {
  program_script::AnswerNewImage(60, 80);
  std::vector<std::string> trace;
  PlacingStepObserver() = [&](const char* step) { trace.emplace_back(step); };
  const LongRect rectangle{285, 222, 530, 405};
  const LongRect fitted{339, 222, 476, 405};
  LongRect photoBounds, pasted;
  std::string frontLayer;
  bool selection = true;
  int documents = 0;
  InstallFileFormats();
  const int result = RunGuided(
      "guided-template-chain",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [&] {
         PostImageCommand(NewTemplatePlaceCommandInFolder(program_script::FirstView(), "NUSTD.KQD", rectangle));
         gApplication->ProcessPendingCommands();
       },
       [] { program_script::DrawAtIdle(); }, [] { program_script::DrawAtIdle(); },
       [&] {
         documents = gApplication->Documents().GetSize();
         photoBounds = program_script::FirstDocument()->BoundsRef();
         TRasterView* view = ActiveImageView();
         ASSERT_NE(view, nullptr);
         TImageDocument* page = view->Document();
         selection = page->HasSelection();
         const TLayeredImage* image = page->GetLayeredImage();
         ASSERT_FALSE(image->HasNoLayers());
         CountedString name;
         image->GetLayerName(image->GetCurrentLayerIndex(), name);
         frontLayer = name.ToString();
         const SheetRef& layer = image->GetSheet(image->GetCurrentLayerIndex());
         pasted = layer->GetTransparencyRef(kLivePlanes)->Bounds();
         layer->GetTransparencyRef(kLivePlanes)->TrimToContent(pasted, 0);
         // The copy stays on the clipboard until the program ends; the next
         // run in this process starts without it.
         GetClipboardHandler().SetClipboardView(kDropClipboardView);
       }});
  PlacingStepObserver() = nullptr;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"place", "fit", "copy", "open", "paste", "deselect", "ready"}));
  EXPECT_EQ(documents, 2);
  EXPECT_EQ(photoBounds, (LongRect{0, 0, fitted.bottom - fitted.top, fitted.right - fitted.left}))
      << "the photo is sized to the fitted rectangle";
  EXPECT_EQ(frontLayer, "Photo");
  EXPECT_EQ(pasted, fitted) << "the photo lies in the template's rectangle, on its photo layer";
  EXPECT_FALSE(selection) << "the selection is dropped";
}

}  // namespace
