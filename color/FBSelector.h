#pragma once
// The paint colours' selector: the foreground colour's square over the
// background colour's, offset down and to the right. A click on either opens
// the colour picker for it; a selectable selector (the picker panel's)
// instead first chooses which colour it edits. While a dialog samples
// colours a click hands that colour to the dialog. The swap and reset
// buttons beside it exchange the two colours or make them black and white.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/controls/PictureControls.h"

// Sent on by a selectable selector when it switches the colour it edits.
constexpr int32_t kSelectorTargetChangedEvent = 1590;

class TFBSelector : public TControl {
 public:
  TFBSelector();
  ~TFBSelector() override;

  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;

  // The squares in the view's coordinates.
  LongRect ForegroundRect() const;
  LongRect BackgroundRect() const;
  // 1 in the foreground square, 2 in the background square, 0 elsewhere.
  int16_t HitTest(LongPoint point) const;

  void SetSelectable(bool selectable) { selectable_ = selectable; }
  bool Selectable() const { return selectable_; }
  bool EditsForeground() const { return state_ == 1; }
  // Only a selectable selector changes what it edits.
  void SetTarget(bool isForeground, bool redraw);

 private:
  bool selectable_ = false;
  int16_t state_ = 1;  // 1 the foreground, 2 the background
};

// Every selector on the screen is redrawn (after a paint colour changed).
void InvalidatePaintColorSelectors();

class TFBSwapper : public TPicture {
 public:
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
};

class TFBReset : public TPicture {
 public:
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
};

// Registers the classes by name.
void RegisterFBSelector();
