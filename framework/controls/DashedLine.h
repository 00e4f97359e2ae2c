#pragma once
// A one-pixel grey separator along the longer side of its view.
#include "framework/views/View.h"

class TDashedLine : public TView {
 public:
  void Draw(const LongRect& rect) override;
};
