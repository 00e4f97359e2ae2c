#include "framework/controls/EngineTextControls.h"

#include "framework/commands/HandlerChain.h"

void TEmbeddedTEView::GetFrameVirtual(LongRect& rect) const {
  rect = GetFrame();
  if (const TView* super = GetSuperview()) {
    const LongRect s = super->GetFrame();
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
