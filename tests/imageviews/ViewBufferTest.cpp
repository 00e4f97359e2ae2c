// Offscreen buffers and the views drawn through them: the origin that brings
// large coordinates into 16 bits, lock nesting, and views whose pictures are
// composed offscreen (the screen never shows them half drawn, and shows the
// same pixels as direct drawing), with the shared small 1-bit port and the
// rule of which ports are kept between drawings.
#include <gtest/gtest.h>

#include "tests/appframe/DocumentWindowFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/controls/AnglePicker.h"
#include "framework/controls/ControlServices.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/Adorner.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Png.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/FailureTesting.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/OffscreenBuffer.h"
#include "imageviews/ViewBuffer.h"

namespace {

// ---- Offscreen buffers ----

TEST(OffscreenBufferTest, LargeCoordinatesMoveTheOriginInStepsOf1024) {
  struct Case {
    LongRect bounds;
    LongPoint origin;
    ShortRect local;
  };
  for (const Case& c : {
           Case{{0, 0, 100, 200}, {0, 0}, {0, 0, 100, 200}},
           Case{{30500, 70, 31000, 400}, {29696, 0}, {804, 70, 1304, 400}},
           // Truncation toward zero; the far side is clamped to 16 bits.
           Case{{0, -2500, 1, 31000}, {0, -2048}, {0, -452, 1, 32767}},
       }) {
    const OffscreenPlacement p = PlaceOffscreenRect(c.bounds);
    EXPECT_EQ(p.origin, c.origin);
    EXPECT_EQ(p.local, c.local);
  }
  // A buffer far from the origin draws in its local rectangle.
  TOffscreenBuffer* buffer = NewOffscreenBuffer({30500, 70, 31000, 400}, 1, nullptr, true);
  EXPECT_EQ(buffer->Origin(), (LongPoint{29696, 0}));
  EXPECT_EQ(buffer->Port()->portRect, (ShortRect{804, 70, 1304, 400}));
  buffer->Free();
  // One wider than a bitmap can be is refused as out of memory.
  const CaughtFailure tooWide = CatchAnyFailure([] { NewOffscreenBuffer({0, -2500, 1, 31000}, 1, nullptr, true); });
  EXPECT_TRUE(tooWide.raised);
  EXPECT_EQ(tooWide.error, -108);
}

TEST(OffscreenBufferTest, DepthZeroWithoutADeviceIsOneBitAndLocksNest) {
  TOffscreenBuffer* buffer = NewOffscreenBuffer({0, 0, 10, 100}, 0, nullptr, false);
  EXPECT_EQ(buffer->Port()->pixels->pixelSize, 1);
  EXPECT_GE(buffer->RowBytes(), 13);
  EXPECT_EQ(buffer->RowBytes() % 2, 0);
  // Without a device the buffer has pixel storage of its own.
  void* pixels = buffer->LockPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_NE(buffer->Lock(), nullptr);
  EXPECT_EQ(buffer->LockCount(), 2);
  buffer->Unlock();
  EXPECT_EQ(buffer->LockCount(), 1);
  buffer->UnlockPixels();
  EXPECT_EQ(buffer->LockCount(), 0);
  buffer->Free();
}

// ---- Views drawn through buffers ----

// A view that paints its extent black in two halves and notes what the
// screen shows under its middle between them.
class TTwoStepView : public TBufferedSubView {
 public:
  void Draw(const LongRect&) override {
    const ShortRect r = GetExtentInWindow();
    SetPortForeRGB({0, 0, 0});
    PaintRectWithForeColor({r.top, r.left, int16_t((r.top + r.bottom) / 2), r.right});
    POINT middle{(r.left + r.right) / 2 - GetPortOrigin().h, (r.top + r.bottom) / 2 - 2 - GetPortOrigin().v};
    ClientToScreen(GetWindow()->PortWindow(), &middle);
    screenMidway = VirtualScreen::Surface().Row(middle.y)[middle.x];
    PaintRectWithForeColor({int16_t((r.top + r.bottom) / 2), r.left, r.bottom, r.right});
    ++draws;
  }
  uint32_t screenMidway = 0;
  int draws = 0;
};

// A dialog's face: the window's background colour over the whole window.
class TFace : public TView {
 public:
  void Draw(const LongRect&) override { FillShortRectWithBackColor(GetExtentInWindow()); }
};

class ViewBufferTest : public DocumentWindowFixture {
 protected:
  void SetUp() override {
    DocumentWindowFixture::SetUp();
    savedControls_ = GetControlServices();
    InstallViewBuffers();
    for (TInitTermPrefsUnit* u = TInitTermPrefsUnit::FirstInitUnit(); u != nullptr; u = u->NextInitUnit())
      if (u->OrderName() == "view-buffers") unit_ = u;
    ASSERT_NE(unit_, nullptr);
    InitPrefsUnit(unit_);
    ASSERT_NE(SharedBufferPort(), nullptr);
    ViewTemplateWriter t;
    // A window with the dialog look (button-face background).
    t.Add({.id = FourCC("wind"), .v = 150, .h = 200, .height = 320, .width = 400, .signature = FourCC("wind"),
           .className = "TWindow"})
        .WindowFields(1000, 1 << (15 - 5) | 1 << (15 - 2), kNoFourCC, "Buffers");
    ASSERT_NE(OpenTemplateWindow(t), nullptr);
    face_ = new TFace;
    face_->InitView(nullptr, window_, {0, 0}, {320, 400}, kSizeFixed, kSizeFixed);
  }
  void TearDown() override {
    if (window_ != nullptr) window_->Free();
    window_ = nullptr;
    if (unit_ != nullptr) TerminatePrefsUnit(unit_);
    GetControlServices() = savedControls_;
    DocumentWindowFixture::TearDown();
  }

