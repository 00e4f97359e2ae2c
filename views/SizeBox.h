#pragma once
// The document size box at the bottom left of an image window, beside the
// horizontal scroll bar: the memory size of the document it shows.
#include "framework/views/View.h"

class TImageDocument;

class TSizeBox : public TView {
 public:
  void Init(TView* superview, LongPoint location, TImageDocument* document);
  void Draw(const LongRect& rect) override;

 private:
  TImageDocument* document_ = nullptr;
};
