// The "Slider" control: placing thumbs by value, the range, paired thumbs,
// dragging with its stream of notifications, and what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/WindowPaint.h"
#include "appframe/DragImage.h"
#include "appframe/SliderControl.h"
#include "tests/appframe/StatusBarFixture.h"

namespace {

constexpr int kFilledThumb = 139;  // 9 x 8
constexpr int kHollowThumb = 140;

struct Notice {
  int value;  // or a tracking code
  int thumb;
  bool operator==(const Notice& other) const { return value == other.value && thumb == other.thumb; }
};

std::ostream& operator<<(std::ostream& out, const Notice& n) {
  return out << "(" << std::hex << n.value << std::dec << ", " << n.thumb << ")";
}

class SliderTest : public StatusBarFixture {
 protected:
  void SetUp() override {
    StatusBarFixture::SetUp();
    Notices().clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = &ParentProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "SliderParent";
    RegisterClass(&wc);
    parent_ = CreateWindowEx(0, "SliderParent", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 60, 260, 140,
                             nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    SetSliderTrackingStep(nullptr);
    EndDragImage();
    StatusBarFixture::TearDown();
  }

  HWND MakeSlider(DWORD style, int x, int y, int width, int height) {
    return CreateWindowEx(0, kSliderClassName, "", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent_,
                          reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
  }

  static std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
  }
  static LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSliderNotify) {
      EXPECT_EQ(wParam, WPARAM(42));
      Notices().push_back({int16_t(HIWORD(lParam)), LOWORD(lParam)});
      return 0;
    }
    if (message == WM_CTLCOLORSTATIC) {
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefWindowProc(window, message, wParam, lParam);
  }

  static RECT PlaceInParent(HWND slider) {
    RECT r;
    GetWindowRect(slider, &r);
    MapWindowPoints(nullptr, GetParent(slider), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // Presses at a client x of the slider, then runs the steps one per poll of
  // the tracking loop; the button is released after the last one.
  void Drag(HWND slider, int x, const std::vector<std::function<void()>>& steps) {
    POINT at{x, 0};
    RECT client;
    GetClientRect(slider, &client);
    at.y = client.bottom / 2;
    ClientToScreen(slider, &at);
    InjectMouseMove(at.x, at.y);
    InjectMouseButton(VK_LBUTTON, true);
    size_t next = 0;
    SetSliderTrackingStep([&] {
      if (next < steps.size()) steps[next]();
      if (++next >= steps.size()) InjectMouseButton(VK_LBUTTON, false);
    });
    Pump();
    SetSliderTrackingStep(nullptr);
  }
  // A step that moves the mouse to a client x of the slider.
  static std::function<void()> MoveTo(HWND slider, int x) {
    return [slider, x] {
      POINT p{x, 0};
      ClientToScreen(slider, &p);
      InjectMouseMove(p.x, p.y);
    };
  }
  static std::function<void()> Wait(DWORD ms) {
    return [ms] { AdvanceVirtualClock(ms); };
  }

  HWND parent_ = nullptr;
};

TEST_F(SliderTest, CreationGrowsTheWindowByTheThumbAndTakesTheRangeFromItsSize) {
  HWND slider = MakeSlider(kFilledThumb, 20, 30, 101, 20);
  RECT r = PlaceInParent(slider);
  EXPECT_EQ(r.left, 16);  // half the thumb's width (9 / 2) each side
  EXPECT_EQ(r.right - r.left, 109);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(SendMessage(slider, kSliderGetRange, 0, 0), MAKELPARAM(0, 100));
  EXPECT_EQ(SliderThumbCount(slider), 1);
  EXPECT_EQ(SliderThumbPosition(slider, 0), 4);
  RECT thumb = GetSliderThumbRect(slider, 0);
  EXPECT_EQ(thumb.left, 0);
  EXPECT_EQ(thumb.top, 20 / 2 - 8 / 2);

  HWND vertical = MakeSlider(kSliderVertical | kFilledThumb, 200, 10, 20, 61);
  r = PlaceInParent(vertical);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.bottom - r.top, 69);
  EXPECT_EQ(SendMessage(vertical, kSliderGetRange, 0, 0), MAKELPARAM(0, 60));
  SendMessage(vertical, kSliderSetValue, 30, MAKELPARAM(0, 1));
  EXPECT_EQ(GetSliderThumbRect(vertical, 0).top, 4 + 30 - 4);

  // One pixel long: a range of 0 .. 0 and the thumb stays at the start.
  HWND tiny = MakeSlider(kFilledThumb, 20, 80, 1, 20);
  EXPECT_EQ(SendMessage(tiny, kSliderGetRange, 0, 0), 0);
  SendMessage(tiny, kSliderSetValue, 5, 0);
  EXPECT_EQ(SendMessage(tiny, kSliderGetValue, 0, 0), 0);
  EXPECT_EQ(SliderThumbPosition(tiny, 0), 4);
}

TEST_F(SliderTest, ValuesAreClampedPlacedAndNotifiedUnlessQuiet) {
  HWND slider = MakeSlider(kFilledThumb, 20, 30, 101, 20);
  const struct {
    int value, stored, position;
  } cases[] = {{50, 50, 54}, {150, 100, 104}, {-3, 0, 4}, {33, 33, 37}};
  for (const auto& c : cases) {
    Notices().clear();
    SendMessage(slider, kSliderSetValue, WPARAM(uint16_t(c.value)), 0);
    EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), c.stored) << c.value;
    EXPECT_EQ(SliderThumbPosition(slider, 0), c.position) << c.value;
    EXPECT_EQ(Notices(), (std::vector<Notice>{{c.stored, 0}})) << c.value;
  }
  Notices().clear();
  SendMessage(slider, kSliderSetValue, 80, MAKELPARAM(1, 1));  // quiet
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), 80);
  // A new range places the thumb again by its value.
  SendMessage(slider, kSliderSetRange, 0, MAKELPARAM(0, 200));
  EXPECT_EQ(SliderThumbPosition(slider, 0), 4 + (80 * 100 + 100) / 200);
  SendMessage(slider, kSliderSetRange, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), 10);
  EXPECT_EQ(SliderThumbPosition(slider, 0), 4);
  // Thumbs out of range do nothing.
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 3, 0), 0);
  EXPECT_EQ(SendMessage(slider, kSliderGetSplit, 1, 0), 0);  // fewer than two thumbs
  SendMessage(slider, kSliderSetValue, 5, MAKELPARAM(4, 0));
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), 10);
}

