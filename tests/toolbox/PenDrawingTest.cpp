// Pens: modes, lines drawn as blocks or through GDI pens, ovals and polygons.
#include <gtest/gtest.h>

#include "DrawingPortFixture.h"
#include "platform/user/RectPainting.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"

namespace {

class Pens : public DrawingPortTest {
 protected:
  void SetUp() override {
    DrawingPortTest::SetUp();
    port_ = NewTestOffscreenPort({0, 0, 40, 40});
    SetCurrentPort(port_);
  }
  void TearDown() override {
    SetCurrentPort(nullptr);
    DisposePort(port_);
    DrawingPortTest::TearDown();
  }
  // The black pixels of the port as their bounding rectangle and count.
  std::pair<RECT, int> Black() {
    RECT box{40, 40, -1, -1};
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (PortPixel(port_, x, y) == 0) {
          ++n;
          box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
        }
    return {box, n};
  }
  DrawingPort* port_ = nullptr;
};

// A line from (10, 10) back to (5, 10) with a 2 x 3 pen covers left 5, top
// 10, width 7, height 3 in every pen mode: copied black in all but mode 10,
// which xors the background colour (white here, as the device loop sets it)
// into what is there. Read back over a striped background, every pixel of
// the port.
TEST_F(Pens, HorizontalLineBackwardsFillsThePenWideRectangleInEveryMode) {
  SetPortForeRGB({0, 0, 0});
  SetPortBackRGB({0xFFFF, 0xFFFF, 0xFFFF});
  const RECT line{5, 10, 12, 13};
  const RECT stripe{7, 0, 9, 40};
  auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  for (int16_t mode : {1, 8, 9, 10, 11}) {
    SCOPED_TRACE(mode);
    HDC dc = port_->pixels->dc;
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &stripe, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ResetPortPen();
    SetPortPenSize(2, 3);
    SetPortPenMode(mode);
    MovePenTo(10, 10);
    DrawLineTo(5, 10);
    EXPECT_EQ(port_->penLocation.h, 5);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool wasBlack = inside(stripe, x, y);
        const bool black = !inside(line, x, y) ? wasBlack : mode == 10 ? !wasBlack : true;
        wrong += PortPixel(port_, x, y) != (black ? 0u : 0xFFFFFFu);
      }
    EXPECT_EQ(wrong, 0);
  }
  // Drawn twice in mode 10 the line is gone.
  const RECT all{0, 0, 40, 40};
  FillRect(port_->pixels->dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(port_->pixels->dc, &stripe, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetPortPenMode(10);
  for (int i = 0; i < 2; ++i) {
    MovePenTo(10, 10);
    DrawLineTo(5, 10);
  }
  int black = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) black += PortPixel(port_, x, y) == 0;
  EXPECT_EQ(black, 2 * 40);
}

// The GDI line leaves out its last point; the extra step to the right puts
// the end point in.
TEST_F(Pens, DiagonalLineDrawsItsEndPoint) {
  MovePenTo(2, 2);
  DrawLineTo(8, 8);
  EXPECT_EQ(PortPixel(port_, 8, 8), 0u);
  EXPECT_EQ(PortPixel(port_, 9, 8), 0xFFFFFFu);
  EXPECT_EQ(PortPixel(port_, 2, 2), 0u);
}

TEST_F(Pens, ModesAndPatterns) {
  SetPortPenMode(10);
  EXPECT_EQ(port_->penPattern, kSolidBackPattern);  // the solid pattern becomes all ones
  ResetPortPen();
  SetPortPenPattern(kGreyPattern);
  SetPortPenMode(10);
  EXPECT_EQ(port_->penPattern, kGreyPattern);
  EXPECT_EQ(GetROP2(port_->pixels->dc), R2_XORPEN);
  for (int16_t bad : {0, 2, 12}) EXPECT_FAILURE(0x8001, SetPortPenMode(bad));
  EXPECT_EQ(port_->penMode, 10);
  // The same pattern twice builds one brush only.
  HBRUSH brush = port_->penBrush;
  SetPortPenPattern(kGreyPattern);
  EXPECT_EQ(port_->penBrush, brush);
  PenState state;
  SetPortPenSize(4, 5);
  MovePenTo(7, 9);
  SavePortPenState(state);
  ResetPortPen();
  EXPECT_EQ(port_->penWidth, 1);
  EXPECT_EQ(port_->penMode, 8);
  RestorePortPenState(state);
  EXPECT_EQ(port_->penWidth, 4);
  EXPECT_EQ(port_->penHeight, 5);
  EXPECT_EQ(port_->penMode, 10);
  EXPECT_EQ(port_->penLocation.h, 7);
  EXPECT_EQ(port_->penPattern, kGreyPattern);
}

TEST_F(Pens, FramedOvalStaysInItsRectangleAndIsSymmetric) {
  FrameOvalInRect({5, 5, 35, 25});
  const auto [box, n] = Black();
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.top, 5);
  EXPECT_LE(box.right, 25);
  EXPECT_LE(box.bottom, 35);
  EXPECT_GT(n, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 5; x < 15; ++x) EXPECT_EQ(PortPixel(port_, x, y), PortPixel(port_, 28 - x, y)) << x << "," << y;
}

TEST_F(Pens, PolygonsRecordMoreThanAHundredPoints) {
  StartPolygonRecording();
  // A 150-point polygon, a square traced point by point.
  MovePenTo(0, 0);
  for (int i = 1; i < 38; ++i) DrawLineTo(int16_t(i), 0);
  for (int i = 0; i < 38; ++i) DrawLineTo(37, int16_t(i));
  for (int i = 37; i >= 0; --i) DrawLineTo(int16_t(i), 37);
  for (int i = 37; i > 0; --i) DrawLineTo(0, int16_t(i));
  EXPECT_EQ(Black().second, 0);  // nothing drawn while recording
  PortRegion* region = NewPortRegionOrFail();
  ClosePolygonRegion(region);
  EXPECT_FALSE(IsPolygonRecording());
  EXPECT_EQ(region->box.left, 0);
  EXPECT_EQ(region->box.right, 37);
  EXPECT_EQ(region->box.bottom, 37);
  DisposePortRegion(region);
}

TEST_F(Pens, PenFilledShapes) {
  PaintShortRectWithPen({2, 2, 6, 8});
  EXPECT_EQ(Black().second, 24);
  InvertShortRect({2, 2, 6, 8});
  EXPECT_EQ(Black().second, 0);
  PaintOvalWithPen({10, 10, 20, 20});  // grown by one to the right and bottom
  EXPECT_EQ(PortPixel(port_, 15, 20), 0u);
  EXPECT_EQ(PortPixel(port_, 15, 21), 0xFFFFFFu);
}

}  // namespace
