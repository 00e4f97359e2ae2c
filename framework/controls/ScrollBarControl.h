#pragma once
// The scroll-bar controls: the view that stands for a Win32 "SCROLLBAR"
// window (or a document window's own bar) of one or more scrollers.
#include <cstdint>

#include "framework/controls/Control.h"

class TObjectDeque;
class TScroller;

constexpr FourCharCode kScrollBarControlClassID = FourCC("ssbr");

class TScrollBarBase : public TValueControl {
 public:
  virtual void EmptyScrollBarOperation() {}
  // 0: the vertical bar of its scroller, 1: the horizontal one.
  uint8_t Index() const { return index_; }
  void SetIndex(uint8_t index) { index_ = index; }

 private:
  uint8_t index_ = 0;
};

class TScrollBarControl : public TScrollBarBase {
 public:
  TScrollBarControl() = default;
  // Leaves every scroller that still has it as its bar of this index.
  ~TScrollBarControl() override;

  FourCharCode GetClassID() const override { return kScrollBarControlClassID; }
  void AttachPort(DrawingPort* port) override;
  // Serves one more scroller, as its bar of this control's index.
  virtual void AttachScroller(TScroller* scroller);

  int32_t ScrollerCount() const;
  TScroller* ScrollerAt(int32_t index) const;  // 1-based

 private:
  TObjectDeque* scrollers_ = nullptr;
};

// Makes scrollers build their bars as scroll-bar controls.
void RegisterScrollBarControl();
