// The lookup-table adjustments on documents: results computed lazily and
// only once, pixels outside the work rectangle kept, indexed documents
// adjusted through their colour table, Lab colour channels kept, and the
// transparency that threshold takes along.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/document/DocumentViews.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/TableAdjustments.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Invert that records every rectangle it computes.
class TCountingInvert : public TInvertCommand {
 public:
  std::vector<LongRect> computed;

 protected:
  // The area is noted before the inherited inversion runs, so the list keeps the order of
  // computation while the pixels come out as with a plain invert.
  void ComputeRect(const LongRect& area) override {
    computed.push_back(area);
    TInvertCommand::ComputeRect(area);
  }
};

class AdjustmentCommandTest : public CommandTest {
 protected:
  // The commands go first, while whatever the base fixture takes down still stands.
  void TearDown() override {
    for (TImageOpCommand* c : commands_) c->Free();
    CommandTest::TearDown();
  }
  // Init receives the new command and the document's view and runs under CatchAnyFailure. A
  // command joins commands_ only after its init has come through; a failed init is recorded as a
  // test failure and gives null, which is why the tests check the result before using it.
  template <class Command, class Init>
  Command* Make(TImageDocument* document, Init&& init) {
    auto* command = new Command;
    const CaughtFailure caught = CatchAnyFailure([&] { init(command, ViewOf(document)); });
    EXPECT_FALSE(caught.raised) << caught.error;
    if (caught.raised) return nullptr;
    commands_.push_back(command);
    return command;
  }
  // Performs a command this fixture frees.
  int PerformKept(TImageOpCommand* command) {
    // Gives 1 when DoIt comes through and the caught error otherwise, so callers compare with 1
    // and see the error code in the failure text.
    const CaughtFailure caught = CatchAnyFailure([&] { command->DoIt(); });
    return caught.raised ? caught.error : 1;
  }
  // ASSERT_FALSE needs a function returning void, and a failure leaves Show only: the calling test
  // goes on.
  static void Show(TImageOpCommand* command, const LongRect& area) {
    ASSERT_FALSE(CatchAnyFailure([&] { command->ProcessVisibleRect(area); }).raised);
  }
  // The planes are asked for anew on each call, so a test reads the document's present pixels and
  // not those of a plane it fetched before the command ran. The samples run row by row: in a
  // document 400 wide, (v, h) is at v * 400 + h.
  static Samples Channel(TImageDocument* document, int16_t c) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    return Rows(*planes[c]);
  }
  static PlaneRef TargetPlane(TImageDocument* document, int16_t c) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    return planes[c];
  }

  // Owned by the fixture and freed in TearDown, so a test must not free them or hand them to
  // anything else that does.
  std::vector<TImageOpCommand*> commands_;
};

TEST_F(AdjustmentCommandTest, AnAreaShownTwiceIsComputedOnceAndMissingTilesInAnLShapeAsTwoRectangles) {
  TImageDocument* document = Document(300, 400, false);
  const PlaneRef first = TargetPlane(document, 0);
  const int32_t th = first->TileHeight(), tw = first->TileWidth();
  // The L shape below needs a grid of three by three tiles; with a smaller one the expected
  // rectangles would be empty or cut away.
  ASSERT_GE(first->TilesDown(), 3);
  ASSERT_GE(first->TilesAcross(), 3);
  // Takes tile numbers, with bottom and right exclusive: (0, 2, 2, 3) is the third column's upper
  // two tiles. The cut to the document's bounds matters for the last row and column, where a tile
  // may reach past the edge.
  const auto tiles = [&](int top, int left, int bottom, int right) {
    return LongRect{top * th, left * tw, bottom * th, right * tw}.Intersect(document->BoundsRef());
  };
  auto* command = Make<TCountingInvert>(document, [](TCountingInvert* c, TView* view) {
    c->Init(view);
    c->PrepareBuffers();
  });
  ASSERT_NE(command, nullptr);
  command->Preview(true);
  Show(command, tiles(0, 2, 2, 3));
  Show(command, tiles(0, 2, 2, 3));
  ASSERT_EQ(command->computed.size(), 1u) << "shown twice, computed once";
  // Forgets the first rectangle, so that the comparison below sees only what the larger area adds.
  command->computed.clear();
  Show(command, tiles(0, 0, 3, 3));
  // Of the nine tiles shown two are computed already, which leaves seven: the two by two block at
  // the upper left and the full third row of three. The vectors compare in order, so the upper
  // block has to be computed first.
  const std::vector<LongRect> expected = {tiles(0, 0, 2, 2), tiles(2, 0, 3, 3)};
  EXPECT_EQ(command->computed, expected) << "the L shape of missing tiles is two rectangles";
  command->Preview(false);
}

