// Tool objects: which tool really acts for the keys held and the pen's end,
// selecting tools, the digit keys that set opacity, and the painting tools'
// settings as the preferences file keeps them.
#include <gtest/gtest.h>

#include <vector>

#include "framework/commands/EventRecord.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Memory.h"
#include "framework/prefs/PrefsUnit.h"
#include "tools/EyedropperTools.h"
#include "tools/HandZoomTools.h"
#include "tools/MoveTool.h"
#include "editing/PaintTools.h"
#include "tools/BucketTool.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "tools/ToolsPaletteSetup.h"

namespace {

// Notes what happens to it.
struct TRecordingTool : TTool {
  explicit TRecordingTool(const char* name) : TTool(ToolDescription{}), name(name) {}
  void Activate() override { log.push_back(std::string("activate ") + name); }
  void Deactivate() override { log.push_back(std::string("deactivate ") + name); }
  std::string name;
  // One log is shared by all recording tools, so it shows the order of calls across tools and not
  // just within one.
  static std::vector<std::string> log;
};
std::vector<std::string> TRecordingTool::log;

class ToolTest : public ::testing::Test {
 protected:
  // The selected tool, the shortcuts and the services are global, so each test starts by resetting
  // them and pointing the shortcuts at the fixture's own tools. The log is cleared after the first
  // reset, so nothing logged during that reset can reach a test.
  void SetUp() override {
    ResetCurrentTools();
    GetToolShortcuts() = ToolShortcuts{};
    ToolShortcuts& t = GetToolShortcuts();
    t.pointer = &pointer_;
    t.hand = &hand_;
    t.zoomIn = &zoomIn_;
    t.zoomOut = &zoomOut_;
    t.eraser = &eraser_;
    TRecordingTool::log.clear();
    GetToolServices() = ToolServices{};
    GetToolServices().endActivePaintStroke = [this] { ++strokesEnded_; };
  }
  // The global tables hold pointers to this fixture's members and a callback that captures it, so
  // they are emptied before the fixture is destroyed.
  void TearDown() override {
    ResetCurrentTools();
    GetToolShortcuts() = ToolShortcuts{};
    GetToolServices() = ToolServices{};
  }
  // The control argument goes into the field named command, the one a test reads back through
  // LastModifiers. The default of four blanks stands for a pen whose eraser end is not in use.
  static ModifierState Keys(bool space, bool option, bool control, FourCharCode pointer = FourCC("    ")) {
    ModifierState m;
    m.space = space;
    m.option = option;
    m.command = control;
    m.state = pointer;
    return m;
  }

  TPointerTool pointer_;
  TRecordingTool hand_{"hand"}, zoomIn_{"zoom in"}, zoomOut_{"zoom out"}, marquee_{"marquee"};
  TBrushTool eraser_{ToolDescription{}, 4};
  TBrushTool pencil_{ToolDescription{}, 0};
  int strokesEnded_ = 0;
};

TEST_F(ToolTest, KeysAndThePensEndChooseTemporaryTools) {
  struct Case {
    TTool* tool;
    ModifierState keys;
    TTool* expected;
    const char* what;
  };
  const FourCharCode eraserEnd = FourCC("eras");
  // The rows fix the order of precedence. For the marquee, space beats the eraser end, and adding
  // control or option to space gives a zoom tool instead of the hand. The hand differs: option
  // without space already turns it into zoom out, and the eraser end does not replace it.
  const Case cases[] = {
      {&marquee_, Keys(true, false, false), &hand_, "space: hand"},
      {&marquee_, Keys(true, false, true), &zoomIn_, "space and control: zoom in"},
      {&marquee_, Keys(true, true, false), &zoomOut_, "space and option: zoom out"},
      {&hand_, Keys(false, true, false), &zoomOut_, "the hand with option"},
      {&marquee_, Keys(false, false, false), &marquee_, "no keys"},
      {&marquee_, Keys(false, false, false, eraserEnd), &eraser_, "the eraser end"},
      {&marquee_, Keys(true, false, false, eraserEnd), &hand_, "space wins over the eraser end"},
      {&hand_, Keys(false, false, false, eraserEnd), &hand_, "the hand keeps the eraser end out"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tool->ToolForKey(c.keys), c.expected) << c.what;
  // A painting tool with control held is what the pointer tool would be.
  EXPECT_EQ(pencil_.ToolForKey(Keys(false, false, true)), &pointer_);
  // The call above passed control as held, yet the remembered modifiers must show it as released.
  EXPECT_EQ(LastModifiers().command, 0);
  // With temporary tools off, space and the eraser end together change nothing, though either one
  // gave another tool above.
  SetTemporaryToolsEnabled(false);
  EXPECT_EQ(marquee_.ToolForKey(Keys(true, false, false, eraserEnd)), &marquee_);
}

TEST_F(ToolTest, TheToolsUnitNamesTheShortcutsAndReadingItSelectsThePointer) {
  InstallToolsUnit();
  TInitTermPrefsUnit* unit = nullptr;
  for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr; u = u->NextInitUnit())
    if (u->Key() == FourCC("tool")) unit = u;
  // Must stop the test when no unit has the key, because the next line uses the pointer.
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Version(), 44);
  // Initialising the unit selects the tool in the marquee shortcut, so a recording tool is put
  // there first and the log can tell whether it was activated. The hand, zoom in and move
  // shortcuts are then expected to name the program's own tools, not the fixture's.
  GetToolShortcuts().marquee = &marquee_;
  InitPrefsUnit(unit);
  const ToolShortcuts& t = GetToolShortcuts();
  EXPECT_EQ(SelectedTool(), &marquee_);  // before the preferences are read
  EXPECT_EQ(t.hand, GetHandTool());
  EXPECT_EQ(t.zoomIn, GetZoomInTool());
  EXPECT_EQ(t.move, GetMoveTool());
  EXPECT_EQ(t.greyPoint, GetPointTool(1));
  ResetPrefsUnitRunState(unit);
  // Even with null passed here, reading moves the selection from the marquee to the pointer. The
  // log stays empty, so the marquee was not deactivated either.
  ReadPrefsUnit(unit, nullptr);
  EXPECT_EQ(SelectedTool(), t.pointer);
  EXPECT_TRUE(TRecordingTool::log.empty());  // the marquee was never activated
  TerminatePrefsUnit(unit);
}

