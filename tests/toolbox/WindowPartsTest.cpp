// The window part under a screen point, moving a port's frame, the port list
// order and palettes cut out of a region, over real windows of the stand-in.
#include <gtest/gtest.h>

#include "DrawingPortFixture.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "toolbox/PortRegion.h"
#include "toolbox/WindowParts.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowParts : public DrawingPortTest {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    VirtualScreen::Configure(640, 480);
    DrawingPortTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "PartsTest";
    ASSERT_NE(RegisterClass(&wc), 0);
    // A frame window with a content window and a bar down its right side.
    frame_ = CreateWindowEx(0, "PartsTest", "Doc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    RECT client{};
    GetClientRect(frame_, &client);
    bar_ = CreateWindowEx(0, "PartsTest", nullptr, WS_CHILD | WS_VISIBLE, client.right - 16, 0, 16, client.bottom,
                          frame_, nullptr, nullptr, nullptr);
    content_ = CreateWindowEx(0, "PartsTest", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, client.right - 16,
                              client.bottom, frame_, nullptr, nullptr, nullptr);
    contentPort_ = NewPortForWindow(nullptr, {0, 0, 100, 100}, "", 0, 0);
    contentPort_->pixels->window = content_;
    WindowPartServices& services = GetWindowPartServices();
    services.isViewWindow = [this](HWND w) { return w == content_; };
    services.isFrameWindow = [this](HWND w) { return w == frame_; };
    services.updatePortWindowRegion = [this](DrawingPort* port) { updated_ = port; };
  }
  void TearDown() override {
    GetWindowPartServices() = WindowPartServices{};
    DisposePort(contentPort_);
    DrawingPortTest::TearDown();
    ResetWindowSystem();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, 32);
  }
  POINT ScreenPointOf(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
  int16_t PartAt(POINT p, DrawingPort** out) { return FindWindowPartAt(PackScreenPoint(int16_t(p.x), int16_t(p.y)), out); }

  HWND frame_ = nullptr, bar_ = nullptr, content_ = nullptr;
  DrawingPort* contentPort_ = nullptr;
  DrawingPort* updated_ = nullptr;
};

TEST_F(WindowParts, PartsUnderScreenPoints) {
  DrawingPort* out = nullptr;
  EXPECT_EQ(PartAt(ScreenPointOf(content_, 10, 10), &out), kPartContent);
  EXPECT_EQ(out, contentPort_);
  // The bar's parent is the frame: a control part, reported with the frame's first child.
  out = nullptr;
  EXPECT_EQ(PartAt(ScreenPointOf(bar_, 4, 4), &out), kPartControl);
  EXPECT_EQ(out, GetWindow(frame_, GW_CHILD) == content_ ? contentPort_ : nullptr);
  // The caption of the frame is another frame part.
  RECT frameRect{};
  GetWindowRect(frame_, &frameRect);
  out = nullptr;
  EXPECT_EQ(PartAt({frameRect.left + 60, frameRect.top + 8}, &out), kPartFrame);
  EXPECT_EQ(out, contentPort_);
  // Outside every window of the program: the desktop port.
  out = nullptr;
  EXPECT_EQ(PartAt({5, 460}, &out), kPartDesktop);
  EXPECT_EQ(out, GetDesktopPort());
  // The packed point keeps v in the low word.
  EXPECT_EQ(PackScreenPoint(3, 7), ShortPoint({7, 3}).Packed());
}

TEST_F(WindowParts, MovingThePortWindowPlacesItsClientOrigin) {
  MovePortWindowTo(contentPort_, 150, 90);
  const POINT origin = ScreenPointOf(content_, 0, 0);
  EXPECT_EQ(origin.x, 150);
  EXPECT_EQ(origin.y, 90);
  EXPECT_EQ(updated_, contentPort_);
  // A port without a window moves nothing.
  updated_ = nullptr;
  DrawingPort* loose = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, kUnlistedPortKind);
  MovePortWindowTo(loose, 10, 10);
  EXPECT_EQ(updated_, nullptr);
  DisposePort(loose);
}

TEST_F(WindowParts, BringingAWindowPortToFrontReordersTheList) {
  DrawingPort* later = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, 0);
  ASSERT_EQ(FirstPortInList(), later);
  BringWindowPortToFront(contentPort_);
  EXPECT_EQ(FirstPortInList(), contentPort_);
  int listed = 0;
  for (DrawingPort* p = FirstPortInList(); p != nullptr; p = p->next) listed += p == later || p == contentPort_;
  EXPECT_EQ(listed, 2);
  BringWindowPortToFront(contentPort_);  // already first
  EXPECT_EQ(FirstPortInList(), contentPort_);
  DrawingPort* unlisted = NewPortForWindow(nullptr, {0, 0, 10, 10}, "", 0, kUnlistedPortKind);
  BringWindowPortToFront(unlisted);  // not in the list: nothing
  EXPECT_EQ(FirstPortInList(), contentPort_);
  DisposePort(unlisted);
  DisposePort(later);
}

TEST_F(WindowParts, PalettesAreCutOutOfTheRegionInLocalCoordinates) {
  // A palette over the content window's top-left area, 40 x 30 at client (20, 10).
  const POINT at = ScreenPointOf(content_, 20, 10);
  HWND paletteWindow = CreateWindowEx(0, "PartsTest", nullptr, WS_POPUP | WS_VISIBLE, at.x, at.y, 40, 30, nullptr,
                                      nullptr, nullptr, nullptr);
  DrawingPort* palette = NewPortForWindow(nullptr, {0, 0, 30, 40}, "", 0, kUnlistedPortKind);
  palette->pixels->window = paletteWindow;
  contentPort_->portRect = {100, 200, 200, 300};  // local origin (200, 100)
  PortRegion* region = NewPortRegionOrFail();
  auto reset = [&] { SetPortRegionToRect(region, contentPort_->portRect); };
  auto inside = [&](int h, int v) { return IsPointInPortRegion(ShortPoint{int16_t(v), int16_t(h)}.Packed(), region); };

  reset();
  ExcludePaletteWindowFromRegion(contentPort_, palette, region);  // no owning window object
  EXPECT_TRUE(inside(225, 115));

  int owner = 0;
  contentPort_->ownerWindow = &owner;
  ExcludePaletteWindowFromRegion(contentPort_, palette, region);
  EXPECT_FALSE(inside(220, 110));
  EXPECT_FALSE(inside(259, 139));
  EXPECT_TRUE(inside(260, 139));
  EXPECT_TRUE(inside(219, 110));
  EXPECT_TRUE(inside(220, 140));

  // A hidden palette is left alone; the floating list goes through the tools palette first.
  reset();
  ShowWindow(paletteWindow, SW_HIDE);
  ExcludePaletteWindowFromRegion(contentPort_, palette, region);
  EXPECT_TRUE(inside(225, 115));
  ShowWindow(paletteWindow, SW_SHOWNA);
  std::vector<DrawingPort*> asked;
  GetWindowPartServices().toolsPaletteWindow = [&] {
    asked.push_back(palette);
    return palette;
  };
  GetWindowPartServices().floatingPalettes = [&] {
    asked.push_back(nullptr);
    return std::vector<DrawingPort*>{};
  };
  ExcludeFloatingPalettesFromRegion(contentPort_, region);
  EXPECT_FALSE(inside(225, 115));
  EXPECT_EQ(asked, (std::vector<DrawingPort*>{palette, nullptr}));

  contentPort_->ownerWindow = nullptr;
  DisposePortRegion(region);
  DisposePort(palette);
  DestroyWindow(paletteWindow);
}

}  // namespace
