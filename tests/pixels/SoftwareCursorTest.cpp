// The software tool cursor on the virtual screen: XORed over the focused
// view at the mouse, erased by drawing it again.
#include <gtest/gtest.h>

#include <vector>

#include "framework/views/View.h"
#include "pixels/DisplaySuite.h"
#include "pixels/PixelServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/VirtualScreen.h"
#include "platform/kernel/Heap.h"
#include "platform/user/Cursor.h"
#include "platform/user/Input.h"
#include "platform/user/WindowTypes.h"
#include "tests/pixels/PixelTestSupport.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/CursorState.h"

namespace {

// A view drawing straight onto the screen.
class ScreenView : public TView {
 public:
  explicit ScreenView(DrawingPort* port) : port_(port) {}
  DrawingPort* GetDrawingPort() override { return port_; }

 private:
  DrawingPort* port_;
};

class SoftwareCursor : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    EnsurePixelRoutinesStarted();
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
    // A picture on the screen for the cursor to invert.
    Bitmap& screen = VirtualScreen::Surface();
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) screen.Row(y)[x] = uint32_t(x * 0x010203 + y * 0x030100) & 0xFFFFFF;
    port_ = NewPortForWindow(nullptr, {0, 0, 768, 1024}, "", 0, kUnlistedPortKind);
    port_->pixels->dc = GetDC(nullptr);
    view_ = new ScreenView(port_);
    Focus(view_);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  void TearDown() override {
    DisposeSoftwareCursor();
    RestoreFocusState({false, nullptr});
    delete view_;
    ReleaseDC(nullptr, port_->pixels->dc);
    port_->pixels->dc = nullptr;
    DisposePort(port_);
    DrawingPortTest::TearDown();
  }
  // Focuses the view; its frame is empty, so its clip is lifted again.
  void Focus(TView* view) {
    RestoreFocusState({false, view});
    SelectClipRgn(port_->pixels->dc, nullptr);
  }
  static std::vector<uint32_t> Screen() {
    const Bitmap& screen = VirtualScreen::Surface();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) pixels.push_back(screen.Pixel(x, y));
    return pixels;
  }

  // A 10 x 3 image, its hot spot 2 pixels in and 1 down, over rows of 4
  // bytes whose bits run on past the width.
  std::vector<uint8_t> bits_ = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xF0, 0xFF, 0xFF, 0xF0, 0x0F, 0xFF, 0xFF};
  PortPixelRecord image_ = [this] {
    PortPixelRecord r;
    r.baseAddress = bits_.data();
    r.rowBytes = 4;
    r.bounds = {-1, -2, 2, 8};
    return r;
  }();
  DrawingPort* port_ = nullptr;
  ScreenView* view_ = nullptr;
};

TEST_F(SoftwareCursor, DrawnThenErasedLeavesTheScreenUnchanged) {
  const std::vector<uint32_t> before = Screen();
  SetCursorPos(50, 40);
  EXPECT_EQ(curs::SetSoftwareCursor::Call(&image_, nullptr), view_);
  EXPECT_EQ(GetCursor(), nullptr);  // the system cursor is hidden
  DrawSoftwareCursor();
  const std::vector<uint32_t> drawn = Screen();
  // Set bits take the context's background colour, XORed.
  const uint32_t set = GetBkColor(port_->pixels->dc);
  const uint32_t inverse = (set & 0xFF) << 16 | (set & 0xFF00) | (set >> 16 & 0xFF);
  // Exactly the image's bits are inverted: 10 pixels a row at most, rows of
  // two bytes (so row 1 takes 0x0F 0xF0, not bytes of row 0).
  const char* rows[3] = {"##########", "....######", "####......"};
  int changed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const size_t i = size_t(y * 160 + x);
      const int row = y - 39, column = x - 48;
      const bool inside = row >= 0 && row < 3 && column >= 0 && column < 10 && rows[row][column] == '#';
      if (inside) EXPECT_EQ(drawn[i], before[i] ^ inverse) << x << " " << y;
      else EXPECT_EQ(drawn[i], before[i]) << x << " " << y;
      changed += drawn[i] != before[i];
    }
  EXPECT_EQ(changed, 10 + 6 + 4);
  EraseSoftwareCursor();
  EXPECT_EQ(Screen(), before);
  // Tracking moves it; disposing erases it.
  DrawSoftwareCursor();
  SetCursorPos(70, 60);
  TrackSoftwareCursor();
  EXPECT_NE(Screen(), before);
  EXPECT_EQ(VirtualScreen::Surface().Pixel(68, 59), before[size_t(59 * 160 + 68)] ^ inverse);
  DisposeSoftwareCursor();
  EXPECT_EQ(Screen(), before);
}

TEST_F(SoftwareCursor, NotDrawnForAnotherViewOrInAModalLoop) {
  const std::vector<uint32_t> before = Screen();
  SetCursorPos(50, 40);
  curs::SetSoftwareCursor::Call(&image_, nullptr);
  {
    ScopedPixelServices services;
    services->inModalState = [] { return true; };
    DrawSoftwareCursor();
    EXPECT_EQ(Screen(), before);
  }
  ScreenView other(port_);
  Focus(&other);
  DrawSoftwareCursor();
  EXPECT_EQ(Screen(), before);
  Focus(view_);
  DrawSoftwareCursor();
  EXPECT_NE(Screen(), before);
  // Setting it again while installed redraws the same image where the mouse is.
  SetCursorPos(90, 30);
  curs::SetSoftwareCursor::Call(&image_, nullptr);
  EXPECT_NE(VirtualScreen::Surface().Pixel(88, 29), before[size_t(29 * 160 + 88)]);
  EXPECT_EQ(VirtualScreen::Surface().Pixel(48, 39), before[size_t(39 * 160 + 48)]);
}

// Without memory for the image the cursor keeps none and the system cursor
// stays shown.
TEST_F(SoftwareCursor, NoImageWhenItsMemoryCannotBeHad) {
  const std::vector<uint32_t> before = Screen();
  SetCursorPos(50, 40);
  const AllocationFailureFilter saved = SetAllocationFailureFilter([](SIZE_T bytes) { return bytes == 3 * 2; });
  EXPECT_EQ(curs::SetSoftwareCursor::Call(&image_, nullptr), view_);
  SetAllocationFailureFilter(saved);
  EXPECT_NE(GetCursor(), nullptr);
  SetBusyCursorHandle(nullptr);
  DrawSoftwareCursor();
  EXPECT_EQ(Screen(), before);
  // A later install works.
  curs::SetSoftwareCursor::Call(&image_, nullptr);
  DrawSoftwareCursor();
  EXPECT_NE(Screen(), before);
}

}  // namespace