TEST_F(SliderTest, DraggingOneThumbStreamsValuesTrackingCodesAndTheEnd) {
  HWND slider = MakeSlider(kFilledThumb, 20, 30, 101, 20);
  bool imageDuringDrag = false;
  std::vector<std::function<void()>> steps = {[] {}, MoveTo(slider, 60), [&] { imageDuringDrag = DragImageShown(); }};
  for (int i = 0; i < 36; ++i) steps.push_back(Wait(10));  // held still 0.36 s
  steps.push_back(MoveTo(slider, 500));                     // beyond the end
  Drag(slider, 30, steps);
  EXPECT_TRUE(imageDuringDrag);
  EXPECT_FALSE(DragImageShown());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Notices(), (std::vector<Notice>{{26, 0},
                                            {56, 0},
                                            {kSliderHeldStill, 0},
                                            {kSliderStillHeld, 0},
                                            {100, 0},
                                            {kSliderHeldStill, 0},
                                            {100, 0},
                                            {kSliderTrackingEnded, 0}}));
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), 100);
  // While the slider holds the capture, a set value for its only thumb is ignored.
  SetCapture(slider);
  SendMessage(slider, kSliderSetValue, 5, 0);
  EXPECT_EQ(SendMessage(slider, kSliderGetValue, 0, 0), 100);
  ReleaseCapture();
}

TEST_F(SliderTest, PairedThumbsMoveTogetherUnlessAltSplitsThemAndJoinWhenTheyMeet) {
  HWND slider = MakeSlider(kFilledThumb, 20, 30, 101, 20);
  EXPECT_EQ(SendMessage(slider, kSliderAddThumb, kHollowThumb, MAKELPARAM(1, 0)), 2);
  ASSERT_EQ(SliderThumbCount(slider), 2);
  SendMessage(slider, kSliderSetValue, 50, MAKELPARAM(1, 1));
  EXPECT_EQ(SendMessage(slider, kSliderGetSplit, 1, 0), 1);  // values differ
  SendMessage(slider, kSliderSetValue, 50, MAKELPARAM(2, 1));
  EXPECT_EQ(SendMessage(slider, kSliderGetSplit, 2, 0), 0);
  ASSERT_EQ(SliderThumbPosition(slider, 1), 54);

  // A click beyond the pair takes the upper thumb (the first; the added one is the lower).
  Notices().clear();
  Drag(slider, 56, {[] {}, MoveTo(slider, 70)});
  EXPECT_EQ(SliderThumbPosition(slider, 0), 70);
  EXPECT_EQ(SliderThumbPosition(slider, 1), 70);
  ASSERT_GE(Notices().size(), 4u);
  EXPECT_EQ(Notices()[2], (Notice{66, 2}));  // the partner first
  EXPECT_EQ(Notices()[3], (Notice{66, 1}));

  // With Alt the upper thumb leaves its partner behind...
  InjectKey(VK_MENU, true);
  Drag(slider, 71, {[] {}, MoveTo(slider, 90)});
  InjectKey(VK_MENU, false);
  Pump();
  EXPECT_EQ(SliderThumbPosition(slider, 0), 90);
  EXPECT_EQ(SliderThumbPosition(slider, 1), 70);
  EXPECT_EQ(SendMessage(slider, kSliderGetSplit, 1, 0), 1);

  // ...until it comes back past the lower one: the pair joins again.
  Notices().clear();
  Drag(slider, 90, {[] {}, MoveTo(slider, 80), MoveTo(slider, 40)});
  EXPECT_EQ(SliderThumbPosition(slider, 0), 40);
  EXPECT_EQ(SliderThumbPosition(slider, 1), 40);
  EXPECT_EQ(SendMessage(slider, kSliderGetSplit, 1, 0), 0);
  EXPECT_EQ(Notices()[0], (Notice{86, 1}));  // still split: the partner stays
  EXPECT_EQ(Notices()[1], (Notice{76, 1}));
  EXPECT_EQ(Notices()[2], (Notice{36, 2}));
  EXPECT_EQ(Notices()[3], (Notice{36, 1}));
}