  void Repaint() {
    InvalidateRect(window_->PortWindow(), nullptr, TRUE);
    PumpMessages();
    PaintAllWindows();
  }
  // The screen's pixels under a view.
  std::vector<uint32_t> Pixels(TView* view) {
    const ShortRect r = view->GetExtentInWindow();
    const ShortPoint portOrigin = view->GetPortOrigin();
    POINT origin{r.left - portOrigin.h, r.top - portOrigin.v};
    ClientToScreen(window_->PortWindow(), &origin);
    std::vector<uint32_t> out;
    for (int y = 0; y < r.bottom - r.top; ++y) {
      const uint32_t* row = VirtualScreen::Surface().Row(origin.y + y) + origin.x;
      out.insert(out.end(), row, row + (r.right - r.left));
    }
    return out;
  }
  static TViewBuffer* BufferOf(TView* view) {
    return dynamic_cast<TViewBuffer*>(view->FindAdorner(kViewBufferAdornerKey));
  }

  TInitTermPrefsUnit* unit_ = nullptr;
  ControlServices savedControls_;
  TView* face_ = nullptr;
};

TEST_F(ViewBufferTest, TheScreenNeverShowsAHalfDrawnView) {
  auto* view = new TTwoStepView;
  view->InitView(nullptr, face_, {20, 20}, {60, 80}, kSizeFixed, kSizeFixed);
  view->AttachBuffer();
  Repaint();
  ASSERT_GT(view->draws, 0);
  const uint32_t face = PixelFromColorRef(GetSysColor(COLOR_BTNFACE));
  // While it drew, the screen still showed the window's background; after,
  // the whole view is black.
  EXPECT_EQ(view->screenMidway, face);
  for (uint32_t p : Pixels(view)) ASSERT_EQ(p & 0xFFFFFF, 0u);
}

TEST_F(ViewBufferTest, ABufferedAnglePickerShowsTheSamePixelsAsDirectDrawing) {
  for (int16_t depthCode : {1, 0}) {
    SCOPED_TRACE(depthCode);
    auto* picker = new TAnglePicker;
    picker->InitControl(face_, {30, 40}, {41, 41}, kSizeFixed, kSizeFixed);
    picker->SetAngle(30, false);
    // Drawn directly first.
    Repaint();
    const std::vector<uint32_t> direct = Pixels(picker);
    if (depthCode == 1) {
      picker->FinishBuild(nullptr);
    } else {
      AttachOffscreenBuffer(picker, 0);
    }
    ASSERT_NE(BufferOf(picker), nullptr);
    EXPECT_EQ(picker->FindAdorner(kDrawAdornerKey), nullptr);
    Repaint();
    const std::vector<uint32_t> buffered = Pixels(picker);
    EXPECT_EQ(buffered, direct);
    // The needle shows.
    EXPECT_NE(std::count(buffered.begin(), buffered.end(), buffered.front()), ptrdiff_t(buffered.size()));
    face_->RemoveSubview(picker);
    picker->Free();
  }
}

// A buffered view that notes the port it was drawn into.
template <class Base>
class TPortSpy : public Base {
 public:
  void Draw(const LongRect&) override {
    port = GetCurrentPort();
    depth = port->pixels->pixelSize;
  }
  DrawingPort* port = nullptr;
  int16_t depth = 0;
};

// 1-bit drawings of up to 288 x 288 use the shared port; a buffer is kept
// between drawings only up to the keep limit (32768 bytes on this deep screen).
TEST_F(ViewBufferTest, SmallOneBitDrawingsShareAPortAndOnlySmallBuffersAreKept) {
  struct Case {
    bool deep;  // the screen's depth, else 1 bit
    int16_t side;
    bool shared;
    bool kept;
  };
  for (const Case& c : {Case{false, 100, true, false}, Case{false, 300, false, true}, Case{true, 16, false, true},
                        Case{true, 200, false, false}}) {
    SCOPED_TRACE(std::to_string(c.side) + (c.deep ? " deep" : " 1-bit"));
    TBufferedView* view = nullptr;
    DrawingPort** drawnInto = nullptr;
    int16_t* depth = nullptr;
    if (c.deep) {
      auto* spy = new TPortSpy<TBufferedSubView>;
      drawnInto = &spy->port, depth = &spy->depth;
      view = spy;
    } else {
      auto* spy = new TPortSpy<TBufferedView>;
      drawnInto = &spy->port, depth = &spy->depth;
      view = spy;
    }
    view->InitView(nullptr, face_, {0, 0}, {c.side, c.side}, kSizeFixed, kSizeFixed);
    view->AttachBuffer();
    EXPECT_EQ(view->KeepLimit(), 32768);
    TViewBuffer* buffer = BufferOf(view);
    ASSERT_NE(buffer, nullptr);
    Repaint();
    ASSERT_NE(*drawnInto, nullptr);
    EXPECT_NE(*drawnInto, window_->GetDrawingPort());
    EXPECT_EQ(*drawnInto == SharedBufferPort(), c.shared);
    EXPECT_EQ(*depth, c.deep ? 32 : 1);
    EXPECT_EQ(view->DrawingDepth(), c.deep ? 32 : 1);
    EXPECT_EQ(buffer->Port() != nullptr, c.kept);
    if (c.kept) {
      EXPECT_EQ(buffer->Port(), *drawnInto);
    }
    face_->RemoveSubview(view);
    view->Free();
  }
}

TEST_F(ViewBufferTest, ReleasingAViewsBuffersFreesTheKeptPortsOfItsSubviews) {
  auto* outer = new TBufferedSubView;
  outer->InitView(nullptr, face_, {0, 0}, {40, 40}, kSizeFixed, kSizeFixed);
  outer->AttachBuffer();
  auto* inner = new TBufferedSubView;
  inner->InitView(nullptr, outer, {4, 4}, {16, 16}, kSizeFixed, kSizeFixed);
  inner->AttachBuffer();
  Repaint();
  ASSERT_NE(BufferOf(outer)->Port(), nullptr);
  ASSERT_NE(BufferOf(inner)->Port(), nullptr);
  ReleaseViewBuffers(window_);
  EXPECT_EQ(BufferOf(outer)->Port(), nullptr);
  EXPECT_EQ(BufferOf(inner)->Port(), nullptr);
  // The next drawing makes a new one.
  Repaint();
  EXPECT_NE(BufferOf(inner)->Port(), nullptr);
}

// A view that fails while it draws.
class TFailingView : public TBufferedSubView {
 public:
  void Draw(const LongRect&) override { RaiseFailure(-108, 0); }
};

TEST_F(ViewBufferTest, AFailureWhileDrawingOffscreenLeavesTheWindowsPortCurrent) {
  auto* view = new TFailingView;
  view->InitView(nullptr, face_, {10, 10}, {20, 20}, kSizeFixed, kSizeFixed);
  view->AttachBuffer();
  ASSERT_TRUE(view->FocusDrawing());
  const CaughtFailure failure = CatchAnyFailure([&] { view->DrawContents(view->GetExtent()); });
  EXPECT_TRUE(failure.raised);
  EXPECT_EQ(GetCurrentPort(), view->GetDrawingPort());
  EXPECT_FALSE(DrawingOffscreen());
  face_->RemoveSubview(view);
  view->Free();
}

}  // namespace
