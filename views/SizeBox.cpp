/*
 * Fills the size box with the button face colour and draws a grey line along its top, both limited
 * to the area being updated, then puts the port's foreground colour back.
 */
#include "views/SizeBox.h"

#include "imagedata/document/ImageDocument.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"

namespace {
constexpr LongPoint kSizeBoxSize{15, 100};
}

void TSizeBox::Init(TView* superview, LongPoint location, TImageDocument* document) {
  InitView(document, superview, location, kSizeBoxSize, kSizeFixed, kSizeFixed);
  document_ = document;
}

void TSizeBox::Draw(const LongRect& rect) {
  const LongPoint offset = GetLongOffset();
  Rgb48Color saved;
  GetPortForeRGB(saved);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(rect.OffsetBackCopy(offset).ToShortRect());
  LongRect top = GetExtent();
  // One pixel high; an update below it leaves nothing to intersect.
  top.bottom = top.top + 1;
  SetPortForeRGB({0x8080, 0x8080, 0x8080});
  PaintRectWithForeColor(top.Intersect(rect).OffsetBackCopy(offset).ToShortRect());
  SetPortForeRGB(saved);
}
