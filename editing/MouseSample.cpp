/*
 * Fills a MouseSample from a button event, the smoothed sample ring or the live cursor. The screen
 * point comes first; the view point and then the image point are derived from it, so the order of
 * the Compute calls matters. InitFirst on a mouse-down resets the shared reader state, InitNext
 * follows the drag, and a later button event takes its pressure from that state.
 */
#include "editing/MouseSample.h"

#include <cstdlib>

#include "framework/commands/EventRecord.h"
#include "framework/views/Window.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "toolbox/EventPolling.h"
#include "editing/MouseSampleRing.h"
#include "imageviews/RasterView.h"

namespace {

HWND ViewWindowHandle(TRasterView* view) {
  TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
  return window != nullptr ? window->PortWindow() : nullptr;
}

// One tick here is 16 milliseconds.
uint32_t TicksNow() { return GetTickCount() >> 4; }

// From 1/256 view pixel to 1/32 image pixel at the zoom factor.
int32_t PenToImageSubpixel(int32_t p, int16_t zoom) {
  // A zoom above 1 magnifies and one below 0 reduces. At zoom 2, 512 (two view pixels) becomes 256
  // and then 32, one image pixel; at -2, 256 becomes 512 and then 64, two image pixels.
  if (zoom > 1)
    p /= zoom;
  else if (zoom <= 0)
    p *= -zoom;
  return p / 8;
}

}  // namespace

int32_t ManhattanLength(LongPoint p) { return std::abs(p.v) + std::abs(p.h); }

// Two branches because integer division truncates toward zero: 128 gives 0 and 129 gives 1, while
// -127 gives 0 and -128 gives -1.
int16_t PenToScreenPixel(int32_t x) { return int16_t(x >= 0 ? (x + 127) / 256 : (x - 128) / 256); }

LongPoint ScreenToViewPoint(TRasterView* view, ShortPoint screen) {
  POINT client{screen.h, screen.v};
  // Without a window handle the screen point is used as if it were a client point. The view itself
  // must not be null.
  if (HWND window = ViewWindowHandle(view)) ScreenToClient(window, &client);
  const ShortPoint origin = view->GetPortOrigin();
  const ShortPoint port{int16_t(client.y + origin.v), int16_t(client.x + origin.h)};
  return view->WindowToLocalPoint(port.Packed());
}

ShortPoint ViewToScreenPoint(TRasterView* view, LongPoint point) {
  const ShortPoint port = view->LocalToWindowPoint(point);
  const ShortPoint origin = view->GetPortOrigin();
  POINT client{port.h - origin.h, port.v - origin.v};
  if (HWND window = ViewWindowHandle(view)) ClientToScreen(window, &client);
  return {int16_t(client.y), int16_t(client.x)};
}

void MouseSample::ComputeImagePoint() {
  if (view != nullptr) imagePoint = view->ViewToImageSubpixel(viewPoint);
}

void MouseSample::ComputeViewPoint() {
  if (view != nullptr) viewPoint = view->ImageSubpixelToView(imagePoint);
}

void MouseSample::ComputeViewPointFromScreen() {
  if (view != nullptr) viewPoint = ScreenToViewPoint(view, screenPoint);
}

// Adding half a pixel before the shift rounds to the nearest: 47 gives pixel 1 and 48 gives pixel
// 2.
LongPoint MouseSample::GetImagePixel() const { return {(imagePoint.v + 16) >> 5, (imagePoint.h + 16) >> 5}; }

void MouseSample::SnapToPixel() {
  const LongPoint pixel = GetImagePixel();
  imagePoint = {pixel.v << 5, pixel.h << 5};
  // Keeps the view point in step with the moved image point; the screen point stays where the
  // pointer was.
  ComputeViewPoint();
}

void MouseSample::InitFirst(TRasterView* v, const EventRecord& event) {
  view = v;
  screenPoint = {int16_t(event.where.y), int16_t(event.where.x)};
  time = event.ticks;
  ComputeViewPointFromScreen();
  ComputeImagePoint();
  ReadModifierKeysNow(modifiers, nullptr);
  MouseReaderState& state = TheMouseReaderState();
  if (event.kind == kMouseDownEvent) {
    // Comes before the state is set, since it is handed this sample and the pressure is copied
    // from the sample afterwards.
    TheMouseSampleRing().FindSince(*this, event.ticks);
    state.lastSamplePoint = screenPoint;
    state.lastSamplePressure = pressure;
    // The smoothing starts at the press itself, in 1/256 pixel: screen pixel 100 becomes 25600.
    state.smoothedPenPosition = {int32_t(screenPoint.v) * 256, int32_t(screenPoint.h) * 256};
    state.releaseCutoffTime = 0;
    state.releaseKept = false;
    state.smoothedPressure = pressure;
  } else {
    // Other button events, such as the release, carry no pressure of their own and take the last
    // smoothed one.
    pressure = state.smoothedPressure;
    if (!IsMouseStillDown()) time = TicksNow();
  }
  isCurrent = 0;
}

void MouseSample::InitFirst(TRasterView* v, const InputEvent& event) {
  EventRecord record;
  record.kind = event.kind;
  record.ticks = event.time;
  record.modifiers = uint8_t(event.modifiers);
  record.where = {event.where.h, event.where.v};
  InitFirst(v, record);
}

bool MouseSample::InitNext(TRasterView* v, bool useRing) {
  view = v;
  if (view != nullptr) view->FocusDrawing();
  if (useRing) {
    LongPoint position;
    // On false the sample is only partly updated, so its points must not be taken as a new
    // position.
    if (!TheMouseSampleRing().NextSmoothed(*this, position, pressure)) return false;
    screenPoint = {PenToScreenPixel(position.v), PenToScreenPixel(position.h)};
    ComputeViewPointFromScreen();
    const int16_t zoom = view != nullptr ? view->Zoom() : 1;
    // The image point keeps the pen's fraction of a pixel.
    const int32_t pv = position.v + (viewPoint.v - screenPoint.v) * 256;
    const int32_t ph = position.h + (viewPoint.h - screenPoint.h) * 256;
    imagePoint = {PenToImageSubpixel(pv, zoom), PenToImageSubpixel(ph, zoom)};
  } else {
    if (!IsMouseStillDown()) return false;
    POINT now{};
    GetCursorPos(&now);
    screenPoint = {int16_t(now.y), int16_t(now.x)};
    ComputeViewPointFromScreen();
    ComputeImagePoint();
    pressure = MappedPressure(CurrentRawPressure());
    // Stored so that InitFirst can give the button event ending the drag this pressure.
    TheMouseReaderState().smoothedPressure = pressure;
    isCurrent = 1;
  }
  ReadModifierKeys(modifiers);
  return true;
}

void MouseSample::InitHover(TRasterView* v) {
  view = v;
  if (view != nullptr) view->FocusDrawing();
  POINT now{};
  GetCursorPos(&now);
  screenPoint = {int16_t(now.y), int16_t(now.x)};
  ComputeViewPointFromScreen();
  ComputeImagePoint();
  isCurrent = 1;
  // Marks a hover; the shared smoothed pressure is left alone.
  pressure = -1;
  ReadModifierKeys(modifiers);
}
