// The guided layers panel: where a dragged layer button drops, the delete
// dialog's remembered choice, and the panel following the photo's layers
// as a person adds, hides, moves and deletes them, and its thumbnails beside
// the Layers palette's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands/EventRecord.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/ClueCards.h"
#include "guided/GuidedLayers.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/Sheet.h"
#include "appframe/CommandEntry.h"
#include "tests/guided/GuidedScript.h"
#include "toolbox/Memory.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;

// Four buttons of 30 pixels, button 0 (the lowest layer) at the foot.
TEST(GuidedLayersTest, ADropLandsOnTheLineBetweenTwoButtons) {
  const std::vector<int32_t> bottoms = {180, 150, 120, 90};
  const struct {
    int16_t dragged;
    int32_t outlineBottom;
    int16_t index;  // the marked line, -1 none
    int16_t move;   // the layer order asked for
  } cases[] = {
      {1, 95, 3, 2},    // layer 1 onto the line between layers 2 and 3
      {3, 155, 1, 1},   // layer 3 onto the line between layers 0 and 1
      {1, 125, -1, 0},  // the line just above its own place
      {1, 155, -1, 0},  // the line just below it
      {0, 70, 4, 3},    // above the top button
      {3, 200, 0, 0},   // under the lowest
      {0, 180, -1, 0},  // its own bottom edge
  };
  for (const auto& c : cases) {
    const int16_t index = LayerDropIndex(bottoms, c.outlineBottom, c.dragged);
    EXPECT_EQ(index, c.index) << c.dragged << " at " << c.outlineBottom;
    if (index >= 0) {
      EXPECT_EQ(LayerDropTarget(c.dragged, index), c.move) << c.dragged << " at " << c.outlineBottom;
    }
  }
}

int16_t ReadChoiceBack(int16_t written) {
  TLayerDeleteChoice& unit = LayerDeleteChoice();
  unit.choice = written;
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(h);
  unit.WriteBlock(*writer);
  writer->Free();
  EXPECT_EQ(GetHandleLogicalSize(h), 6) << "the position, then the choice";
  unit.choice = 0;
  TStreamReader* reader = NewHandleReadStream(h);
  unit.ReadBlock(reader);
  reader->Free();
  DisposeMemoryHandle(h);
  return unit.choice;
}

// The delete dialog's last choice is kept with the preferences: the next
// start opens it with that choice (delete when nothing was kept).
TEST(GuidedLayersTest, TheDeleteChoiceSurvivesARestart) {
  EXPECT_EQ(ReadChoiceBack(1), 1);
  EXPECT_EQ(ReadChoiceBack(2), 2);
  LayerDeleteChoice().ReadBlock(nullptr);
  EXPECT_EQ(LayerDeleteChoice().choice, 2);
}

struct Seen {
  int16_t layers = 0, current = -1, shownButtons = 0, pressed = -1;
  std::vector<std::string> names;
  std::vector<bool> visible;
};

Seen Look() {
  Seen seen;
  TImageDocument* document = FirstDocument();
  const TLayeredImage* image = document->GetLayeredImage();
  seen.layers = image->HasNoLayers() ? 0 : image->CountLayers();
  seen.current = image->GetCurrentLayerIndex();
  for (int16_t i = 0; i < seen.layers; ++i) {
    CountedString name;
    image->GetLayerName(i, name);
    seen.names.emplace_back(name.View());
    seen.visible.push_back(image->IsLayerVisible(i));
  }
  TVXLayersView* panel = GuidedLayersView();
  for (int16_t i = 0; i < kGuidedLayerButtons; ++i) {
    TVXLayerButton* button = panel->Button(i);
    if (button == nullptr || !button->IsShown()) continue;
    ++seen.shownButtons;
    if (button->GetState() != 0) seen.pressed = i;
  }
  return seen;
}

void Click(TView* button) {
  button->HandleEvent(kGuideButtonClickEvent, button, nullptr);
  gApplication->ProcessPendingCommands();
}

