#pragma once
// A scroller shows part of a larger subview and keeps its scroll bars
// (Win32 "SCROLLBAR" controls, or the document window's own bars) in step
// with its scroll offset.
#include <array>
#include <cstdint>

#include "framework/views/View.h"

constexpr FourCharCode kScrollerClassID = FourCC("scrl");

class TScroller : public TView {
 public:
  TScroller() = default;
  ~TScroller() override;  // frees the scroll-bar views first

  FourCharCode GetClassID() const override { return kScrollerClassID; }
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void SetScrollOffset(LongPoint point, bool redraw) override { ScrollToPoint(point, redraw); }
  void AddSubview(TView* view) override { AddScrolledView(view); }
  void SetFrame(const LongRect& rect, bool redraw) override;
  void SubviewFrameChanged(TView*, const LongRect&, const LongRect&, bool redraw) override {
    AdjustScrollBars(redraw);
  }
  void ScrollRectIntoView(const LongRect& rect, LongPoint minimumVisible, bool redraw) override {
    RevealRect(rect, minimumVisible, redraw);
  }
  TScroller* GetScroller(bool) override { return this; }

  // 0 vertical, 1 horizontal; a bar that exists already raises 0x8001.
  virtual void CreateScrollBar(int index);
  virtual void UpdateScrollBars(bool redraw);
  virtual void SetScrollUnits(LongPoint units, uint8_t optionB, uint8_t optionA);
  virtual void SetScrollBarObject(TView* bar, int index);
  virtual void EmptyScrollerHook(intptr_t, intptr_t) {}
  virtual void DoScroll(LongPoint delta, bool redraw);
  virtual int32_t ScrollerQuery(intptr_t, intptr_t) { return 1; }
  virtual void AbstractScrollerOperation(intptr_t, intptr_t);  // raises 0x8001
  virtual void ScrollBy(LongPoint delta, bool redraw);
  virtual void AutoScrollDelta(LongPoint point, LongPoint& delta);

  void InitScroller(TView* superview, LongPoint location, LongPoint size, int32_t horizontalSizing,
                    int32_t verticalSizing, LongPoint contentSize, bool verticalBar, bool horizontalBar);
  void ScrollToPoint(LongPoint point, bool redraw);
  void AddScrolledView(TView* view);
  void AdjustScrollBars(bool redraw);
  void RevealRect(const LongRect& rect, LongPoint minimumVisible, bool redraw);

  LongPoint ContentSize() const { return contentSize_; }
  void SetContentSize(LongPoint size) { contentSize_ = size; }
  LongPoint ScrollLimit() const { return scrollLimit_; }
  LongPoint ScrollUnit() const { return scrollUnit_; }
  TView* ScrollBarView(int index) const { return bars_[index]; }
  uint8_t OptionA() const { return optionA_; }
  uint8_t OptionB() const { return optionB_; }

 private:
  // The bar's Win32 window placed along the scroller's frame.
  void PlaceBarWindow(int index);
  bool InDocumentWindow();

  LongPoint contentSize_;
  LongPoint scrollLimit_;
  std::array<TView*, 2> bars_{};
  LongPoint scrollUnit_{16, 16};
  uint8_t optionA_ = 0;
  uint8_t optionB_ = 0;
};

// A distance rounded to the scroll unit: at least one unit, at most the limit
// (the limit wins when it is smaller than a unit); 0 for a unit of 0.
int32_t RoundToScrollUnit(int32_t distance, int32_t unit, int32_t limit, int direction);

// The scroll-redraw flag read by the image views after a scroll.
bool ScrollRedrawFlag();
void SetScrollRedrawFlag(bool on);

// The view of a scroll bar that a scroller makes for itself; the controls
// layer registers how it is made and bound (until then a plain view holds
// the bar's window).
struct ScrollBarViewMaker {
  TView* (*make)() = nullptr;
  void (*attach)(TView* bar, TScroller* scroller, int index) = nullptr;
};
ScrollBarViewMaker& GetScrollBarViewMaker();
