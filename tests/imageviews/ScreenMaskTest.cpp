// The 1-bit mask buffers of the views: their size over a rectangle, and the
// screen mask the virtual memory reserves from the largest screen device.
#include <gtest/gtest.h>

#include "imagedata/VMStartup.h"
#include "imagedata/document/DocumentViews.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/WindowManager.h"
#include "tests/appframe/KeptScreenSize.h"
#include "toolbox/DrawingPort.h"
#include "imageviews/SelectionOutline.h"

namespace {

TEST(ScreenMaskTest, MaskBuffersPadRowsTo32BitsAndKeepOneRowToSpare) {
  struct Case {
    ShortRect rect;
    int32_t bytes;
  };
  const Case cases[] = {
      {{0, 0, 10, 32}, 4 * 11},
      {{0, 0, 10, 33}, 8 * 11},
      {{10, 20, 20, 52}, 4 * 11},  // only the size counts
      {{0, 0, 0, 1}, 4},
      {{5, 5, 5, 5}, 0},
      {{0, 0, 768, 1024}, 128 * 769},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskBufferBytes(c.rect), c.bytes) << c.rect.bottom << " x " << c.rect.right;
}

TEST(ScreenMaskTest, TheVirtualMemoryIsToldTheMaskOfTheLargestScreen) {
  KeptScreenSize kept;
  ShutdownDrawingPortCore();
  ResetWindowSystem();
  VirtualScreen::Configure(1000, 700);
  InitScreenDevice();
  VMStartupServices& vm = GetVMStartupServices();
  const VMStartupServices saved = vm;
  const ImageViewServices savedViews = GetImageViewServices();
  InstallSelectionOutlineServices();
  ASSERT_TRUE(vm.screenMaskBytes);
  EXPECT_EQ(vm.screenMaskBytes(), ((1000 + 31) / 32) * 4 * 701);
  EXPECT_EQ(LargestScreenMaskBytes(), vm.screenMaskBytes());
  vm = saved;
  GetImageViewServices() = savedViews;
  ShutdownDrawingPortCore();
  ResetWindowSystem();
}

}  // namespace