TEST(GuidedLayersTest, ThePanelFollowsTheLayersAPersonAddsHidesMovesAndDeletes) {
  program_script::AnswerNewImage(20, 30);
  std::vector<Seen> seen;
  bool hiddenWithoutPhoto = false;
  std::string tooMany, lastLayer;
  auto look = [&] { seen.push_back(Look()); };
  const int result = RunGuided(
      "guided-layers-panel",
      {[&] {
         GetClueCardHolder().AllOff();
         ASSERT_NE(GuidedLayersView(), nullptr) << "the panel is built with the main buttons";
         hiddenWithoutPhoto = !GuidedLayersView()->IsShown();
       },
       program_script::NewDocument(),
       [&] {
         look();  // 0: a flat photo: one button
         // A double click makes its background a layer.
         EventRecord twice;
         twice.clicks = 2;
         GuidedLayersView()->Button(0)->HandleMouseDown({5, 60}, &twice, 0);
         gApplication->ProcessPendingCommands();
         look();  // 1: one layer
         Click(GuidedLayersView()->NewButton());
         look();  // 2: two layers, the new one chosen
         Click(GuidedLayersView()->NewButton());
         look();  // 3
         // The eye of a layer not chosen hides it.
         TVXLayerVisibleButton* eye = GuidedLayersView()->Button(1)->Eye(1);
         ASSERT_NE(eye, nullptr);
         ASSERT_TRUE(eye->IsShown());
         eye->SetState(1, false);
         Click(eye);
         look();  // 4
         // Layer 2 dropped on the line between layers 0 and 1.
         GuidedLayerRefresh() = {4, 2, 1};
         TVXLayerButton* top = GuidedLayersView()->Button(2);
         top->HandleEvent(kLayerDropEvent, top, nullptr);
         gApplication->ProcessPendingCommands();
         look();  // 5
         // The hidden layer, not the chosen one, shows again.
         TVXLayerVisibleButton* hidden = GuidedLayersView()->Button(2)->Eye(1);
         ASSERT_TRUE(hidden->IsShown());
         EXPECT_EQ(hidden->GetState(), 1) << "its eye shows it hidden";
         hidden->SetState(0, false);
         Click(hidden);
         for (int i = 0; i < 3; ++i) Click(GuidedLayersView()->NewButton());
         look();  // 6: six layers
         Click(GuidedLayersView()->NewButton());
       },
       [&] { tooMany = AnswerAlert(); },
       [&] {
         look();  // 7: still six
         // Choosing the lowest layer's button.
         TVXLayerButton* lowest = GuidedLayersView()->Button(0);
         lowest->HandleMouseDown({5, 60}, nullptr, 0);
         gApplication->ProcessPendingCommands();
         look();  // 8
         LayerDeleteChoice().choice = 2;
         Click(GuidedLayersView()->DeleteButton());
       },
       [] { InjectKeyStroke(VK_RETURN); },
       [&] {
         gApplication->ProcessPendingCommands();
         look();  // 9: the lowest deleted
         LayerDeleteChoice().choice = 1;
         Click(GuidedLayersView()->DeleteButton());
       },
       [] { InjectKeyStroke(VK_RETURN); },
       [&] {
         gApplication->ProcessPendingCommands();
         look();  // 10: merged into one layer
         Click(GuidedLayersView()->DeleteButton());
       },
       [&] { lastLayer = AnswerAlert(); }});
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(hiddenWithoutPhoto);
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0].shownButtons, 1);
  EXPECT_EQ(seen[0].layers, 0);
  EXPECT_EQ(seen[1].layers, 1);
  EXPECT_EQ(seen[1].pressed, 0);
  EXPECT_EQ(seen[2].layers, 2);
  EXPECT_EQ(seen[2].current, 1);
  EXPECT_EQ(seen[2].pressed, 1);
  EXPECT_EQ(seen[2].shownButtons, 2);
  EXPECT_EQ(seen[3].current, 2);
  EXPECT_EQ(seen[4].visible, (std::vector<bool>{true, false, true}));
  // The top layer now lies above layer 0, the hidden one over it.
  ASSERT_EQ(seen[5].names.size(), 3u);
  EXPECT_EQ(seen[5].names[1], seen[4].names[2]);
  EXPECT_EQ(seen[5].names[2], seen[4].names[1]);
  EXPECT_EQ(seen[5].visible, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(seen[6].layers, 6);
  EXPECT_EQ(seen[6].shownButtons, 6);
  EXPECT_NE(tooMany.find("as many layers"), std::string::npos) << tooMany;
  EXPECT_EQ(seen[7].layers, 6);
  EXPECT_EQ(seen[8].current, 0);
  EXPECT_EQ(seen[8].pressed, 0);
  EXPECT_EQ(seen[9].layers, 5);
  EXPECT_EQ(seen[9].names[0], seen[8].names[1]);
  EXPECT_EQ(seen[9].shownButtons, 5);
  EXPECT_EQ(seen[10].layers, 1);
  EXPECT_EQ(seen[10].shownButtons, 1);
  EXPECT_NE(lastLayer.find("only one layer"), std::string::npos) << lastLayer;
}

