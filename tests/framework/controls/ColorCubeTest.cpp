// Colour views: pixels are computed only when something asks for it, and the
// band ramp's bitmap form draws in black and white.
#include "tests/framework/controls/ControlTreeFixture.h"

#include "framework/controls/BandRamp.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/OffscreenPort.h"

namespace {

// Paints one flat colour and counts how often it is asked to, which makes the caching in Draw
// visible.
struct TCountingCube : TColorCube {
  void ComputePixels(uint8_t* buffer, const ShortRect& rect) override {
    ++computed;
    const int32_t count = (rect.right - rect.left) * (rect.bottom - rect.top);
    for (int32_t i = 0; i < count; ++i) {
      // Each pixel takes four bytes and rows follow one another without padding. Byte 0 is left
      // alone; bytes 1 to 3 are red, green and blue.
      buffer[i * 4 + 1] = 200;  // red
      buffer[i * 4 + 2] = 10;
      buffer[i * 4 + 3] = 20;
    }
  }
  int computed = 0;
};

class ColorCubeTest : public ControlTreeFixture {
 protected:
  void SetUp() override {
    ControlTreeFixture::SetUp();
    ASSERT_EQ(NewOffscreenPort(port_, 32, {0, 0, 40, 64}, nullptr), 0);
    previous_ = GetCurrentPort();
    // Views draw into the current port, so this makes their pixels readable through PixelAt.
    SetCurrentPort(port_);
  }
  void TearDown() override {
    // The earlier port is made current again before this one is disposed of, so the current port
    // never refers to freed storage.
    SetCurrentPort(previous_);
    DisposeOffscreenPort(port_);
    ControlTreeFixture::TearDown();
  }
  template <class T>
  T* Add(T* view, int32_t height, int32_t width) {
    view->InitView(nullptr, root_, {0, 0}, {height, width}, kSizeFixed, kSizeFixed);
    view->FinishBuild(nullptr);
    return view;
  }
  COLORREF PixelAt(int x, int y) { return GetPixel(port_->pixels->dc, x, y); }

  DrawingPort* port_ = nullptr;
  DrawingPort* previous_ = nullptr;
};

TEST_F(ColorCubeTest, PixelsAreComputedAgainOnlyWhenDirtyOrResized) {
  auto* cube = Add(new TCountingCube, 20, 30);
  cube->Draw(cube->GetExtent());
  EXPECT_EQ(cube->computed, 1);
  EXPECT_EQ(PixelAt(5, 5), RGB(200, 10, 20));
  // Nothing has changed since the last draw, so the stored pixels are reused and the count stays
  // at 1.
  cube->Draw(cube->GetExtent());
  EXPECT_EQ(cube->computed, 1);
  cube->Invalidate(false);
  cube->Draw(cube->GetExtent());
  EXPECT_EQ(cube->computed, 2);
  cube->SetFrame({0, 0, 30, 30}, false);
  cube->Draw(cube->GetExtent());
  EXPECT_EQ(cube->computed, 3);
  // Row 25 lies outside the original height of 20, so the colour there proves that the buffer was
  // recomputed at the new size.
  EXPECT_EQ(PixelAt(25, 25), RGB(200, 10, 20));
}

TEST_F(ColorCubeTest, ABitmapBandRampDrawsBlackAndWhite) {
  auto* ramp = Add(new TBandRamp, 10, 64);
  ramp->Draw(ramp->GetExtent());
  EXPECT_EQ(PixelAt(20, 5), RGB(81, 81, 81));  // the ramp's own grey at column 20
  ramp->SetBitmapDrawing(true, false);
  ramp->Draw(ramp->GetExtent());
  // Grey 81 at column 20 turns black, while the lighter column 50 turns white.
  EXPECT_EQ(PixelAt(20, 5), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(50, 5), RGB(255, 255, 255));
}

}  // namespace
