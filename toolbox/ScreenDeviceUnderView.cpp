/*
 * Picks the screen device that matters for a view and derives its depth and grey flag. A query
 * goes from the view to its window, then to the window's frame, then to the device that shares the
 * most area with that frame; without a view or a frame service the main device is taken. The last
 * view and the last answer stay in two file-level variables, which PortScreenDepthInfo and
 * RememberedPortView read without a new search.
 */
#include "toolbox/ScreenDeviceUnderView.h"

namespace {

constexpr ShortRect kVirtualScreen{0, 0, 768, 1024};

ScreenDepthInfo gPortInfo;
std::optional<const TView*> gPortView;

std::vector<ScreenDeviceDescription> DeviceList() {
  auto& devices = ScreenDevices().devices;
  if (devices) return devices();
  ScreenDeviceDescription screen;
  screen.rect = kVirtualScreen;
  screen.pixelDepth = 32;
  screen.colorCapable = true;
  screen.mainDevice = true;
  return {screen};
}

ShortRect ClipToDesktop(const ShortRect& rect) {
  auto& clip = ScreenDevices().clipToDesktop;
  if (clip) return clip(rect);
  ShortRect clipped;
  IntersectShortRects(rect, kVirtualScreen, clipped);
  return clipped;
}

std::optional<ScreenDeviceDescription> MainDevice(const std::vector<ScreenDeviceDescription>& list) {
  for (const auto& device : list)
    if (device.mainDevice) return device;
  return std::nullopt;
}

}  // namespace

ScreenDeviceServices& ScreenDevices() {
  static ScreenDeviceServices services;
  return services;
}

std::optional<ScreenDeviceDescription> FindLargestScreenDevice(const ShortRect& rect,
                                                               ShortRect& bounds) {
  std::vector<ScreenDeviceDescription> list = DeviceList();
  std::optional<ScreenDeviceDescription> main = MainDevice(list);
  std::optional<ScreenDeviceDescription> best;
  int32_t bestArea = 0;
  for (const auto& device : list) {
    if (!device.mainDevice) continue;
    ShortRect meet;
    if (!IntersectShortRects(device.rect, rect, meet)) continue;
    int32_t area = int32_t(meet.bottom - meet.top) * int32_t(meet.right - meet.left);
    // Strictly greater, so of two devices with equal overlap the earlier one in the list stays.
    if (area > bestArea) {
      bestArea = area;
      best = device;
    }
  }
  if (!best) best = main;
  // The caller's bounds are not written in this case.
  if (!best) return std::nullopt;
  // The descriptions are copies, so device and rectangle are compared instead of addresses.
  bool isMainScreen = main && best->device == main->device && best->rect == main->rect;
  bounds = isMainScreen ? ClipToDesktop(best->rect) : best->rect;
  return best;
}

ScreenDepthInfo GetColorTableDepthInfo(const ScreenDeviceDescription* device) {
  ScreenDepthInfo info;
  if (device) {
    info.device = device->device;
    info.depth = device->pixelDepth;
  }
  // At depth 8 a colour device is not grey and a colourless one is; depth 16 is never grey.
  info.grey = info.depth == 1 || (info.depth <= 8 && !(device && device->colorCapable));
  return info;
}

ScreenDepthInfo GetViewPortColorTable(const TView* view) {
  // A null view is remembered too, which differs from the empty state that ForgetPortView leaves.
  gPortView = view;
  std::optional<ScreenDeviceDescription> device;
  auto& viewFrame = ScreenDevices().viewFrame;
  if (view && viewFrame) {
    ShortRect bounds;
    device = FindLargestScreenDevice(viewFrame(view).ToShortRect(), bounds);
  } else {
    device = MainDevice(DeviceList());
  }
  gPortInfo = GetColorTableDepthInfo(device ? &*device : nullptr);
  return gPortInfo;
}

void ForgetPortView() { gPortView.reset(); }

ScreenDepthInfo GetViewColorTable(const TView* view) {
  auto& viewWindow = ScreenDevices().viewWindow;
  // With a window service installed, the window and not the view passed in becomes the remembered
  // one.
  return GetViewPortColorTable(view && viewWindow ? viewWindow(view) : view);
}

int16_t GetViewScreenDepth(const TView* view) { return GetViewColorTable(view).depth; }

ScreenDeviceRef GetViewColorTableHandle(const TView* view) {
  return GetViewColorTable(view).device;
}

const ScreenDepthInfo& PortScreenDepthInfo() { return gPortInfo; }

std::optional<const TView*> RememberedPortView() { return gPortView; }
