#pragma once
// The engine's text controls: a text view that fills its scroller, a text
// that reports presses, controls and texts drawn through an offscreen buffer,
// the size readout text, and the engine's edit and file-name fields.
#include <cstdint>

#include "framework/controls/EditText.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TextView.h"

enum : int32_t {
  kHotTextPressEvent = 1000,
  kMouseMovedEvent = 30000,
};

class TEmbeddedTEView : public TTEView {
 public:
  // Reaches at least the superview's height below its top.
  void GetFrameVirtual(LongRect& rect) const override;
};

class THotText : public TStaticText {
 public:
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;
};

// Controls drawn through an offscreen buffer once built: a 1-bit one, or
// for the deep control one of the screen's depth.
class TBufferedControl : public TControl {
 public:
  void FinishBuild(TBaseDocument* document) override;
};
class TDeepBufferedControl : public TControl {
 public:
  void FinishBuild(TBaseDocument* document) override;
};
class TBufferedText : public TStaticText {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void SetText(const CountedString& text, bool redraw) override;
};

// Puts an offscreen buffer of the depth code (1, or 0 for the screen's) in
// the place of the view's shared drawing adorner; nothing changes when no
// buffer can be made.
void AttachOffscreenBuffer(TView* view, int16_t depthCode);

class TSizeText : public TStaticText {};

// Steps its linked handler node's idle time on every mouse move.
class TTGEditText : public TEditText {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

class TFilenameText : public TTGEditText {};
