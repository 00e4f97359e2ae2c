/*
 * Checks that setting a cursor by id or record shows the expected shape, and how the busy state
 * and context help mode affect it. The cursor, the last id and the busy flag are global, so the
 * tests begin by setting a known cursor. Context help reaches the menus through replaceable
 * services, which the last test fills with counters.
 */
#include <gtest/gtest.h>

#include "tests/support/FailureTesting.h"
#include "toolbox/ContextHelp.h"
#include "toolbox/CursorState.h"

namespace {

TEST(Cursors, IdsShowTheirShapes) {
  SetCursorFromRecord(kWatchCursorRecord);
  EXPECT_EQ(CursorShapeName(GetCursor()), "wait");
  SetCursorFromId(kIBeamCursorId);
  EXPECT_EQ(CursorShapeName(GetCursor()), "ibeam");
  EXPECT_EQ(LastCursorId(), kIBeamCursorId);
  // A cursor resource that is not there.
  EXPECT_FAILURE(0x8001, SetCursorFromId(4242));
  SetCursorFromRecord(kArrowCursorRecord);
  EXPECT_EQ(CursorShapeName(GetCursor()), "arrow");
  EXPECT_EQ(*WrapIdInStaticHandle(77), 77);
}

TEST(Cursors, BusyKeepsTheCursorUntilItEnds) {
  SetCursorFromRecord(kWatchCursorRecord);
  SetCursorBusy(true);
  // While busy the request is remembered but not shown: the last id changes at once, the shape
  // when the busy state ends.
  SetCursorFromId(kIBeamCursorId);
  EXPECT_EQ(CursorShapeName(GetCursor()), "wait");
  EXPECT_EQ(LastCursorId(), kIBeamCursorId);
  SetCursorBusy(false);
  EXPECT_EQ(CursorShapeName(GetCursor()), "ibeam");
  SetBusyCursorHandle(nullptr);
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(LastCursorId(), 0);
}

TEST(Cursors, ContextHelpModeEnablesMenusAndRestoresTheCursor) {
  int enabled = 0, dropped = 0, setups = 0;
  auto& services = TheContextHelpServices();
  services.enableAllMenuItems = [&] { ++enabled; };
  services.dropFilterMenuState = [&] { ++dropped; };
  services.requestMenuSetup = [&] { ++setups; };
  SetCursorFromRecord(kArrowCursorRecord);
  SetContextHelpMode(true);
  SetContextHelpMode(true);  // no change
  EXPECT_TRUE(IsContextHelpMode());
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(dropped, 1);
  SetContextHelpMode(false);
  EXPECT_FALSE(IsContextHelpMode());
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(CursorShapeName(GetCursor()), "arrow");
  // The services hold references to this test's local counters, so they must be cleared before it
  // returns.
  services = {};
}

}  // namespace
