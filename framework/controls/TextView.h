#pragma once
// A multi-line text view over a scrolling Win32 "edit" window, holding its
// text as a block of characters without a terminator; lines end with a
// carriage return alone.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/views/View.h"
#include "toolbox/Memory.h"

constexpr FourCharCode kTextViewClassID = FourCC("tevw");

class TTEView : public TView {
 public:
  TTEView() = default;
  ~TTEView() override;

  FourCharCode GetClassID() const override { return kTextViewClassID; }
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void AttachPort(DrawingPort* port) override;

  using TView::EmptyOperation;
  virtual void EmptyOperation() {}
  virtual void SetSelection(int32_t start, int32_t end);
  virtual int32_t GetTextLength();
  // The text block, read back from the window first when there is one.
  virtual MemoryHandle GetText();
  // Makes the shared font of every text view from the style and gives it to the window.
  virtual void SetStyle(const ControlTextStyle& style);
  // Shows the block and keeps it (not a copy) as the view's text.
  virtual void SetText(MemoryHandle text);

  int16_t MaximumCharacters() const { return maximum_; }
  bool OwnsText() const { return ownsText_ != 0; }

 private:
  MemoryHandle text_ = nullptr;
  LongRect emptyRect_;
  ControlTextStyle style_;
  int32_t reserved_ = 0;
  uint8_t ownsText_ = 0;
  int16_t maximum_ = 2048;
};