TEST_F(AdjustmentCommandTest, PixelsOutsideAnUnalignedWorkRectangleSurviveShowHideDoAndUndo) {
  TImageDocument* document = Document(300, 400, false);
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  Samples original[3];
  // Each channel gets its own seed, 11 to 13, so that a mix-up of channels would show as wrong
  // pixels.
  for (int16_t c = 0; c < 3; ++c) original[c] = FillNoise(*planes[c], 11 + uint32_t(c));
  const int32_t th = planes[0]->TileHeight(), tw = planes[0]->TileWidth();
  // The offsets keep the edges off the tile borders. With tiles of 128 by 128 it would be rows 67
  // to 263 and columns 43 to 267, so border tiles hold pixels that change next to pixels that must
  // stay.
  const LongRect work{th / 2 + 3, tw / 3 + 1, 2 * th + 7, 2 * tw + 11};
  PlaneRef selection = Plane(work);
  // Fully selected throughout, so the expected result is a plain inversion without blending.
  selection->FillAll(255);
  document->SetSelection(selection);
  // Taken once noise and selection are in place, so hiding and undo are both measured against the
  // state the command started from.
  const uint64_t before = Digest(document);
  auto* command = Make<TInvertCommand>(document, [](TInvertCommand* c, TView* view) { c->Init(view); });
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->WorkRect(), work);
  command->PrepareBuffers();
  command->Preview(true);
  // Shows the first tile only, leaving DoIt to compute the rest of the work rectangle after the
  // preview was hidden.
  Show(command, {0, 0, th, tw});
  command->Preview(false);
  EXPECT_EQ(Digest(document), before) << "hiding the preview restores the document";
  ASSERT_EQ(PerformKept(command), 1);
  // Mismatches are counted, so a failure gives one number and not up to 360000 messages.
  int wrong = 0;
  for (int16_t c = 0; c < 3; ++c) {
    const Samples now = Channel(document, c);
    for (int32_t v = 0; v < 300; ++v)
      for (int32_t h = 0; h < 400; ++h) {
        const size_t i = size_t(v) * 400 + size_t(h);
        const uint8_t expected = work.ContainsPoint({v, h}) ? uint8_t(255 - original[c][i]) : original[c][i];
        wrong += now[i] != expected;
      }
  }
  EXPECT_EQ(wrong, 0) << "inverted inside the work rectangle only";
  command->UndoIt();
  EXPECT_EQ(Digest(document), before) << "undo restores every pixel";
}

TEST_F(AdjustmentCommandTest, InvertOfAnIndexedDocumentChangesOnlyItsColourTable) {
  TImageDocument* document = Document(40, 50, false, kModeIndexed);
  auto& table = document->ColorTable();
  // The byte wraps: entry 0 is 3, entry 1 is 10 and entry 37 is 262 - 256 = 6. Neighbouring
  // entries differ, so a shifted table would be noticed.
  for (int i = 0; i < 768; ++i) table[size_t(i)] = uint8_t(i * 7 + 3);
  // A copy, since table refers to the document's own colour table and changes with it.
  const std::array<uint8_t, 768> oldTable = table;
  const Samples indices = FillNoise(*TargetPlane(document, 0), 3);
  auto* command = Make<TInvertCommand>(document, [](TInvertCommand* c, TView* view) { c->Init(view); });
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->IsIndexed());
  ASSERT_EQ(PerformKept(command), 1);
  EXPECT_EQ(Channel(document, 0), indices) << "the index pixels stay";
  int wrong = 0;
  for (int i = 0; i < 768; ++i) wrong += table[size_t(i)] != uint8_t(255 - oldTable[size_t(i)]);
  EXPECT_EQ(wrong, 0) << "every colour-table entry inverted";
  command->UndoIt();
  EXPECT_EQ(table, oldTable) << "undo gives the old colour table back";
  EXPECT_EQ(Channel(document, 0), indices);
  command->RedoIt();
  EXPECT_EQ(table[0], uint8_t(255 - oldTable[0])) << "redo inverts it again";
}