TEST_F(ToolTest, TheZoomHandAndPointToolsHandOverByTheirOwnRules) {
  // The fixture leaves this shortcut unset, and the last step expects this tool to become the
  // selected one.
  GetToolShortcuts().eyedropper = GetEyedropperTool();
  TZoomTool* zoom = GetZoomTool();
  EXPECT_EQ(zoom->ToolForKey(Keys(false, false, false)), &zoomIn_);
  EXPECT_EQ(zoom->ToolForKey(Keys(false, true, false)), &zoomOut_);
  EXPECT_EQ(zoom->ToolForKey(Keys(false, false, true)), &pointer_);  // Ctrl: the pointer tool's answer
  zoom->SetResizeOption(1);
  // The gate is the inverse of the option: setting the option to 1 closes the gate to 0, and Reset
  // opens it to 1 again.
  EXPECT_EQ(ZoomResizeGate(), 0);
  zoom->Reset(false);
  EXPECT_EQ(ZoomResizeGate(), 1);

  // Over an image while a preview dialog is open, the hand moves the preview.
  THandTool* hand = GetHandTool();
  bool previewOpen = true;
  // The hook refers to the local variable, so changing that variable below changes the answer
  // without installing another hook.
  GetToolServices().previewDialogOpen = [&] { return previewOpen; };
  // ToolForView is given no modifiers, so each round passes the keys through ToolForKey first.
  // Cursor 1050 needs both an open preview and no space key; taking away either condition gives
  // 1005.
  hand->ToolForKey(Keys(false, false, false));
  EXPECT_EQ(hand->ToolForView(nullptr, {}), hand);
  EXPECT_EQ(hand->CursorId(), 1050);
  EXPECT_TRUE(hand->WorksDuringPreview());
  hand->ToolForKey(Keys(true, false, false));  // space: the hand scrolls the image
  hand->ToolForView(nullptr, {});
  EXPECT_EQ(hand->CursorId(), 1005);
  previewOpen = false;
  hand->ToolForKey(Keys(false, false, false));
  hand->ToolForView(nullptr, {});
  EXPECT_EQ(hand->CursorId(), 1005);

  // A click on the selected point tool's button picks the eyedropper.
  SelectTool(GetPointTool(2));
  GetPointTool(2)->SlotClicked();
  EXPECT_EQ(SelectedTool(), GetEyedropperTool());
}

TEST_F(ToolTest, SelectingTheSelectedToolOnlyEndsTheStroke) {
  SelectTool(&marquee_);
  SelectTool(&hand_);
  EXPECT_EQ(SelectedTool(), &hand_);
  // The old tool is deactivated before the new one is activated. The first selection logs no
  // deactivation, since no tool was selected before it.
  EXPECT_EQ(TRecordingTool::log, (std::vector<std::string>{"activate marquee", "deactivate marquee", "activate hand"}));
  // The two selections above may have ended strokes as well, so only the increase is checked.
  const int ended = strokesEnded_;
  SelectTool(&hand_);
  EXPECT_EQ(TRecordingTool::log.size(), 3u);
  EXPECT_EQ(strokesEnded_, ended + 1);
  SelectTool(nullptr);
  EXPECT_EQ(SelectedTool(), nullptr);
  EXPECT_EQ(TRecordingTool::log.back(), "deactivate hand");
}

