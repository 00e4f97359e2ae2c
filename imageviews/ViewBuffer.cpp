/*
 * Draws a view into an offscreen port and copies the finished rectangle to the window in one
 * transfer. Draw picks the depth and colour table; DrawBuffered gets a port through EnsurePort,
 * runs the view's own Draw in it and transfers the pixels. Afterwards the port is let go, freed or
 * kept for the next drawing, depending on whether it is shared, in temporary memory or too large.
 * Small 1-bit drawings borrow one shared port, which its unit makes in Init and disposes of in
 * Terminate.
 */
#include "imageviews/ViewBuffer.h"

#include "framework/controls/ControlServices.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/views/SubviewIterator.h"
#include "toolbox/ColorTable.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/OffscreenPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/OffscreenBuffer.h"

namespace {

constexpr int32_t kDeepScreenKeepLimit = 32768;
constexpr Rgb48Color kBlack{0, 0, 0};
constexpr Rgb48Color kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// Stays null when the port could not be made; 1-bit drawings then open ports of their own.
DrawingPort* gSharedPort = nullptr;
bool gDrawingOffscreen = false;

// The shared 1-bit port lives from start-up to the end of the run.
class TSharedBufferUnit : public TInitTermPrefsUnit {
 public:
  TSharedBufferUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "view-buffers") {}
  void Init() override {
    DrawingPort* port = nullptr;
    if (NewOffscreenPort(port, 1, {0, 0, kSharedBufferSide, kSharedBufferSide}, nullptr) == 0) gSharedPort = port;
  }
  void Terminate() override {
    if (gSharedPort != nullptr) DisposeOffscreenPort(gSharedPort);
    gSharedPort = nullptr;
  }
};

// The colour table of the screen device that a view lies on.
ColorTable* DeviceColorTable(const ScreenDepthInfo& info) {
  // Without a device in the info the main screen stands in; the result is null when there is no
  // device or it has no pixels.
  const auto* device = static_cast<const ScreenDevice*>(info.device);
  if (device == nullptr) device = GetMainScreenDevice();
  return device != nullptr && device->pixels != nullptr ? device->pixels->colorTable : nullptr;
}

// The port's drawing state begins as the view's: pen reset, and black on
// white for 1 bit, else the view's port's colours; the same text settings.
void StartDrawingState(DrawingPort* port, DrawingPort* viewPort, int16_t depth) {
  // The pen and colour calls act on the current port, so this port is made current for them and
  // the previous one is restored at the end.
  DrawingPort* previous = GetCurrentPort();
  SetCurrentPort(port);
  ResetPortPen();
  if (depth == 1 || viewPort == nullptr) {
    SetPortForeRGB(kBlack);
    SetPortBackRGB(kWhite);
  } else {
    SetPortForeRGB(viewPort->foreColor);
    SetPortBackRGB(viewPort->backColor);
  }
  if (viewPort != nullptr) {
    port->fontNumber = viewPort->fontNumber;
    port->textStyle = viewPort->textStyle;
    port->textMode = viewPort->textMode;
    port->textSize = viewPort->textSize;
    port->fontStale = 1;
  }
  SetCurrentPort(previous);
}

bool Inside(const ShortRect& inner, const ShortRect& outer) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

}  // namespace

DrawingPort* SharedBufferPort() { return gSharedPort; }
bool DrawingOffscreen() { return gDrawingOffscreen; }

TViewBuffer::~TViewBuffer() { FreePort(); }

void TViewBuffer::Init(int16_t depth, int32_t keepLimit, TView* owner) {
  SetKey(kViewBufferAdornerKey, true);
  depth_ = depth;
  keepLimit_ = keepLimit;
  owner_ = owner;
  colorTable_ = nullptr;
  area_ = {};
}

void TViewBuffer::FreePort() {
  // The shared port is only let go here, since its unit disposes of it.
  if (port_ != nullptr && port_ != gSharedPort) DisposeOffscreenPort(port_);
  port_ = nullptr;
  colorTable_ = nullptr;
}

void TViewBuffer::Draw(TView* view, const LongRect& viewRect) {
  TView* drawn = owner_ != nullptr ? owner_ : view;
  const ShortRect rect = drawn->RectToWindowShortRect(viewRect);
  int16_t depth = 1;
  ColorTable* table = nullptr;
  const ScreenDepthInfo screen = GetViewColorTable(drawn);
  // A 1-bit screen forces depth 1 without a table, whatever depth_ asks for.
  if (screen.depth != 1) {
    if (depth_ != 0) {
      depth = depth_;
    } else {
      depth = screen.depth;
      table = DeviceColorTable(screen);
    }
  }
  DrawBuffered(drawn, rect, table, depth);
}

