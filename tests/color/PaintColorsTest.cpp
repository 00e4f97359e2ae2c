/*
 * Tests the current foreground and background colours and the notices sent to the picker panel
 * when they change. Two stores exist, one for colours and one for gray levels, and a switch
 * decides which of them the setters and getters use. A recording panel stands in for the real one
 * and keeps the arguments of its notices, so a test can count them and see which colour each was
 * about. The stores, the switch, the panel link and the display hook are global, so the fixture
 * and the tests put back what they alter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/PaintColors.h"
#include "color/ColorTables.h"

namespace {

// A picker panel that records what it is told.
class RecordingPanel : public PickerPanelLink {
 public:
  struct Change {
    bool redraw, fromPicker, isForeground, useLastSample;
  };
  // Visible and showing are separate answers: the first decides whether ordinary changes are
  // reported, the second whether the panel's choice of target counts.
  bool visible = true, showing = true, editsForeground = true;
  int16_t mode = 0;
  std::vector<Change> changes;
  int refreshes = 0;

  bool IsVisible() const override { return visible; }
  bool IsShowing() const override { return showing; }
  bool EditsForeground() const override { return editsForeground; }
  void SetEditsForeground(bool f) override { editsForeground = f; }
  int16_t ChosenMode() const override { return mode; }
  void ApplyChosenMode(int16_t m) override { mode = m; }
  // Four of the arguments are kept for the checks; the view and the two unnamed flags are dropped.
  void ColorChanged(bool redraw, bool fromPicker, TView*, bool isForeground, bool, bool useLastSample) override {
    changes.push_back({redraw, fromPicker, isForeground, useLastSample});
  }
  void RefreshFromColors(bool) override { ++refreshes; }
  void PrepareRamps() override {}
  void ReadRampAndPanelState(TStreamReader&) override {}
  void WriteRampAndPanelState(TStreamWriter&) override {}
  void Idle() override {}
};

class PaintColors : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUseGrayStore(false);
    StoreColorValue(true, TColorValue::RGB8(0, 128, 255));
    StoreColorValue(false, TColorValue::RGB8(255, 255, 255));
    StoreGrayValue(true, TColorValue::GrayLevel(0));
    StoreGrayValue(false, TColorValue::GrayLevel(255));
    // The panel is linked last, so filling the stores above cannot add entries to its record.
    SetPickerPanel(&panel);
  }
  void TearDown() override {
    // The panel is a member of the fixture and is destroyed after each test, so the global link
    // must be cleared before that or it would point to a dead object.
    SetPickerPanel(nullptr);
    SetUseGrayStore(false);
    StoreColorValue(true, TColorValue::RGB8(0, 128, 255));
    StoreColorValue(false, TColorValue::RGB8(255, 255, 255));
  }
  RecordingPanel panel;
};

TEST_F(PaintColors, SettingAnEqualColourDoesNothing) {
  SetPaintColor(true, TColorValue::RGB8(0, 128, 255), true);
  EXPECT_TRUE(panel.changes.empty());
  // A difference of one level in one channel is enough to count as a change.
  SetPaintColor(true, TColorValue::RGB8(1, 128, 255), true);
  ASSERT_EQ(panel.changes.size(), 1u);
  EXPECT_TRUE(panel.changes[0].isForeground);
  EXPECT_TRUE(panel.changes[0].redraw);
  panel.visible = false;
  SetPaintColor(true, TColorValue::RGB8(2, 128, 255), true);
  // The colour is still stored while the panel is hidden, as the next check shows, so a panel that
  // reappears has to fetch the current colours itself.
  EXPECT_EQ(panel.changes.size(), 1u);  // a hidden panel is not told
  EXPECT_TRUE(GetPaintColor(true).IsEqual(TColorValue::RGB8(2, 128, 255)));
}

TEST_F(PaintColors, SettingBothNotifiesOnce) {
  const TColorValue a = TColorValue::RGB8(10, 20, 30), b = TColorValue::RGB8(40, 50, 60);
  SetPaintColors(a, GetPaintColor(false), false);  // only the foreground differs
  ASSERT_EQ(panel.changes.size(), 1u);
  EXPECT_TRUE(panel.changes[0].isForeground);
  panel.changes.clear();
  // A panel that needs both colours must not take the foreground value in the notice as complete:
  // when both change, the single notice says background.
  SetPaintColors(b, a, false);  // both differ: once, for the background
  ASSERT_EQ(panel.changes.size(), 1u);
  EXPECT_FALSE(panel.changes[0].isForeground);
  EXPECT_TRUE(GetPaintColor(true).IsEqual(b));
  EXPECT_TRUE(GetPaintColor(false).IsEqual(a));
  panel.changes.clear();
  SetPaintColors(b, a, false);
  EXPECT_TRUE(panel.changes.empty());
  // The swap exchanges the two stored values, so b and a, set just above, come back in opposite
  // places.
  SwapPaintColors();
  EXPECT_TRUE(GetPaintColor(true).IsEqual(a));
  EXPECT_TRUE(GetPaintColor(false).IsEqual(b));
}

TEST_F(PaintColors, TheGrayStoreKeepsGrayLevels) {
  SetUseGrayStore(true);
  ResetPaintColors(false);
  EXPECT_TRUE(GetPaintColor(true).IsEqual(TColorValue::GrayLevel(0)));
  EXPECT_TRUE(GetPaintColor(false).IsEqual(TColorValue::GrayLevel(255)));
  // Resetting while the gray store is in use leaves the colour store alone, so the old foreground
  // can still be read through this separate getter.
  EXPECT_TRUE(GetPaintColorFromColorStore(true).IsEqual(TColorValue::RGB8(0, 128, 255)));

  const TColorValue red = TColorValue::RGB8(255, 0, 0);
  SetPaintColor(true, red, false);
  TColorValue stored = GetPaintColor(true);
  EXPECT_EQ(stored.space, kGraySpace);
  // The setter converts on the way in: red is stored as the gray level of its luminance, in gray
  // space, and its hue is lost in this store.
  EXPECT_EQ(stored.GetGrayLevel(), red.GetGrayLevel());
  EXPECT_TRUE(GetPaintColorFromColorStore(true).IsEqual(TColorValue::RGB8(0, 128, 255)));
}

TEST_F(PaintColors, PickerTargets) {
  panel.editsForeground = false;
  TColorValue c = TColorValue::RGB8(9, 9, 9);
  // The panel edits the background, and the second argument asks for the other colour, so the
  // foreground changes. Without it, the next call sets the background.
  SetPaintColorFromPicker(c, true, false);  // swap: the foreground
  EXPECT_TRUE(GetPaintColor(true).IsEqual(c));
  SetPaintColorFromPicker(TColorValue::RGB8(8, 8, 8), false, false);
  EXPECT_TRUE(GetPaintColor(false).IsEqual(TColorValue::RGB8(8, 8, 8)));
  EXPECT_TRUE(panel.changes.back().fromPicker);

  TColorValue target;
  EXPECT_TRUE(GetPickerTargetColor(target));
  EXPECT_TRUE(target.IsEqual(TColorValue::RGB8(8, 8, 8)));
  panel.showing = false;  // a panel out of view counts as absent
  EXPECT_TRUE(IsPickerForegroundTarget());
  // The result tells the two cases apart, but a colour is delivered in both: the background
  // before, and now the foreground, because a panel that is not showing has no say in the target.
  EXPECT_FALSE(GetPickerTargetColor(target));
  EXPECT_TRUE(target.IsEqual(c));
  SetPickerPanel(nullptr);
  EXPECT_TRUE(IsPickerForegroundTarget());
}

TEST_F(PaintColors, SamplesAreShownAsSampled) {
  panel.visible = false;
  const TColorValue shown = TColorValue::RGB8(1, 2, 3), value = TColorValue::RGB8(4, 5, 6);
  SetPaintColorFromSample(false, shown, value, true);
  // The shown and the stored colour may differ, for example after a conversion. The first is
  // remembered for display and the second goes into the store.
  EXPECT_TRUE(LastSampleColor().IsEqual(shown));
  EXPECT_TRUE(GetPaintColor(false).IsEqual(value));
  ASSERT_EQ(panel.changes.size(), 1u);  // told even when hidden
  EXPECT_TRUE(panel.changes[0].useLastSample);
}

TEST_F(PaintColors, DisplayColoursGoThroughTheFrontViewAndTheMonitor) {
  Rgb16 plain = GetColorValueDisplayRGB(TColorValue::RGB8(10, 20, 30));
  const MonitorTableSet& m = MonitorTables();
  // Multiplying by 257 repeats the byte in both halves of 16 bits, so 255 becomes 65535 and 0
  // stays 0. A shift by 8 would leave white at 65280.
  EXPECT_EQ(plain.r, m.channel[0][10] * 257);
  EXPECT_EQ(plain.b, m.channel[2][30] * 257);
  int16_t seenMode = 0;
  // The hook captures a local variable by reference, so it must not outlive this test. It is
  // cleared right after the one call that needs it.
  GetPaintColorServices().adjustColorForFrontView = [&](const TColorValue&, int16_t mode) {
    seenMode = mode;
    return TColorValue::RGB8(0, 0, 0);
  };
  Rgb16 adjusted = GetColorValueDisplayRGBForMode(TColorValue::RGB8(10, 20, 30), 2);
  GetPaintColorServices().adjustColorForFrontView = nullptr;
  EXPECT_EQ(seenMode, 2);
  // The hook's black replaces the original green of 20 and then passes through the monitor table,
  // so the expected entry is 0: adjustment comes first, monitor correction second.
  EXPECT_EQ(adjusted.g, m.channel[1][0] * 257);
}

}  // namespace
