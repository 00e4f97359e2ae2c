/*
 * Checks how a rectangle or a view is matched to a screen device and how that device's depth and
 * grey flag are reported. Replaceable callbacks supply the devices, the desktop clipping, the view
 * frames and the windows; without them a fixed description answers. Asking about a view also
 * remembers it, and later port queries rely on that.
 */
#include <gtest/gtest.h>

#include "toolbox/ScreenDeviceUnderView.h"

namespace {

// Views are only compared by address here.
const TView* ViewAt(const int& marker) { return reinterpret_cast<const TView*>(&marker); }

class ScreenDeviceTest : public testing::Test {
 protected:
  // The callbacks and the remembered view outlive a test, so both are reset to keep the next one
  // independent.
  void TearDown() override {
    ScreenDevices() = {};
    ForgetPortView();
  }
  static inline int left_ = 0, right_ = 0;
};

TEST_F(ScreenDeviceTest, FixedDescriptionIsOneColourScreen) {
  ShortRect bounds;
  auto device = FindLargestScreenDevice({-100, -100, 5000, 5000}, bounds);
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(bounds, (ShortRect{0, 0, 768, 1024}));
  ScreenDepthInfo info = GetViewPortColorTable(nullptr);
  EXPECT_EQ(info.depth, 32);
  EXPECT_FALSE(info.grey);
  ASSERT_TRUE(RememberedPortView().has_value());
  EXPECT_EQ(*RememberedPortView(), nullptr);
  ForgetPortView();
  EXPECT_FALSE(RememberedPortView().has_value());
}

TEST_F(ScreenDeviceTest, LargestAreaWinsAndTheMainScreenIsClippedToTheDesktop) {
  static int primary, secondary, mirror;
  ScreenDevices().devices = [] {
    return std::vector<ScreenDeviceDescription>{
        {&primary, {0, 0, 480, 640}, 8, false, true},
        {&secondary, {0, 640, 480, 1280}, 16, true, true},
        {&mirror, {0, 0, 2000, 2000}, 32, true, false},  // not a main device: never chosen
    };
  };
  ScreenDevices().clipToDesktop = [](const ShortRect& r) {
    return ShortRect{r.top, r.left, int16_t(r.bottom - 30), r.right};  // a task bar
  };
  ShortRect bounds;
  auto device = FindLargestScreenDevice({100, 600, 200, 700}, bounds);  // 40 vs 60 columns
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(device->device, &secondary);
  EXPECT_EQ(bounds, (ShortRect{0, 640, 480, 1280}));
  // Now 90 columns lie on the main screen against 60 on the other. Its bottom becomes 480 - 30 =
  // 450.
  device = FindLargestScreenDevice({100, 550, 200, 700}, bounds);
  EXPECT_EQ(device->device, &primary);
  EXPECT_EQ(bounds, (ShortRect{0, 0, 450, 640}));
  device = FindLargestScreenDevice({3000, 3000, 3100, 3100}, bounds);  // meets none
  EXPECT_EQ(device->device, &primary);

  // A view's frame beyond 16 bits is clamped before the devices are asked.
  ScreenDevices().viewFrame = [](const TView* view) {
    return view == ViewAt(left_) ? LongRect{10, -70000, 20, 600} : LongRect{10, 700, 20, 90000};
  };
  // The left view covers only the main screen; the right one starts at column 700, beyond it.
  ScreenDepthInfo info = GetViewPortColorTable(ViewAt(left_));
  EXPECT_EQ(info.device, &primary);
  EXPECT_EQ(info.depth, 8);
  EXPECT_TRUE(info.grey);  // 8 bits on a device without colour
  EXPECT_EQ(GetViewScreenDepth(ViewAt(right_)), 16);
  // The depth query above remembered the right view, so the port now reports the 16-bit colour
  // device.
  EXPECT_FALSE(PortScreenDepthInfo().grey);
  EXPECT_EQ(*RememberedPortView(), ViewAt(right_));

  // The window is asked for first.
  ScreenDevices().viewWindow = [](const TView*) { return ViewAt(left_); };
  // The right view's window is given as the left view, whose frame leads to the main screen.
  EXPECT_EQ(GetViewColorTableHandle(ViewAt(right_)), &primary);
}

TEST(ScreenDepthInfoTest, DepthAndGreyFlag) {
  EXPECT_EQ(GetColorTableDepthInfo(nullptr).depth, 1);
  EXPECT_TRUE(GetColorTableDepthInfo(nullptr).grey);
  ScreenDeviceDescription device;
  struct Case {
    int16_t depth;
    bool colour, grey;
  } cases[] = {{1, true, true}, {4, true, false}, {8, false, true}, {16, false, false}};
  // One bit is grey even on a colour device; without colour, 8 bits are grey but 16 are not.
  for (const Case& c : cases) {
    device.pixelDepth = c.depth;
    device.colorCapable = c.colour;
    EXPECT_EQ(GetColorTableDepthInfo(&device).grey, c.grey) << c.depth;
  }
}

}  // namespace
