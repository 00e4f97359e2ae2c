// The brush tools' settings: the eraser's modes and remembered strengths,
// Alt erasing to the saved version, the block eraser's brush and fade-out,
// and the pencil's and smudge's options written and read back.
#include <gtest/gtest.h>

#include "tools/BrushTools.h"
#include "painting/FillSettings.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// The eraser is one shared tool, so it is reset on both sides of a test; modes and strengths set
// here would otherwise show up in the next one.
class BrushToolsTest : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    GetEraserTool()->Reset(false);
  }
  void TearDown() override {
    GetEraserTool()->Reset(false);
    PaintingTest::TearDown();
  }
};

TEST_F(BrushToolsTest, EraserModesKeepTheirOwnStrengths) {
  TEraserTool* eraser = GetEraserTool();
  eraser->SetOpacity(40, false);
  EXPECT_EQ(eraser->GetStrengthLabel(), kOpacityStrengthLabel);
  eraser->SetEraserMode(2);
  // The 40 set just before belongs to the first mode, so this one still shows its own starting
  // value.
  EXPECT_EQ(eraser->GetOpacity(), 50);
  EXPECT_EQ(eraser->GetStrengthLabel(), kPressureStrengthLabel);
  eraser->SetOpacity(70, false);
  eraser->SetEraserMode(1);
  EXPECT_EQ(eraser->GetOpacity(), 40);
  // Four steps of the cycle come back to mode 1 with both remembered.
  for (int i = 0; i < 4; ++i) CycleEraserMode();
  EXPECT_EQ(eraser->EraserMode(), 1);
  EXPECT_EQ(eraser->RememberedOpacity(), 40);
  EXPECT_EQ(eraser->RememberedStrength(), 70);
  EXPECT_EQ(eraser->GetOpacity(), 40);
  // A fifth step leaves mode 1 for one that reads the other remembered value, 70.
  CycleEraserMode();
  EXPECT_EQ(eraser->GetOpacity(), 70);
}

TEST_F(BrushToolsTest, AltErasesToTheSavedVersionAndTheBlockEraserHasNoBrush) {
  TEraserTool* eraser = GetEraserTool();
  EXPECT_EQ(eraser->GetMode(), kBlendClear);
  ModifierState alt;
  alt.option = 1;
  // The call returns the same tool; what matters is its side effect, recording whether Alt is
  // down. That is why the later calls ignore the result.
  EXPECT_EQ(eraser->ToolForKey(alt), eraser);
  EXPECT_TRUE(eraser->EffectiveEraseToSaved());
  EXPECT_EQ(eraser->GetMode(), kBlendRevert);
  EXPECT_EQ(eraser->ToolForKey(ModifierState{}), eraser);
  EXPECT_FALSE(eraser->EffectiveEraseToSaved());
  // With the option on, Alt erases plainly.
  eraser->SetEraseToSaved(true);
  eraser->ToolForKey(alt);
  // Alt inverts the option: off with Alt erases to saved, on with Alt does not, and releasing the
  // key restores the option's own meaning.
  EXPECT_FALSE(eraser->EffectiveEraseToSaved());
  eraser->ToolForKey(ModifierState{});
  EXPECT_TRUE(eraser->EffectiveEraseToSaved());

  EXPECT_EQ(eraser->GetBrushIndex(), 4);
  eraser->SetEraserMode(4);
  EXPECT_EQ(eraser->GetBrushIndex(), -1);
  EXPECT_EQ(eraser->GetStrengthLabel(), 0);
  eraser->SetFadeoutSteps(30);
  // Both names stand for the one eraser, so the settings are read back over the object that wrote
  // them.
  TEraserTool* copy = eraser;
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { eraser->WriteSettings(w); },
                         [&](TStreamReader& r) { copy->ReadSettings(&r); })
                   .raised);
  // The 30 steps set in block mode do not come back, while the mode and the option do.
  EXPECT_EQ(eraser->GetFadeoutSteps(), 0);
  EXPECT_EQ(eraser->EraserMode(), 4);
  EXPECT_TRUE(eraser->EraseToSaved());
}

TEST_F(BrushToolsTest, PencilAndSmudgeOptionsAreStoredWithTheTool) {
  TPencilTool* pencil = GetPencilTool();
  pencil->Reset(false);
  pencil->SetAutoErase(true);
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { pencil->WriteSettings(w); },
                         [&](TStreamReader& r) {
                           // Cleared between writing and reading, so that a true value afterwards
                           // can come from the stream alone.
                           pencil->SetAutoErase(false);
                           pencil->ReadSettings(&r);
                         })
                   .raised);
  EXPECT_TRUE(pencil->AutoErase());
  EXPECT_TRUE(pencil->GetStylusOptionA());
  pencil->Reset(false);
  EXPECT_FALSE(pencil->AutoErase());

  TSmudgeTool* smudge = GetSmudgeTool();
  smudge->Reset(false);
  EXPECT_EQ(smudge->GetOpacity(), 50);
  // The strength of 50 does not lower the effective opacity, which stays at the full 255.
  EXPECT_EQ(smudge->GetEffectiveOpacity(), 255);
  EXPECT_TRUE(smudge->GetStylusOptionD());
  smudge->SetFingerPainting(true);
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { smudge->WriteSettings(w); },
                         [&](TStreamReader& r) {
                           smudge->Reset(false);
                           smudge->ReadSettings(&r);
                         })
                   .raised);
  EXPECT_TRUE(smudge->FingerPainting());
  EXPECT_FALSE(smudge->SampleMerged());
  // The fixture resets just the eraser, so this test has to put the shared smudge tool back
  // itself.
  smudge->Reset(false);
}

}  // namespace

namespace {

TEST_F(BrushToolsTest, StoredFillAndOutlineNumbersOutOfRangeAreBroughtIntoRange) {
  FillSettings stored;
  stored.fillKind = 12;
  stored.outlineWidth = 40;
  stored.outlineLocation = 0;
  stored.fillColour = TColorValue::RGB8(10, 20, 30);
  FillSettings read;
  ASSERT_FALSE(RoundTrip([&](TStreamWriter& w) { WriteFillSettings(stored, w); },
                         [&](TStreamReader& r) { ReadFillSettings(read, &r); })
                   .raised);
  // Numbers too high come down to the top of their range, 12 to 8 and 40 to 16, and the location
  // of 0 goes up to 1. The round trip itself must not fail on them.
  EXPECT_EQ(read.fillKind, 8);
  EXPECT_EQ(read.outlineWidth, 16);
  EXPECT_EQ(read.outlineLocation, 1);
  // A colour within range passes through unchanged.
  EXPECT_EQ(read.fillColour.GetRGB8().r, 10);
}

}  // namespace
