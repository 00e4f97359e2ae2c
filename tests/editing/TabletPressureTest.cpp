// Pen pressure through the tablet interface: nothing without a tablet, the
// device's pressure axis scaled to 0..255, and the eraser end of a Wacom pen.
#include <gtest/gtest.h>

#include "platform/gdi/VirtualScreen.h"
#include "platform/wintab/Wintab.h"
#include "editing/TabletPressure.h"

namespace {

class TabletPressureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPressureSuite();
    ResetTabletState();
  }
  void TearDown() override {
    ResetTabletState();
    SetWintabStandIn(nullptr);
  }
  static void Use(const WintabDeviceStandIn& device) {
    SetWintabStandIn(&device);
    ResetTabletState();
  }
  static WintabPacket Packet(UINT cursor, uint32_t buttons, UINT pressure) {
    return {.cursor = cursor, .buttons = buttons, .x = 10, .y = 20, .normalPressure = pressure};
  }
};

TEST_F(TabletPressureTest, WithoutATabletPressureIsFullAndUnavailable) {
  EXPECT_FALSE(IsPressureTabletAvailable());
  EXPECT_EQ(prss::CurrentPressure::Call(), -1);
  EXPECT_EQ(prss::MapPressure::Call(prss::CurrentPressure::Call()), 255);
  EXPECT_EQ(prss::PointerType::Call(), kNormalPointer);
  // A tablet plugged in later is not tried again in the same run.
  WintabDeviceStandIn device;
  SetWintabStandIn(&device);
  EXPECT_FALSE(IsPressureTabletAvailable());
}

TEST_F(TabletPressureTest, TheOpenedContextReportsInScreenCoordinates) {
  Use({});
  ASSERT_TRUE(IsPressureTabletAvailable());
  const LOGCONTEXTA& context = WintabOpenedContext();
  EXPECT_EQ(context.lcPktData, 0x5E0u);
  EXPECT_EQ(context.lcMoveMask, 0x5E0u);
  EXPECT_EQ(context.lcBtnUpMask, context.lcBtnDnMask);
  EXPECT_EQ(context.lcOutExtX, VirtualScreen::Width());
  EXPECT_EQ(context.lcOutExtY, -VirtualScreen::Height());
  EXPECT_EQ(WintabQueueSize(), 32);
}

TEST_F(TabletPressureTest, PressureAxesScaleTo255) {
  struct Case {
    int32_t minimum, maximum;
    UINT raw;
    int16_t expected;
  };
  // An axis of exactly 255 units is taken as it is; others are rescaled, rounded.
  for (const Case& c : {Case{10, 265, 100, 90}, Case{0, 1023, 512, 128}, Case{0, 1023, 1023, 255}}) {
    WintabDeviceStandIn device;
    device.pressure = {c.minimum, c.maximum, 0, 0};
    device.pressureButton = 9;  // no such button in the map: never pressed
    Use(device);
    ASSERT_TRUE(IsPressureTabletAvailable());
    QueueWintabPacket(Packet(1, 0, c.raw));
    EXPECT_EQ(prss::CurrentPressure::Call(), c.expected) << c.minimum << ".." << c.maximum;
  }
  // An axis of one unit gives no pressure at all.
  WintabDeviceStandIn flat;
  flat.pressure = {0, 1, 0, 0};
  Use(flat);
  EXPECT_FALSE(IsPressureTabletAvailable());
}

TEST_F(TabletPressureTest, ThePressureButtonScalesFromItsPressMark) {
  WintabDeviceStandIn device;
  device.pressure = {0, 1023, 0, 0};
  device.pressureButton = 0;
  device.buttonMap = {2, 1, 0};  // logical button 0 is bit 2
  device.pressMark = 100;
  Use(device);
  ASSERT_TRUE(IsPressureTabletAvailable());
  QueueWintabPacket(Packet(1, 1u << 2, 101));
  EXPECT_EQ(prss::CurrentPressure::Call(), 0);  // 255 / 923 rounds to 0
  QueueWintabPacket(Packet(1, 1u << 2, 1023));
  EXPECT_EQ(prss::CurrentPressure::Call(), 255);
  // An empty queue keeps the last pressure.
  EXPECT_EQ(prss::CurrentPressure::Call(), 255);
}

TEST_F(TabletPressureTest, OnlyAWacomPensEraserIsTheEraser) {
  WintabDeviceStandIn wacom;
  wacom.name = "Wacom ArtPad";
  Use(wacom);
  ASSERT_TRUE(IsPressureTabletAvailable());
  QueueWintabPacket(Packet(2, 0, 300));
  EXPECT_EQ(prss::PointerType::Call(), kEraserPointer);
  QueueWintabPacket(Packet(1, 0, 300));
  EXPECT_EQ(prss::PointerType::Call(), kNormalPointer);

  WintabDeviceStandIn other;
  Use(other);
  ASSERT_TRUE(IsPressureTabletAvailable());
  QueueWintabPacket(Packet(2, 0, 300));
  EXPECT_EQ(prss::PointerType::Call(), kNormalPointer);
}

TEST(PressureMapping, ValuesOutside0To255AreFull) {
  for (int16_t v : {-1, 256, 1000}) EXPECT_EQ(MapPressure(v), 255) << v;
  EXPECT_EQ(MapPressure(0), 0);
  EXPECT_EQ(MapPressure(200), 200);
}

}  // namespace
