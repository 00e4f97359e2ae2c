#pragma once
// Which screen device lies under a view, and its depth and grey flag.
//
// The drawing layer answers with its device list (installed in
// ScreenDevices() at start-up); until it does, the answers come from a fixed
// description of the virtual screen: one main colour device of 1024 x 768 at
// 32 bits per pixel. The framework installs how a view's frame and window are
// found.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

class TView;

// The drawing layer's device record (its ScreenDevice); none for the fixed
// description.
using ScreenDeviceRef = const void*;

struct ScreenDeviceDescription {
  ScreenDeviceRef device = nullptr;
  ShortRect rect;
  int16_t pixelDepth = 1;
  bool colorCapable = false;  // device attribute 0
  bool mainDevice = false;    // device attributes 13 and 15
};

struct ScreenDeviceServices {
  // The device list, main screen device first.
  std::function<std::vector<ScreenDeviceDescription>()> devices;
  // The bounding box of a rectangle intersected with the desktop region.
  std::function<ShortRect(const ShortRect& rect)> clipToDesktop;
  // The view's frame, and the window the view lies in.
  std::function<LongRect(const TView* view)> viewFrame;
  std::function<const TView*(const TView* view)> viewWindow;
};
ScreenDeviceServices& ScreenDevices();

// The main device whose area of intersection with the rectangle is largest
// (the main screen device when none meets it), with its bounds: for the main
// screen device its rectangle clipped to the desktop, else its rectangle.
// None only when there is no device at all.
std::optional<ScreenDeviceDescription> FindLargestScreenDevice(const ShortRect& rect,
                                                               ShortRect& bounds);

struct ScreenDepthInfo {
  ScreenDeviceRef device = nullptr;
  int16_t depth = 1;
  bool grey = true;
};

// Depth 1 without a device. Grey for depth 1, and for depths up to 8 on a
// device that cannot show colour.
ScreenDepthInfo GetColorTableDepthInfo(const ScreenDeviceDescription* device);
// Remembers the view; with a view the device under its frame, without one the
// main screen device. The answer is also kept (PortScreenDepthInfo).
ScreenDepthInfo GetViewPortColorTable(const TView* view);
// Forgets the remembered view.
void ForgetPortView();
// The same for the window the view lies in.
ScreenDepthInfo GetViewColorTable(const TView* view);
int16_t GetViewScreenDepth(const TView* view);
ScreenDeviceRef GetViewColorTableHandle(const TView* view);

// The last answer and the view it was asked for (none once forgotten).
const ScreenDepthInfo& PortScreenDepthInfo();
std::optional<const TView*> RememberedPortView();