void TViewBuffer::EnsurePort(TView* view, int16_t depth, ColorTable* table) {
  const int32_t width = area_.right - area_.left, height = area_.bottom - area_.top;
  // A 1-bit drawing 288 wide and 288 high still borrows the shared port; one 289 wide gets its
  // own.
  if (port_ == nullptr && depth == 1 && gSharedPort != nullptr && width <= kSharedBufferSide &&
      height <= kSharedBufferSide) {
    port_ = gSharedPort;
    temporary_ = false;
  }
  if (port_ != nullptr) {
    // Kept ports and the shared one are moved to the area.
    SetOriginInPort(port_, area_.left, area_.top);
  } else {
    DrawingPort* port = nullptr;
    ColorTable* entries = depth <= 8 ? table : nullptr;
    // Temporary memory is tried first; a port that lies there is freed by DrawBuffered after the
    // drawing, whatever the keep limit.
    if (OpenOffscreenWorld(port, depth, area_, entries, kOffscreenTemporaryMemory) == 0) {
      temporary_ = true;
    } else if (OpenOffscreenWorld(port, depth, area_, entries, 0) == 0) {
      temporary_ = false;
    }
    port_ = port;
  }
  if (port_ != nullptr) StartDrawingState(port_, view->GetDrawingPort(), depth);
}

void TViewBuffer::DrawBuffered(TView* view, const ShortRect& rect, ColorTable* table, int16_t depth) {
  // Opening a port makes it current: the window's port is taken first.
  DrawingPort* windowPort = GetCurrentPort();
  // A kept port serves each rectangle inside its area, so only one that reaches outside starts a
  // new area.
  if (!Inside(rect, area_)) {
    FreePort();
    area_ = rect;
  }
  // A kept port was opened with its colour table, so a different table needs a new port over the
  // same area.
  if (port_ != nullptr && colorTable_ != table) FreePort();
  EnsurePort(view, depth, table);
  SetCurrentPort(windowPort);
  // The view learns the depth and table before its Draw runs, even when it is drawn straight into
  // the window.
  if (auto* buffered = dynamic_cast<TBufferedView*>(view)) buffered->SetDrawingState(depth, table);
  const LongRect viewRect = view->ShortRectToLocal(rect);

  if (port_ == nullptr) {
    // Out of memory: drawn straight into the window.
    FillShortRectWithBackColor(rect);
    view->Draw(viewRect);
    return;
  }
  if (windowPort == nullptr) return;
  {
    // A failure while the view draws leaves the window's port current.
    struct BackToWindow {
      DrawingPort* port;
      ~BackToWindow() {
        gDrawingOffscreen = false;
        SetCurrentPort(port);
      }
    } back{windowPort};
    SetCurrentPort(port_);
    gDrawingOffscreen = true;
    FillShortRectWithBackColor(rect);
    view->Draw(viewRect);
  }
  // The copy waits until the window's port is current again, and is skipped when the view's
  // drawing throws.
  TransferPortPixelsRect(port_, windowPort, rect, rect, kTransferCopy, nullptr);

  const bool shared = port_ == gSharedPort;
  // With a limit of 8192, an area of 100 by 80 at 8 bits takes 8000 bytes and is kept; at 16 bits
  // it takes 16000 and is freed.
  const int32_t bytes = int32_t(area_.right - area_.left) * (area_.bottom - area_.top) * depth / 8;
  if (shared) {
    port_ = nullptr;
  } else if (temporary_ || (keepLimit_ >= 0 && bytes > keepLimit_)) {
    FreePort();
  } else {
    colorTable_ = table;
  }
}

void TBufferedView::AttachBuffer() {
  // The limit must be raised before Init below, which copies it into the buffer.
  if (GetViewScreenDepth(this) > 8) keepLimit_ = kDeepScreenKeepLimit;
  auto* buffer = new TViewBuffer;
  buffer->Init(bufferDepth_, keepLimit_, this);
  AddAdorner(buffer, kViewBufferPriority, false);
  RemoveAdorner(SharedAdorner(kDrawAdornerKey), false);
}

// Works down the view tree and accepts null; a buffer whose port was freed gets a new one at its
// next drawing.
void ReleaseViewBuffers(TView* view) {
  if (view == nullptr) return;
  if (auto* buffer = dynamic_cast<TViewBuffer*>(view->FindAdorner(kViewBufferAdornerKey))) buffer->FreePort();
  view->EachSubview([](TView* sub) { ReleaseViewBuffers(sub); });
}

void InstallViewBuffers() {
  // Static, so that the unit outlives this call and is still there for Terminate.
  static TSharedBufferUnit sharedBufferUnit;
  GetControlServices().newViewBuffer = [](int16_t depth, int32_t keepLimit, TView* owner) -> TAdorner* {
    auto* buffer = new TViewBuffer;
    buffer->Init(depth, keepLimit, owner);
    return buffer;
  };
}