TEST_F(SliderTest, WithoutItsDataBlockEveryMessageDoesNothing) {
  HWND slider = MakeSlider(kFilledThumb, 20, 30, 101, 20);
  void* block = reinterpret_cast<void*>(GetWindowLongPtr(slider, 0));
  ASSERT_NE(block, nullptr);
  HGLOBAL handle = GlobalHandle(block);
  GlobalUnlock(handle);
  GlobalFree(handle);
  SetWindowLongPtr(slider, 0, 0);
  for (UINT message : {kSliderSetValue, kSliderGetValue, kSliderSetRange, kSliderSetThumbBitmap, kSliderAddThumb,
                       kSliderGetSplit})
    EXPECT_EQ(SendMessage(slider, message, 1, 1), 0);
  SendMessage(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Notices().empty());
  InvalidateRect(slider, nullptr, TRUE);
  PaintAllWindows();
  DestroyWindow(slider);
}

// A horizontal slider with a track line along its top, end and middle ticks
// on the parent and a pair split apart; a vertical one-thumb slider with its
// line along the left edge; a disabled one with its line through the middle.
TEST_F(SliderTest, GoldenSlidersWithThumbsAndTrack) {
  HWND pair = MakeSlider(kSliderTrackLine | kSliderEndTicks | kSliderMiddleTick | kFilledThumb,
                         30, 40, 151, 20);
  SendMessage(pair, kSliderAddThumb, kHollowThumb, MAKELPARAM(1, 0));
  SendMessage(pair, kSliderSetValue, 120, MAKELPARAM(1, 1));
  SendMessage(pair, kSliderSetValue, 40, MAKELPARAM(2, 1));
  HWND single = MakeSlider(kSliderVertical | kSliderTrackLine | kFilledThumb, 210, 20, 12, 101);
  SendMessage(single, kSliderSetValue, 25, 0);
  HWND disabled = MakeSlider(kSliderTrackLine | kSliderLineInMiddle | kFilledThumb, 30, 90, 151, 20);
  EnableWindow(disabled, FALSE);  // shows no thumb
  // The parent paints first, then the sliders with their ticks on it.
  RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  PaintAllWindows();
  RECT r;
  GetWindowRect(parent_, &r);
  Bitmap picture(r.right - r.left, r.bottom - r.top, 32);
  const Bitmap& screen = VirtualScreen::Surface();
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(screen.Row(r.top + y) + r.left, picture.Width(), picture.Row(y));
  ExpectBitmapMatchesGolden(picture, "tests/appframe/golden/sliders.png", "sliders.png");
  // The thumbs drawn stand at the values set.
  EXPECT_EQ(SendMessage(pair, kSliderGetValue, 0, 0), 120);
  EXPECT_EQ(SendMessage(pair, kSliderGetValue, 1, 0), 40);
  EXPECT_EQ(SendMessage(single, kSliderGetValue, 0, 0), 25);
}

}  // namespace

namespace {

// The drag image puts back what was under it, whether it moves a little
// (one transfer through the work bitmap) or far.
TEST_F(SliderTest, TheDragImageLeavesTheScreenAsItFoundIt) {
  PaintAllWindows();
  HDC screen = GetDC(nullptr);
  for (int y = 0; y < 200; y += 4) {
    RECT stripe{0, y, 300, y + 2};
    HBRUSH brush = CreateSolidBrush(RGB(y, 255 - y, 90));
    FillRect(screen, &stripe, brush);
    DeleteObject(brush);
  }
  ReleaseDC(nullptr, screen);
  const Bitmap& surface = VirtualScreen::Surface();
  auto snapshot = [&] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 200; ++y) pixels.insert(pixels.end(), surface.Row(y), surface.Row(y) + 300);
    return pixels;
  };
  const std::vector<uint32_t> before = snapshot();
  BeginDragImage(kFilledThumb, 50, 50);
  EXPECT_TRUE(DragImageShown());
  EXPECT_NE(snapshot(), before);
  EXPECT_EQ(surface.Pixel(50, 53), 0u);  // the thumb's black base row
  MoveDragImage(53, 52);
  EXPECT_EQ(surface.Pixel(46, 46), before[46 * 300 + 46]);  // uncovered again
  EXPECT_EQ(surface.Pixel(53, 55), 0u);
  MoveDragImage(150, 150);
  MoveDragImage(152, 151);
  EndDragImage();
  EXPECT_FALSE(DragImageShown());
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
