/*
 * Checks that the device loop runs its body once with its own pen mode and black foreground, and
 * that restoring the drawing state brings back the port's earlier values, including a clip
 * narrowed in between.
 */
#include <gtest/gtest.h>

#include "DrawingPortFixture.h"
#include "toolbox/DitherDeviceLoop.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"

namespace {

TEST_F(DrawingPortTest, DeviceLoopRunsOnceInsideTheScreenAndRestores) {
  DrawingPort* port = NewTestOffscreenPort({0, 0, 20, 20});
  SetCurrentPort(port);
  SetPortForeRGB({0x1000, 0x2000, 0x3000});
  TDeviceLoop loop;
  loop.Construct({2, 2, 10, 10});
  int runs = 0;
  while (loop.Next()) {
    ++runs;
    EXPECT_EQ(port->penMode, 10);
    EXPECT_EQ(port->foreColor, (Rgb48Color{0, 0, 0}));
  }
  EXPECT_EQ(runs, 1);
  loop.State().Restore();
  EXPECT_EQ(port->penMode, 8);
  EXPECT_EQ(port->foreColor, (Rgb48Color{0x1000, 0x2000, 0x3000}));
  TDrawingState state;
  state.Construct();
  state.ClipTo({0, 0, 5, 5}, true);
  EXPECT_EQ(port->clipRegion->box.right, 5);
  state.Restore();
  EXPECT_GT(port->clipRegion->box.right, 5);
  // The port must stop being the current one before it is disposed of.
  SetCurrentPort(nullptr);
  DisposePort(port);
}

}  // namespace
