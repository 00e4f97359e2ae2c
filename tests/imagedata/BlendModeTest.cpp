/*
 * Checks the rules that go with a blend mode: its key, its neutral colour, whether transparency
 * may be protected under it, the image modes that allow it and its place in the menu lists. The
 * expected values are written out as tables, so a change to a rule has to be made here too. The
 * check box test shows the protection rules at work on a control, and the last test reaches the
 * lists and rules through global hooks, which it installs and then resets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagedata/BlendMode.h"
#include "imagedata/BlendModeMenuHooks.h"
#include "toolbox/EngineServices.h"

// The keys are indexed by mode number. Entry 25 holds no key and closes the table, although the
// other tests treat 25 as a mode with properties of its own.
TEST(BlendMode, KeysInModeOrder) {
  EXPECT_EQ(BlendModeKeys[0], FourCC("norm"));
  EXPECT_EQ(BlendModeKeys[12], FourCC("ddgH"));
  EXPECT_EQ(BlendModeKeys[21], FourCC("sat+"));
  EXPECT_EQ(BlendModeKeys[24], FourCC("bhnd"));
  EXPECT_EQ(BlendModeKeys[25], kNoFourCC);
}

TEST(BlendMode, PropertiesOfEveryMode) {
  // neutral colour, neutral fill, protect may be on, protect may be off
  struct Row {
    // Needed beside the fill, because 255 is also given for modes without a neutral colour: modes
    // 0 and 1 both have 255, but only mode 1 is neutral.
    bool neutral;
    int fill;
    bool on, off;
  };
  // The position in the table is the mode number, so rows must not be reordered.
  const Row rows[26] = {
      {false, 255, true, true},  {true, 255, true, true},   {true, 0, true, true},
      {false, 255, true, true},  {false, 255, true, true},  {false, 255, true, true},
      {false, 255, true, true},  {true, 255, true, true},   {true, 0, true, true},
      {false, 255, true, true},  {false, 255, true, false}, {false, 255, true, false},
      {false, 255, true, false}, {false, 0, true, false},   {false, 0, true, false},
      {false, 0, true, false},   {false, 255, false, true}, {true, 128, true, true},
      {true, 128, true, true},   {true, 128, true, true},   {false, 255, true, false},
      {false, 255, true, false}, {false, 255, false, true}, {true, 0, true, true},
      {false, 255, false, true}, {false, 255, true, false},
  };
  for (BlendMode mode = 0; mode < 26; ++mode) {
    SCOPED_TRACE(mode);
    const Row& row = rows[mode];
    EXPECT_EQ(IsNeutralColorMode(mode), row.neutral);
    EXPECT_EQ(BlendModeNeutralClass(mode), row.fill);
    bool on = false, off = false;
    BlendModeFlags(mode, on, off);
    EXPECT_EQ(on, row.on);
    EXPECT_EQ(off, row.off);
    EXPECT_EQ(BlendModeAppliesToTone(mode), row.off);
    EXPECT_EQ(BlendModeFlag(mode, 1), row.on);
    // BlendModeFlag turns a wished state into the one the mode permits. Mode 10 cannot be off, so
    // wishes 1 and 0 both give true; mode 16 cannot be on, so both give false.
    EXPECT_EQ(BlendModeFlag(mode, 0), !row.off);
  }
  // An unknown mode such as 99 restricts nothing. Both flags start false, so the call itself must
  // set them.
  bool on = false, off = false;
  BlendModeFlags(99, on, off);
  EXPECT_TRUE(on && off);

  EXPECT_TRUE(IsDissolveOrBehindMode(9) && IsDissolveOrBehindMode(24) &&
              !IsDissolveOrBehindMode(16));
  EXPECT_TRUE(IsClearOrBehindMode(16) && IsClearOrBehindMode(24) && !IsClearOrBehindMode(9));
  for (BlendMode mode = 0; mode < 26; ++mode)
    EXPECT_EQ(BlendModeNeedsAllChannels(mode),
              (mode >= 3 && mode <= 6) || mode == 16 || mode == 24);
  EXPECT_FALSE(BlendModeNeedsMath(kBlendMultiply, 0));
  EXPECT_FALSE(BlendModeNeedsMath(kBlendMultiply, 2));
  EXPECT_FALSE(BlendModeNeedsMath(kBlendDissolve, 3));
  EXPECT_TRUE(BlendModeNeedsMath(kBlendNormal, 1));
}

TEST(BlendMode, ModesAllowedPerImageMode) {
  struct Case {
    BlendMode mode;
    int16_t imageMode;
    // This can decide the answer alone: hue in image mode 3 is refused with 0 and allowed with 1.
    // It is not enough everywhere, as hue in image mode 1 is refused even with 1.
    uint8_t all;
    bool allowed;
  };
  const Case cases[] = {
      {kBlendHue, 3, 0, false},        {kBlendHue, 3, 1, true},      {kBlendDarken, 9, 1, false},
      {kBlendDifference, 9, 1, false}, {kBlendColor, 9, 1, true},    {kBlendBehind, 1, 0, true},
      {kBlendClear, 2, 1, false},      {kBlendClear, 1, 1, true},    {kBlendClear, 1, 0, false},
      {kBlendClear, 0, 1, false},      {kBlendHue, 1, 1, false},     {kBlendMultiply, 7, 0, true},
      {kBlendLuminosity, 8, 1, false}, {kBlendDissolve, 0, 0, true}, {kBlendMultiply, 0, 1, false},
      {kBlendDissolve, 2, 0, true},    {kBlendDarken, 2, 1, false},  {kBlendBehind, 4, 0, false},
      {kBlendBehind, 4, 1, true},      {kBlendScreen, 4, 0, true},   {kBlendNormal, 5, 1, false},
      {kBlendNormal, 6, 1, false},     {kBlendClear, 6, 1, true},    {kBlendClear, 3, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsBlendModeAllowed(c.mode, c.imageMode, c.all), c.allowed)
        << "mode " << c.mode << " image mode " << c.imageMode << " all " << int(c.all);
}

TEST(BlendMode, ModeLists) {
  EXPECT_EQ(IndexOfBlendModeInList(kBlendClear, BlendModeListStandard), -1);
  EXPECT_EQ(IndexOfBlendModeInList(kBlendClear, BlendModeListWithClear), 4);
  // The end marker is not found as an item: the search stops in front of it.
  EXPECT_EQ(IndexOfBlendModeInList(kBlendListEnd, BlendModeListStandard), -1);
  EXPECT_EQ(IndexOfBlendModeInList(kBlendColor, LayerBlendModeList), 9);
  EXPECT_EQ(IndexOfBlendModeInList(kBlendSaturate, SpongeModeList), 2);

  // Unlike the index above, this position counts from 1. A mode that is not in the list is
  // replaced by the list's first one, so the caller's variable changes; a mode that is found stays
  // as it was.
  BlendMode mode = kBlendClear;
  EXPECT_EQ(FindBlendModeInList(mode, BlendModeListStandard), 1);
  EXPECT_EQ(mode, kBlendNormal);
  mode = kBlendOverlay;
  EXPECT_EQ(FindBlendModeInList(mode, BlendModeListStandard), 7);
  EXPECT_EQ(mode, kBlendOverlay);

  // Separators take up a position like any mode, so they count when items are numbered.
  EXPECT_EQ(BlendModeListItem(2, BlendModeListShort), kBlendListSeparator);
  EXPECT_EQ(BlendModeListItem(3, BurnRangeList), kBlendBurnHighlights);
  EXPECT_EQ(BlendModeInListOrFirst(kBlendDodgeMidtones, DodgeRangeList), kBlendDodgeMidtones);
  EXPECT_EQ(BlendModeInListOrFirst(kBlendNormal, DodgeRangeList), kBlendDodgeShadows);
  EXPECT_EQ(BlendModeInListOrFirst(kBlendHue, LayerBlendModeList), kBlendNormal);
}

namespace {

// Stands in for the control that SetupBlendControls takes as a template argument. It logs calls in
// order, with their redraw flag, so the tests fix the sequence as well as the final state.
struct FakeCheckBox {
  std::vector<std::string> calls;
  void SetChecked(bool state, bool redraw) {
    calls.push_back(std::string("checked ") + (state ? "1" : "0") + (redraw ? " redraw" : ""));
  }
  void SetDimmed(bool dimmed, bool redraw) {
    calls.push_back(std::string("dimmed ") + (dimmed ? "1" : "0") + (redraw ? " redraw" : ""));
  }
};

}  // namespace

TEST(BlendMode, ProtectTransparencyCheckBox) {
  using Calls = std::vector<std::string>;
  // The type is spelled out because it cannot be deduced from nullptr; a missing control must be
  // tolerated.
  SetupBlendControls<FakeCheckBox>(nullptr, kBlendNormal, true, true, false, true);

  FakeCheckBox notUsable;
  SetupBlendControls(&notUsable, kBlendNormal, true, false, true, true);
  // Here the box is dimmed without a redraw, although the last argument is true; in the cases
  // below that argument decides the redraw.
  EXPECT_EQ(notUsable.calls, (Calls{"checked 1", "dimmed 1"}));

  FakeCheckBox free;
  SetupBlendControls(&free, kBlendMultiply, true, true, false, true);
  EXPECT_EQ(free.calls, (Calls{"dimmed 0 redraw", "checked 1 redraw"}));

  FakeCheckBox toning;
  // Protection is wished off, but this mode cannot go without it: the box is checked and dimmed.
  // Clear, below, is the reverse, with the wish for protection overruled.
  SetupBlendControls(&toning, kBlendBurnMidtones, false, true, false, false);
  EXPECT_EQ(toning.calls, (Calls{"dimmed 1", "checked 1"}));

  FakeCheckBox clear;
  SetupBlendControls(&clear, kBlendClear, true, true, true, true);
  EXPECT_EQ(clear.calls, (Calls{"dimmed 1 redraw", "checked 0 redraw"}));
}

// The menu code below the image data model reaches the lists and rules
// through the hooks installed here.
TEST(BlendMode, MenuHooksAnswerFromTheLists) {
  InstallBlendModeMenuHooks();
  const ImageDocumentHooks& hooks = GetImageDocumentHooks();
  for (int16_t n = 1; n <= 3; ++n)
    EXPECT_EQ(hooks.blendModeListItem(n, BlendModeListStandard), BlendModeListItem(n, BlendModeListStandard));
  EXPECT_FALSE(hooks.blendModeValidity(kBlendHue, 3, 0));
  EXPECT_TRUE(hooks.blendModeValidity(kBlendHue, 3, 1));
  EXPECT_TRUE(hooks.blendModeValidity(kBlendClear, 1, 1));
  EXPECT_TRUE(hooks.isRestrictedBlendMode(kBlendClear));
  EXPECT_TRUE(hooks.isRestrictedBlendMode(kBlendBehind));
  EXPECT_FALSE(hooks.isRestrictedBlendMode(kBlendMultiply));
  // The hooks are global, so they are emptied again for the tests that follow.
  GetImageDocumentHooks() = ImageDocumentHooks{};
}
