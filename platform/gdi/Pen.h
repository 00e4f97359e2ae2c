#pragma once
#include "platform/gdi/GdiObject.h"

// Pens draw lines with a width and a colour; PS_NULL draws nothing.
class Pen : public GdiObject {
 public:
  static constexpr GdiKind kKind = GdiKind::Pen;
  Pen() : GdiObject(kKind) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
