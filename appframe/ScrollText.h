#pragma once
// The credits of the About window: the text of resource 'IDSC' 1000 (a bold
// title line, then the rest wrapped) drawn once into an offscreen port, shown
// still for a pause and then moved up one row per step until it has gone,
// when it starts again after another pause.
#include <cstdint>

#include "framework/views/View.h"
#include "toolbox/ShortRect.h"

constexpr FourCharCode kScrollTextClassID = FourCC("vxst");
constexpr int16_t kCreditsResourceId = 1000;
constexpr uint32_t kCreditsPauseTicks = 300;

class TVXScrollText : public TView {
 public:
  TVXScrollText();
  ~TVXScrollText() override;

  FourCharCode GetClassID() const override { return kScrollTextClassID; }
  void Draw(const LongRect& rect) override;

  // Makes the view and its window 7 pixels taller and, with animation, draws
  // the credits into the offscreen. Without the credits text or the
  // offscreen's memory the view stays still.
  void StartScrollText(bool animate);
  // One step: nothing during the pause; then one row up, back to the top and
  // a new pause once the credits have gone out of view.
  void AdvanceScroll();

  bool IsAnimated() const { return animated_; }
  int16_t ScrollOffset() const { return scrollOffset_; }
  const ShortRect& ContentRect() const { return contentRect_; }
  const ShortRect& ViewRect() const { return viewRect_; }

 private:
  void DrawCredits(const char* text, int32_t length);

  int16_t fontNumber_;
  int16_t textSize_;
  uint32_t startTick_;
  struct DrawingPort* offscreen_ = nullptr;
  ShortRect viewRect_;
  ShortRect contentRect_;
  bool animated_ = false;
  int16_t scrollOffset_ = 0;
};
