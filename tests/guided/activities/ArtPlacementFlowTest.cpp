// The greeting card walked as a person walks it: a 300 x 200 photo, the art
// picked from the templates palette, the photo carried into the art on the
// clipboard and fitted into the card's photo area (400 x 300 at 70, 200) on
// its "Photo" layer; and, when the activity ends before the photo is in the
// art, the photo put aside comes back.
#include <gtest/gtest.h>

#include "formats/FormatsStartup.h"
#include "formats/clipboard/ClipboardExportView.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/views/Window.h"
#include "guided/ClueCards.h"
#include "guided/activities/ArtPlacementActivity.h"
#include "guided/collections/CollectionPalettes.h"
#include "guided/thumbnails/GridView.h"
#include "guided/thumbnails/ThumbPanel.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "tests/guided/GuidedScript.h"
#include "imageviews/RasterView.h"

namespace {

using namespace guided_script;

constexpr int32_t kCardActivity = 10454;

POINT FirstCellOnScreen(TVXGridView* grid) {
  const LongRect rect = grid->GetCellRect(1);
  const LongPoint at = grid->LocalToRootPoint({(rect.top + rect.bottom) / 2 - 7, (rect.left + rect.right) / 2});
  POINT p{at.h, at.v};
  ClientToScreen(grid->GetWindow()->PortWindow(), &p);
  return p;
}

bool WindowShown(const TImageDocument* document) {
  return document->FirstWindow() != nullptr && document->FirstWindow()->IsShown();
}

struct Seen {
  bool artInFront = false, photoShownWithArt = true, ownClip = false, clipForOwnSteps = false;
  size_t documentsWithArt = 0, documentsAtEnd = 0;
  std::string layer;
  int alphaInside = -1, alphaAbove = -1, redInside = -1;
  // Where the photo's layer holds the photo (opaque at its half).
  LongRect photoArea{};
  bool photoBack = false;
};

// The photo's layer of the art in front: its name and what it holds inside
// the fitted area (87..353 down, 200..600 across) and just above it.
void ReadPhotoLayer(Seen& seen) {
  const TLayeredImage* image = ActiveImageView()->Document()->GetLayeredImage();
  CountedString name;
  image->GetLayerName(image->GetCurrentLayerIndex(), name);
  seen.layer = name.ToString();
  const PlaneRef& alpha = image->GetCurrentSheet()->GetTransparencyRef(kLivePlanes);
  const PlaneRef& red = image->GetCurrentSheet()->GetColorRef(0, kLivePlanes);
  if (alpha) {
    seen.photoArea = alpha->Bounds();
    alpha->TrimToContent(seen.photoArea, 0);
  }
  seen.alphaInside = alpha ? alpha->GetPixel(220, 400) : -1;
  seen.alphaAbove = alpha ? alpha->GetPixel(80, 400) : -1;
  seen.redInside = red ? red->GetPixel(220, 400) : -1;
}

// One walk of the card from a new red photo (300 x 200 unless given) to the
// closing tab, with the photo put into the art or not.
void Walk(std::vector<program_script::Step>& steps, bool placeThePhoto, Seen& seen, TImageDocument*& photo,
          int32_t width = 300, int32_t height = 200) {
  steps.push_back([=] {
    program_script::AnswerNewImage(height, width);
    PostMessage(GetFrameWindow(), WM_COMMAND, program_script::kNewCommandId, 0);
  });
  steps.push_back([&photo] {
    photo = ActiveImageView()->Document();
    ChannelPlanes planes;
    photo->GetTargetChannelRefs(planes);
    planes[0]->FillAll(230);
    planes[1]->FillAll(40);
    planes[2]->FillAll(40);
    photo->InvalidateAllChannels(false);
    Perform(9994);
  });
  steps.push_back([] { Perform(kCardActivity); });
  steps.push_back([] {});
  // Its Choose Art button: the next steps run inside the palette.
  steps.push_back([] { Perform(10092); });
  steps.push_back([] {
    program_script::DrawAtIdle();
    TVXFileThumbPanel* front = FrontTemplatesPanel();
    ASSERT_NE(front, nullptr);
    const POINT first = FirstCellOnScreen(front->List());
    InjectClick(first.x, first.y);
    InjectClick(first.x, first.y);
  });
  steps.push_back([] {});
  steps.push_back([] {});
  steps.push_back([] { program_script::DrawAtIdle(); });
  steps.push_back([] { gApplication->ProcessPendingCommands(); });
  steps.push_back([] { program_script::DrawAtIdle(); });
  steps.push_back([&seen, &photo, placeThePhoto] {
    TRasterView* view = ActiveImageView();
    ASSERT_NE(view, nullptr);
    seen.artInFront = view->Document()->IsArtDocument();
    seen.photoShownWithArt = WindowShown(photo);
    seen.ownClip = IsInternalClip(GetClipboardHandler().GetClipboardView());
    seen.clipForOwnSteps = GetClipboardHandler().ClipIsForOwnSteps();
    seen.documentsWithArt = size_t(gApplication->Documents().GetSize());
    if (placeThePhoto) {
      Perform(10765);
      ReadPhotoLayer(seen);
    }
    Perform(10200);
  });
  steps.push_back([&seen, &photo] {
    gApplication->ProcessPendingCommands();
    program_script::DrawAtIdle();
    seen.documentsAtEnd = size_t(gApplication->Documents().GetSize());
    gApplication->Documents().Each([&](TBaseObject* document) {
      if (document == photo) seen.photoBack = WindowShown(photo);
    });
    // The photos go, for the next walk to start afresh.
    std::vector<TBaseDocument*> open;
    gApplication->Documents().Each([&](TBaseObject* document) { open.push_back(static_cast<TBaseDocument*>(document)); });
    for (TBaseDocument* document : open) {
      document->SetChangeCount(0);
      document->CloseAndFree();
    }
  });
}

// Both walks in one run of the program: the card's photo put into the art,
// then a card ended before its photo is in the art.
TEST(ArtPlacementFlowTest, ThePhotoGoesIntoTheArtOnTheClipboardOrComesBack) {
  Seen placed, ended;
  TImageDocument* photo = nullptr;
  InstallFileFormats();
  std::vector<program_script::Step> steps{[] { GetClueCardHolder().AllOff(); }};
  Walk(steps, true, placed, photo);
  Walk(steps, false, ended, photo);
  EXPECT_EQ(RunGuided("guided-art-placement", std::move(steps)), 0);

  EXPECT_TRUE(placed.artInFront);
  EXPECT_FALSE(placed.photoShownWithArt) << "the photo's window went";
  EXPECT_TRUE(placed.ownClip) << "the photo is on the clipboard";
  EXPECT_TRUE(placed.clipForOwnSteps) << "not a clip of the person's, offered for keeping at the end";
  EXPECT_EQ(placed.layer, "Photo");
  EXPECT_EQ(placed.alphaInside, 255);
  EXPECT_GT(placed.redInside, 200);
  EXPECT_EQ(placed.alphaAbove, 0) << "fitted by its proportions: 300 x 200 into 400 x 300 leaves room above";
  EXPECT_EQ(placed.documentsAtEnd, 1u) << "the photo put aside is closed once in the art";
  EXPECT_FALSE(placed.photoBack);

  EXPECT_TRUE(ended.artInFront);
  EXPECT_EQ(ended.documentsWithArt, 2u);
  EXPECT_EQ(ended.documentsAtEnd, 2u);
  EXPECT_TRUE(ended.photoBack) << "the photo put aside comes back";
}

// Photos larger and smaller than the card's photo area (400 x 300 at 70,
// 200), wide and tall, fit it whole with their proportions, centred.
TEST(ArtPlacementFlowTest, APhotoOfAnySizeFitsTheAreaWithItsProportions) {
  const struct {
    int32_t width, height;
    LongRect area;  // top, left, bottom, right
  } cases[] = {
      {2560, 1600, {95, 200, 345, 600}},
      {1080, 1920, {70, 316, 370, 484}},
      {270, 480, {70, 316, 370, 484}},
  };
  Seen seen[std::size(cases)];
  TImageDocument* photo = nullptr;
  InstallFileFormats();
  std::vector<program_script::Step> steps{[] { GetClueCardHolder().AllOff(); }};
  for (size_t i = 0; i < std::size(cases); ++i) Walk(steps, true, seen[i], photo, cases[i].width, cases[i].height);
  EXPECT_EQ(RunGuided("guided-art-fitting", std::move(steps)), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const LongRect& got = seen[i].photoArea;
    const LongRect& want = cases[i].area;
    EXPECT_TRUE(got.top == want.top && got.left == want.left && got.bottom == want.bottom && got.right == want.right)
        << cases[i].width << " x " << cases[i].height << ": (" << got.left << "," << got.top << ")-(" << got.right
        << "," << got.bottom << ")";
  }
}

}  // namespace
