/*
 * Reads pen pressure through a Wintab context and serves it to the pressure suite.
 * PressureAvailable opens the context the first time it is asked, and CurrentPressure reads
 * packets only once that answer was yes. A packet passes through ReadLatestPacket into
 * ScaleTabletPressure, which reloads the device data when the cursor changes. One locked state
 * object is shared by these routines.
 */
#include "editing/TabletPressure.h"

#include <cstring>
#include <mutex>

#include "platform/gdi/VirtualScreen.h"
#include "platform/wintab/Wintab.h"

namespace {

enum : uint8_t { kTabletAbsent = 0, kTabletPresent = 1, kTabletNotTried = 2 };

constexpr int kPacketQueueSize = 32;

// The lock is recursive because the routines nest while holding it: OpenTablet, for one, calls
// CloseTablet and ReadTabletDevice. A currentCursor of -1 means no packet has been scaled yet, and
// a pressureButton of 255 means no button is known to carry the pressure.
struct TabletState {
  HCTX context = nullptr;
  uint8_t tabletState = kTabletNotTried;
  int64_t currentCursor = -1;
  bool deviceRead = false;
  uint8_t pressureButton = 255;
  int32_t pressureMin = 0;
  int32_t pressureRange = 0;
  int32_t pressMark = 0;
  int32_t pressRange = 0;
  bool isWacom = false;
  int16_t lastPressure = 255;
  FourCharCode pointerType = kNormalPointer;
  // Without a tablet the driver table was never built.
  int16_t driverLevel = -1;
  WintabPacket packets[kPacketQueueSize];
  // The sampling thread and the user interface both read packets.
  std::recursive_mutex lock;
};

TabletState& Tablet() {
  static TabletState state;
  return state;
}

// a x b / c rounded half away from zero; -1 for a zero divisor.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  // The product is formed in 64 bits so that it cannot overflow. Adding half the divisor rounds:
  // 512 x 255 / 1023 becomes (130560 + 511) / 1023 = 128.
  int64_t product = int64_t(a) * b, divisor = c;
  const bool negative = (product < 0) != (divisor < 0);
  if (product < 0) product = -product;
  if (divisor < 0) divisor = -divisor;
  const int64_t quotient = (product + divisor / 2) / divisor;
  return int32_t(negative ? -quotient : quotient);
}

}  // namespace

void OpenTablet() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  if (WTInfoA(0, 0, nullptr) == 0) {
    CloseTablet();
    return;
  }
  LOGCONTEXTA context;
  WTInfoA(WTI_DEFSYSCTX, 0, &context);
  context.lcPktData = context.lcMoveMask = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
  context.lcPktMode = 0;
  context.lcBtnUpMask = context.lcBtnDnMask;
  context.lcOutOrgX = context.lcOutOrgY = 0;
  context.lcOutExtX = VirtualScreen::Width();
  // The negative height turns the vertical axis round, since tablet coordinates grow upward and
  // screen coordinates downward.
  context.lcOutExtY = -VirtualScreen::Height();
  t.context = WTOpenA(nullptr, &context, 1);
  if (t.context == nullptr) return;
  // The queue is asked to be as long as the packets array, so one read can take all of it.
  WTQueueSizeSet(t.context, kPacketQueueSize);
  ReadTabletDevice();
}

void CloseTablet() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  if (t.context != nullptr) WTClose(t.context);
  t.context = nullptr;
}

