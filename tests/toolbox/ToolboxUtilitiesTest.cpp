// The small toolbox services: clipping to the current port's regions, file
// specs from folder-relative names, the left button's state, and the calls
// that have no work here.
#include <gtest/gtest.h>

#include "platform/user/Input.h"
#include "tests/support/FailureTesting.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileErrors.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Folder.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ToolboxStubs.h"

namespace {

class PortClippingTest : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    port_ = NewTestOffscreenPort({0, 0, 100, 100});
    SetCurrentPort(port_);
    SetPortRegionToRect(port_->clipRegion, {10, 10, 60, 60});
    SetPortRegionToRect(port_->visibleRegion, {0, 30, 100, 100});
  }
  void TearDown() override {
    SetCurrentPort(nullptr);
    DisposePort(port_);
    DrawingPortTest::TearDown();
  }
  DrawingPort* port_ = nullptr;
};

TEST_F(PortClippingTest, RectanglesKeepWhatBothRegionsShow) {
  struct Case {
    ShortRect in, out;
  } cases[] = {
      {{0, 0, 100, 100}, {10, 30, 60, 60}},   // cut by the clip, then by the visible region
      {{20, 40, 30, 50}, {20, 40, 30, 50}},   // inside both
      {{70, 70, 90, 90}, {0, 0, 0, 0}},       // outside the clip: no area left
      {{20, 0, 30, 20}, {0, 0, 0, 0}},        // inside the clip, left of what is visible
  };
  for (const Case& c : cases) {
    ShortRect rect = c.in;
    ClipRectToPortRegions(rect);
    EXPECT_EQ(rect, c.out) << c.in.top << "," << c.in.left << "," << c.in.bottom << "," << c.in.right;
  }
}

TEST_F(PortClippingTest, RegionsAreCutToTheVisibleRegionOrToBoth) {
  PortRegion* region = NewPortRegion();
  SetPortRegionToRect(region, {0, 0, 100, 100});
  ClipRegionToPortVisible(region);
  EXPECT_EQ(region->box, (ShortRect{0, 30, 100, 100}));
  SetPortRegionToRect(region, {0, 0, 100, 100});
  ClipRegionToPortRegions(region);
  EXPECT_EQ(region->box, (ShortRect{10, 30, 60, 60}));
  DisposePortRegion(region);
}

TEST(MakeFileSpecTest, FillsTheSpecAndTurnsColonsIntoSeparators) {
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {
      {":Plug-ins:Filters:blur.8bf", "Plug-ins\\Filters\\blur.8bf"},  // relative to the folder
      {"C:\\Images\\photo.kqd", "C:\\Images\\photo.kqd"},             // a drive's colon stays
      {"photo one.kqd", "photo one.kqd"},
  };
  for (const Case& c : cases) {
    FileSpec spec;
    EXPECT_EQ(MakeFileSpec(3, 42, c.name, spec), 0);
    EXPECT_EQ(spec.folderRef, 3);
    EXPECT_EQ(spec.folderId, 42);
    EXPECT_EQ(spec.name, c.stored) << c.name;
  }
  FileSpec alt;
  MakeFileSpecAlt(kSettingsFolder, 0, ":a:b", alt);
  EXPECT_EQ(alt.name, "a\\b");
  // A name longer than a file record holds is refused, not cut to the name
  // of another file.
  EXPECT_EQ(MakeFileSpec(3, 42, "C:\\" + std::string(252, 'n') + ".kqd", alt), kBadNameErr);
  EXPECT_EQ(alt.name, "a\\b");
}

TEST(LeftButtonTest, FollowsTheButtonAsItIsNow) {
  ResetInputState();
  EXPECT_FALSE(IsLeftButtonDown());
  InjectMouseButton(VK_LBUTTON, true);
  EXPECT_TRUE(IsLeftButtonDown());
  InjectMouseButton(VK_LBUTTON, false);
  EXPECT_FALSE(IsLeftButtonDown());
  ResetInputState();
}

TEST(ToolboxStubsTest, UnsupportedCallsRaiseTheUnimplementedFailureAndFlagsSwap) {
  for (auto call : {+[] { UnsupportedCallTwoArgs(1, 2); }, +[] { UnsupportedRecordCallB(nullptr); },
                    +[] { UnsupportedCallRaw(); }}) {
    const CaughtFailure caught = CatchAnyFailure(call);
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.error, kUnimplemented);
    EXPECT_EQ(caught.message, 0u);
  }
  ExchangeAllocFlag(0);
  EXPECT_EQ(ExchangeAllocFlag(1), 0);
  EXPECT_EQ(ExchangeAllocFlag(0), 1);
  EXPECT_EQ(ExchangeMemoryOptionFlag(1), 0);  // a flag of its own
  ExchangeMemoryOptionFlag(0);
}

}  // namespace
