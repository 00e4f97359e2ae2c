// The guided fill sequence and directional gradient: which pixels change,
// what undo and redo give back, and the selection left afterwards.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "color/PaintColors.h"
#include "guided/FillSequence.h"
#include "guided/GradientFeatherDialogs.h"
#include "guided/GuideEngine.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "tests/guided/GuidedScript.h"
#include "tools/SelectionTools.h"
#include "imageviews/RasterView.h"

namespace {

using namespace guided_script;
using program_script::FirstDocument;
using program_script::FirstView;

void Performed() { gApplication->ProcessPendingCommands(); }

void SelectRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  PostImageCommand(NewRectSelectCommand(5028, FirstView(), {top, left, bottom, right}));
  Performed();
}

uint8_t RedAt(int32_t v, int32_t h) {
  ChannelPlanes planes;
  FirstDocument()->GetTargetChannelRefs(planes);
  uint8_t value = 0;
  CopyPlaneRowsOut(*planes[0], {v, h, v + 1, h + 1}, &value, 1);
  return value;
}

LongRect SelectedArea() {
  LongRect area;
  PlaneRef plane;
  bool full = false;
  if (FirstDocument()->HasSelection()) FirstDocument()->GetSelectionArea(area, plane, full);
  return area;
}

void Undo() {
  SendMenuCommand(kUndoCommand);
  Performed();
}

struct Case {
  int16_t kind;
  int16_t radius;
  uint8_t inside, outside;  // red at (4, 4) and at (12, 12) after the sequence
};

// Every kind fills or deletes inside or outside the selection (the white
// image's deleted pixels take the background, set to black here); undo
// gives back the white pixels and the selection from before, redo the
// result again.
TEST(FillSequenceTest, EachKindWorksOnItsSideAndUndoRestoresPixelsAndSelection) {
  const std::vector<Case> cases = {{0, 0, 0, 255}, {4, 0, 255, 0}, {1, 0, 0, 255}, {2, 0, 255, 0}, {4, 2, 255, 0}};
  for (const Case& c : cases) {
    program_script::AnswerNewImage(16, 16);
    std::vector<std::tuple<uint8_t, uint8_t, LongRect>> seen;
    const LongRect selected{2, 2, 8, 8};
    auto note = [&] { seen.emplace_back(RedAt(4, 4), RedAt(12, 12), SelectedArea()); };
    const int result = RunGuided(
        "guided-fill-sequence",
        {program_script::NewDocument(),
         [&] {
           SetPaintColors(TColorValue::RGB8(0, 0, 0), TColorValue::RGB8(0, 0, 0), false);
           SelectRect(selected.top, selected.left, selected.bottom, selected.right);
           PostFillSequence(FirstView(), c.radius, c.kind, TColorValue::RGB8(0, 0, 0));
           Performed();
           note();
           Undo();
           note();
           SendMenuCommand(kUndoCommand);
           Performed();
           note();
         }});
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), 3u) << c.kind;
    if (c.radius > 0) {
      // The feathered edge reaches two pixels into the selection: partly filled.
      EXPECT_GT(std::get<0>(seen[0]), 0) << c.kind;
      EXPECT_LT(std::get<0>(seen[0]), 255) << c.kind;
    } else {
      EXPECT_EQ(std::get<0>(seen[0]), c.inside) << c.kind;
    }
    EXPECT_EQ(std::get<1>(seen[0]), c.outside) << c.kind;
    EXPECT_EQ(std::get<0>(seen[1]), 255) << c.kind;
    EXPECT_EQ(std::get<1>(seen[1]), 255) << c.kind;
    EXPECT_EQ(std::get<2>(seen[1]), selected) << c.kind;
    EXPECT_EQ(std::get<0>(seen[2]), std::get<0>(seen[0])) << c.kind;
    EXPECT_EQ(std::get<1>(seen[2]), c.outside) << c.kind;
    if (c.kind == 2 || c.kind == 4) {
      EXPECT_EQ(std::get<2>(seen[2]), selected) << c.kind;
    }
  }
}

// Without a selection and working inside it, nothing is filled and no
// step is kept.
TEST(FillSequenceTest, WithoutASelectionNothingIsFilled) {
  program_script::AnswerNewImage(8, 8);
  size_t steps = 99;
  uint8_t red = 0;
  const int result = RunGuided("guided-fill-nothing", {program_script::NewDocument(), [&] {
                                                         auto* command = NewFillSequenceCommand(
                                                             FirstView(), 3, false, false, TColorValue::RGB8(0, 0, 0),
                                                             BlendState{kBlendNormal, 0, 0, 255}, 1);
                                                         command->DoIt();
                                                         steps = command->Steps().size();
                                                         red = RedAt(2, 2);
                                                         command->Free();
                                                       }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(steps, 0u);
  EXPECT_EQ(red, 255);
}

// The directional gradient outside the selection leaves the selection's
// pixels alone, and undo takes it back with the selection from before.
TEST(FillSequenceTest, GradientAroundTheSelectionUndoesWithTheSelection) {
  program_script::AnswerNewImage(16, 16);
  uint8_t insideAfter = 0, outsideAfter = 255, outsideUndone = 0;
  LongRect selectionAfter, selectionUndone;
  const int result = RunGuided("guided-gradient-outside", {program_script::NewDocument(), [&] {
                                 SetPaintColors(TColorValue::RGB8(0, 0, 0), TColorValue::RGB8(0, 0, 0), false);
                                 SelectRect(4, 4, 12, 12);
                                 DoDirectionalGradient(FirstView(), true, 7);
                                 Performed();
                                 insideAfter = RedAt(8, 8);
                                 outsideAfter = RedAt(1, 1);
                                 selectionAfter = SelectedArea();
                                 Undo();
                                 outsideUndone = RedAt(1, 1);
                                 selectionUndone = SelectedArea();
                               }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(insideAfter, 255);
  EXPECT_EQ(outsideAfter, 0);
  EXPECT_EQ(selectionAfter, (LongRect{4, 4, 12, 12}));
  EXPECT_EQ(outsideUndone, 255);
  EXPECT_EQ(selectionUndone, (LongRect{4, 4, 12, 12}));
}

}  // namespace