void ReadTabletDevice() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  // Before the first packet the cursor is unknown, so cursor 0 stands in for it.
  const UINT cursor = UINT(t.currentCursor < 0 ? 0 : t.currentCursor);
  t.pressureButton = 255;
  uint8_t button = 0;
  WTInfoA(WTI_CURSORS + cursor, CSR_NPBUTTON, &button);
  uint8_t map[32] = {};
  const UINT mapSize = WTInfoA(WTI_CURSORS + cursor, CSR_BUTTONMAP, map);
  // The map turns the physical button into the logical number whose bit is tested in a packet. A
  // button beyond the bytes returned leaves 255.
  if (button < mapSize) t.pressureButton = map[button];

  LOGCONTEXTA context;
  WTGetA(t.context, &context);
  AXIS axis;
  WTInfoA(WTI_DEVICES + context.lcDevice, DVC_NPRESSURE, &axis);
  t.pressureMin = axis.axMin;
  t.pressureRange = axis.axMax - axis.axMin;

  UINT marks[2] = {0, 0};
  WTInfoA(WTI_CURSORS + cursor, CSR_NPBTNMARKS, marks);
  // The second mark is the pressure at which the button counts as pressed. It becomes the zero
  // point while that button is down.
  t.pressMark = int32_t(marks[1]);
  t.pressRange = axis.axMax - int32_t(marks[1]);

  char name[256] = {};
  WTInfoA(WTI_DEVICES, DVC_NAME, name);
  t.isWacom = std::strncmp(name, "Wacom", 5) == 0;
}

int16_t ScaleTabletPressure(uint32_t cursor, uint32_t buttons, int32_t, int32_t, int32_t pressure) {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  if (!t.deviceRead || int64_t(cursor) != t.currentCursor) {
    // The cursor must be stored first, because ReadTabletDevice looks up the data of
    // currentCursor.
    t.currentCursor = cursor;
    ReadTabletDevice();
    t.deviceRead = true;
  }
  // The test against 32 keeps the shift within the word and rules out 255. With a press mark of
  // 100 and a maximum of 1023, a pressure of 100 gives 0 and 1023 gives 255.
  if (t.pressureButton < 32 && (buttons >> t.pressureButton) & 1)
    return int16_t(MulDiv(pressure - t.pressMark, 255, t.pressRange));
  if (t.pressureRange == 255) return int16_t(pressure - t.pressureMin);
  return int16_t(MulDiv(pressure - t.pressureMin, 255, t.pressureRange));
}

void ReadLatestPacket() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  const int n = WTPacketsGet(t.context, kPacketQueueSize, t.packets);
  // An empty queue keeps the previous pressure and pointer type.
  if (n <= 0) return;
  const WintabPacket& p = t.packets[n - 1];
  t.lastPressure = ScaleTabletPressure(p.cursor, p.buttons, p.x, p.y, int32_t(p.normalPressure));
  if (t.isWacom) t.pointerType = p.cursor == 2 ? kEraserPointer : kNormalPointer;
}

uint8_t PressureAvailable() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  // CloseTablet leaves tabletState alone, so after a failed try only ResetTabletState allows
  // another.
  if (t.context == nullptr && t.tabletState == kTabletNotTried) OpenTablet();
  if (t.context == nullptr || uint32_t(t.pressureRange) <= 1) {
    t.tabletState = kTabletAbsent;
    return 0;
  }
  t.tabletState = kTabletPresent;
  return 1;
}

int16_t CurrentPressure() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  if (t.tabletState == kTabletPresent) {
    ReadLatestPacket();
    return t.lastPressure;
  }
  // The -1 returned here becomes 255, full pressure, in MapPressure.
  return t.driverLevel;
}

// Values outside the range on either side become full pressure, not the nearest limit: -1 and 256
// both give 255, while 100 stays 100.
int16_t MapPressure(int16_t value) { return value < 0 || value > 255 ? 255 : value; }

FourCharCode PointerType() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  if (t.context != nullptr) ReadLatestPacket();
  return t.pointerType;
}

void InstallPressureSuite() {
  prss::PressureAvailable::Install(&PressureAvailable);
  prss::CurrentPressure::Install(&CurrentPressure);
  prss::MapPressure::Install(&MapPressure);
  prss::PointerType::Install(&PointerType);
}

bool IsPressureTabletAvailable() { return prss::PressureAvailable::Call() != 0; }

void ResetTabletState() {
  TabletState& t = Tablet();
  std::lock_guard guard(t.lock);
  CloseTablet();
  t.tabletState = kTabletNotTried;
  t.currentCursor = -1;
  t.deviceRead = false;
  t.pressureButton = 255;
  t.pressureMin = t.pressureRange = t.pressMark = t.pressRange = 0;
  t.isWacom = false;
  t.lastPressure = 255;
  t.pointerType = kNormalPointer;
}
