/*
 * Gives views an offscreen buffer once they are built and adds small behaviours to text views and
 * fields. The buffered classes let their base class finish building, then call
 * AttachOffscreenBuffer, which swaps the shared drawing adorner for a buffer. The others report a
 * press, stretch a frame or turn mouse moves into idle steps.
 */
#include "framework/controls/EngineTextControls.h"

#include "framework/commands/HandlerChain.h"
#include "framework/controls/ControlServices.h"
#include "framework/views/Adorner.h"

namespace {
constexpr int8_t kBufferPriority = 64;
constexpr int32_t kNoKeepLimit = -1;
}  // namespace

void AttachOffscreenBuffer(TView* view, int16_t depthCode) {
  // A control with a window of its own is drawn by that window.
  if (view->GetWindowHandle() != nullptr) return;
  const ControlServices& services = GetControlServices();
  TAdorner* buffer = services.newViewBuffer ? services.newViewBuffer(depthCode, kNoKeepLimit, nullptr) : nullptr;
  // Leaving before either adorner call keeps the shared drawing adorner in place.
  if (buffer == nullptr) return;
  view->AddAdorner(buffer, kBufferPriority, false);
  view->RemoveAdorner(SharedAdorner(kDrawAdornerKey), false);
}

void TBufferedControl::FinishBuild(TBaseDocument* document) {
  TControl::FinishBuild(document);
  AttachOffscreenBuffer(this, 1);
}

void TDeepBufferedControl::FinishBuild(TBaseDocument* document) {
  TControl::FinishBuild(document);
  AttachOffscreenBuffer(this, 0);
}

void TBufferedText::FinishBuild(TBaseDocument* document) {
  TStaticText::FinishBuild(document);
  AttachOffscreenBuffer(this, 1);
}

void TEmbeddedTEView::GetFrameVirtual(LongRect& rect) const {
  rect = GetFrame();
  if (const TView* super = GetSuperview()) {
    const LongRect s = super->GetFrame();
    // With a top of 10, a bottom of 50 and a superview 200 high, the bottom becomes 210; a taller
    // frame is kept.
    rect.bottom = std::max(rect.bottom, rect.top + (s.bottom - s.top));
  }
}

void THotText::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint&, bool) {
  if (phase == 0) HandleEvent(kHotTextPressEvent, this, nullptr);
}

void TBufferedText::SetText(const CountedString& text, bool redraw) {
  TStaticText::SetText(text, false);
  if (redraw) InvalidateRect(GetExtent());
}

int32_t TTGEditText::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kMouseMovedEvent && LinkedHandler() != nullptr) IdleStep(LinkedHandler(), 1);
  return TControl::DoEvent(code, source, data);
}
