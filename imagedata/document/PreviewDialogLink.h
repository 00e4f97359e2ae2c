#pragma once
// What a document's image views ask of the live-preview dialog open on the
// document: before a view draws an area, the dialog brings the previewed
// pixels of that area into the document (or raises the silent code 1000 when
// the area cannot be drawn now, and redraws it later); colour samples for the
// info readouts go through it too, with the colour before and after the
// operation.
#include <cstdint>

#include "toolbox/LongRect.h"

class TColorValue;
class TView;

class TPreviewDialogLink {
 public:
  virtual ~TPreviewDialogLink() = default;
  // The rectangle is in the view's coordinates at the zoom; use-reduced is
  // set when the view draws from the document's reduced preview copy (the
  // zoom is then relative to that copy).
  virtual void PreviewArea(TView* view, const LongRect& rect, bool useReduced, int16_t zoom) = 0;
  // The colour of an image area around the point with the result hidden and
  // shown; has-after is set when both could be sampled.
  virtual bool SampleColorBeforeAfter(TView* view, const LongRect& area, LongPoint point, TColorValue& before,
                                      TColorValue& after, bool& hasAfter) = 0;
  // One sample as the view shows it.
  virtual bool SampleColor(TView* view, const LongRect& area, LongPoint point, TColorValue& colour) = 0;
};