TEST_F(AdjustmentCommandTest, BrightnessContrastOfALabCompositeChangesLightnessAndKeepsTheColourChannels) {
  TImageDocument* document = Document(64, 70, false, kModeLab);
  Samples before[3];
  for (int16_t c = 0; c < 3; ++c) before[c] = FillNoise(*TargetPlane(document, c), 20 + uint32_t(c));
  auto* command = Make<TBrightnessContrastCommand>(document, [](TBrightnessContrastCommand* c, TView* view) {
    c->Init(view, nullptr);
  });
  ASSERT_NE(command, nullptr);
  // The expectations below hold only when the command works on lightness alone, so this is settled
  // first.
  ASSERT_TRUE(LightnessOnlyTarget(*document, command->TargetMask()));
  command->SetSettings(128, 40, 0, true);
  ASSERT_EQ(PerformKept(command), 1);
  const Samples lightness = Channel(document, 0);
  int wrong = 0;
  // With brightness 40 and contrast 0 lightness only shifts and stops at the top: 100 becomes 140,
  // and 230 becomes 255.
  for (size_t i = 0; i < lightness.size(); ++i) wrong += lightness[i] != std::min(255, before[0][i] + 40);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Channel(document, 1), before[1]) << "a stays as it was";
  EXPECT_EQ(Channel(document, 2), before[2]) << "b stays as it was";
}

TEST_F(AdjustmentCommandTest, ThresholdMakesRGBBlackAndWhiteByLuminanceAndAppliesToOneChannelAlone) {
  struct Case {
    const char* what;
    ChannelMaskBits target;
  };
  for (const Case& c : {Case{"composite", 0x7u}, Case{"red and green", 0x3u}}) {
    TImageDocument* document = Document(30, 40, false);
    Samples before[3];
    for (int16_t k = 0; k < 3; ++k) before[k] = FillNoise(*TargetPlane(document, k), 40 + uint32_t(k));
    // Put in place before the command is made, so that the command finds these targets when it is
    // initialised.
    GetImageViewServices().targetMask = [&](TView*) { return c.target; };
    auto* command =
        Make<TThresholdCommand>(document, [](TThresholdCommand* t, TView* view) { t->Init(view, nullptr); });
    ASSERT_NE(command, nullptr);
    command->SetLevel(128);
    ASSERT_EQ(PerformKept(command), 1) << c.what;
    const Samples after[3] = {Channel(document, 0), Channel(document, 1), Channel(document, 2)};
    int wrong = 0;
    for (size_t i = 0; i < after[0].size(); ++i) {
      if (c.target == 0x7u) {
        // The weights add up to 100, so the sum is compared with 128 * 100. Levels 200, 100 and 50
        // give 6000 + 5900 + 550 = 12450, which is black, and 350 below the threshold is far
        // enough away to be checked.
        const int gray = int(before[0][i]) * 30 + int(before[1][i]) * 59 + int(before[2][i]) * 11;
        const uint8_t expected = gray >= 128 * 100 ? 255 : 0;
        // The luminance tables round each part: only levels right at the
        // threshold may fall either way.
        if (std::abs(gray - 12800) > 250) wrong += after[0][i] != expected;
        // Checked close to the threshold too: whichever way a pixel falls, its three channels must
        // agree.
        wrong += after[1][i] != after[0][i] || after[2][i] != after[0][i];
      } else {
        // Without the full composite each target channel is judged by its own level, 127 becoming
        // 0 and 128 becoming 255, and blue has to stay.
        for (int k = 0; k < 2; ++k) wrong += after[k][i] != (before[k][i] >= 128 ? 255 : 0);
        wrong += after[2][i] != before[2][i];
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
    // The function holds a reference to this round's case, so it must not outlive the loop.
    GetImageViewServices().targetMask = nullptr;
  }
}

TEST_F(AdjustmentCommandTest, ThresholdOfALayerCompositeMakesItsSoftTransparencyHard) {
  TImageDocument* document = Layers({-1});
  PlaneRef transparency = document->GetLayeredImage()->GetChannelRef(kTransparencySlot);
  ASSERT_TRUE(transparency);
  const uint64_t before = Digest(document);
  auto* command = Make<TThresholdCommand>(document, [](TThresholdCommand* t, TView* view) { t->Init(view, nullptr); });
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(ChannelInMask(kTransparencySlot, command->TargetMask()));
  command->SetLevel(128);
  ASSERT_EQ(PerformKept(command), 1);
  int soft = 0;
  // The channel is fetched again after DoIt, and any value between 0 and 255 counts as soft.
  for (uint8_t t : Rows(*document->GetLayeredImage()->GetChannelRef(kTransparencySlot))) soft += t != 0 && t != 255;
  EXPECT_EQ(soft, 0);
  command->UndoIt();
  EXPECT_EQ(Digest(document), before);
}

}  // namespace