TEST_F(ToolTest, DigitsSetTheSelectedToolsOpacity) {
  auto key = [](char c) {
    EventRecord event;
    // The cast keeps a character with its high bit set from being sign-extended into the other
    // bits of keyData.
    event.keyData = uint8_t(c);
    return event;
  };
  SelectTool(&pencil_);
  EXPECT_TRUE(HandleToolShortcutKey(key('5')));
  EXPECT_EQ(pencil_.GetOpacity(), 50);
  // A digit counts in tens, so 5 gives 50, but 0 stands for 100 and not for an opacity of zero.
  EXPECT_TRUE(HandleToolShortcutKey(key('0')));
  EXPECT_EQ(pencil_.GetOpacity(), 100);
  // Return is reported as handled although it is no digit, while a letter is not.
  EXPECT_TRUE(HandleToolShortcutKey(key('\r')));
  EXPECT_FALSE(HandleToolShortcutKey(key('a')));
  SelectTool(&hand_);  // no opacity: the digit is passed on
  EXPECT_FALSE(HandleToolShortcutKey(key('5')));
}

TEST_F(ToolTest, PaintingToolsKeepTheirBlendRecordAndBrushSettings) {
  pencil_.SetMode(kBlendMultiply);
  pencil_.SetOpacity(40, false);
  pencil_.SetOptionFlagA(1);
  // A negative count must come back with its sign.
  pencil_.SetFadeoutSteps(-25);
  // The options count from zero, so 2 is option C; option A must still be off in the copy.
  pencil_.SetStylusOption(2, true);
  ASSERT_TRUE(pencil_.SetBrushIndex(7));
  // The test owns the handle: it outlives both streams, and freeing a stream does not dispose of
  // it. The writer is freed before the reader opens on the same bytes.
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(h);
  pencil_.WriteSettings(*writer);
  writer->Free();

  TBrushTool copy(ToolDescription{}, 0);
  TStreamReader* reader = NewHandleReadStream(h);
  copy.ReadSettings(reader);
  reader->Free();
  DisposeMemoryHandle(h);
  EXPECT_EQ(copy.GetMode(), kBlendMultiply);
  EXPECT_EQ(copy.GetOpacity(), 40);
  EXPECT_EQ(copy.OptionFlagA(), 1);
  EXPECT_EQ(copy.GetFadeoutSteps(), -25);
  EXPECT_TRUE(copy.GetStylusOptionC());
  EXPECT_FALSE(copy.GetStylusOptionA());
  EXPECT_EQ(copy.GetBrushIndex(), 7);

  // A mode the reading tool's list lacks reads back as Normal.
  pencil_.SetMode(kBlendDifference);
  h = NewMemoryHandle(0);
  writer = NewHandleWriteStream(h);
  pencil_.WriteSettings(*writer);
  writer->Free();
  TBrushTool shortList(ToolDescription{}, 0);
  // The short list has to be in place before the read, because the stored mode is checked against
  // it then.
  shortList.SetModeMenu(802, BlendModeListShort);
  reader = NewHandleReadStream(h);
  shortList.ReadSettings(reader);
  reader->Free();
  DisposeMemoryHandle(h);
  EXPECT_EQ(shortList.GetMode(), kBlendNormal);
}

TEST_F(ToolTest, StrengthAndBrushRulesOfThePaintingTools) {
  TBrushTool smudge(ToolDescription{}, 8);
  smudge.SetStrengthLabel(kPressureStrengthLabel);
  smudge.SetOpacity(30, false);
  // The 30 set above has no effect on the effective opacity, which stays at the full 255.
  EXPECT_EQ(smudge.GetEffectiveOpacity(), 255);  // a pressure, not an opacity
  pencil_.SetOpacity(50, false);
  // 50 percent of 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(pencil_.GetEffectiveOpacity(), 128);
  TBrushTool line(ToolDescription{}, -1);
  // A tool made with brush index -1 refuses a brush, and the refused call leaves the index at -1.
  EXPECT_FALSE(line.SetBrushIndex(3));
  EXPECT_EQ(line.GetBrushIndex(), -1);
  // Settings follow the linked tool while it is the selected tool.
  line.SetLinkedTool(&pencil_);
  EXPECT_EQ(line.GetOpacity(), 100);
  SelectTool(&pencil_);
  EXPECT_EQ(line.GetOpacity(), 50);
  EXPECT_EQ(line.GetBrushIndex(), 0);
}

TEST_F(ToolTest, TheBucketsPatternChoiceIsNotKept) {
  TBucketTool bucket;
  bucket.SetTolerance(90);
  bucket.SetFillWithPattern(true);
  bucket.SetSampleMerged(true);
  MemoryHandle h = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(h);
  bucket.WriteSettings(*writer);
  writer->Free();
  TStreamReader* reader = NewHandleReadStream(h);
  // The settings are read back into the same tool, whose pattern choice is still on, so the read
  // itself has to turn it off.
  bucket.ReadSettings(reader);
  reader->Free();
  DisposeMemoryHandle(h);
  EXPECT_EQ(bucket.Tolerance(), 90);
  EXPECT_TRUE(bucket.SampleMerged());
  EXPECT_FALSE(bucket.FillWithPattern());
  bucket.Reset(false);
  EXPECT_EQ(bucket.Tolerance(), 32);
  EXPECT_TRUE(bucket.AntiAliased());
}

}  // namespace
