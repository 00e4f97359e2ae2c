#pragma once
// The document's low-resolution proxy (the reduced copy a preview at a
// reduced zoom works on) as the image views draw from it: at a zoom that is a
// whole multiple of the proxy's reduction, the proxy's pixels stand in for
// the image wherever it covers it; the rest is drawn from the full image.
#include <cstdint>

#include "toolbox/LongRect.h"

class TImageDocument;
class TLayeredImage;

// The zoom at which a proxy of the reduction given (a zoom factor: -4 is one
// proxy pixel per 4 image pixels) is drawn for a view at `viewZoom`; 0 when
// the view draws the full image.
int16_t ProxyZoomFor(int16_t viewZoom, int16_t reduction);

struct ImageProxy {
  TLayeredImage* image = nullptr;  // none: the full image is drawn
  int16_t reduction = 1;
  int16_t zoom = 1;  // the zoom the proxy is drawn at

  explicit operator bool() const { return image != nullptr; }
  // The image rectangle in the proxy's pixels (corners rounded up), clipped
  // to the proxy's bounds.
  LongRect ProxyRectFor(const LongRect& imageRect) const;
  // The image area that a rectangle of proxy pixels stands for.
  LongRect ImageAreaOf(const LongRect& proxyRect) const;
};

// The proxy a view of the document draws from at its zoom (empty when none).
ImageProxy ProxyForView(const TImageDocument& document, int16_t viewZoom);