TEST(GuidedLayersTest, TheButtonsAndTheLayersPaletteShowTheirThumbnailsAtOnceAndSettle) {
  // Each keeps its own rendering of a layer at its own size: with both shown
  // the two are drawn once and then left alone, until the layer changes.
  program_script::AnswerNewImage(30, 40);
  struct Rendering {
    bool valid = false;
    int16_t height = 0, width = 0;
    MemoryHandle buffer = nullptr;
  };
  auto take = [](const TRenderCache* cache) {
    return cache == nullptr ? Rendering{}
                            : Rendering{cache->IsValid(), cache->Height(), cache->Width(), cache->Buffer()};
  };
  Rendering palette, buttons, paletteLater, buttonsLater, buttonsChanged, buttonsRedrawn;
  const int result = RunGuided(
      "guided-layers-thumbnails",
      {[] { GetClueCardHolder().AllOff(); }, program_script::NewDocument(),
       [&] {
         program_script::FillPattern(FirstDocument());
         EventRecord twice;
         twice.clicks = 2;
         GuidedLayersView()->Button(0)->HandleMouseDown({5, 60}, &twice, 0);
         gApplication->ProcessPendingCommands();
         MenuCommandEntry(kShowLayersCommand);
         program_script::DrawAtIdle(200);
         TSheet& layer = *FirstDocument()->GetLayeredImage()->GetSheet(0);
         palette = take(&layer.Thumbnail());
         buttons = take(GuidedLayerThumbnail(0));
         program_script::DrawAtIdle(200);
         paletteLater = take(&layer.Thumbnail());
         buttonsLater = take(GuidedLayerThumbnail(0));
         program_script::SaveScreen("guided-layers-thumbnails");
         // The layer changes: the buttons' rendering goes stale and is
         // drawn again.
         InvalidateLayerThumbnail(FirstDocument(), 0, false);
         buttonsChanged = take(GuidedLayerThumbnail(0));
         program_script::DrawAtIdle(200);
         buttonsRedrawn = take(GuidedLayerThumbnail(0));
       }});
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(palette.valid) << "the palette shows the layer's thumbnail";
  ASSERT_TRUE(buttons.valid) << "the layer button shows the layer's thumbnail";
  EXPECT_TRUE(palette.height != buttons.height || palette.width != buttons.width) << "two sizes of their own";
  EXPECT_EQ(paletteLater.buffer, palette.buffer) << "the palette's rendering is not drawn again";
  EXPECT_EQ(buttonsLater.buffer, buttons.buffer) << "the buttons' rendering is not drawn again";
  EXPECT_TRUE(paletteLater.valid && buttonsLater.valid);
  EXPECT_FALSE(buttonsChanged.valid);
  EXPECT_TRUE(buttonsRedrawn.valid);
}

}  // namespace
