/*
 * Matches a view's zoom to the document's reduced preview copy and converts rectangles between
 * image and proxy pixels. ProxyForView returns an empty proxy unless a copy exists and
 * ProxyZoomFor accepts the zoom.
 */
#include "imageviews/ImageProxy.h"

#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/EngineGeometry.h"

int16_t ProxyZoomFor(int16_t viewZoom, int16_t reduction) {
  // Only reductions have a proxy, and only reduced views draw one.
  if (viewZoom > -2 || reduction > -2) return 0;
  const int16_t d = int16_t(viewZoom / reduction);
  // The division must be exact: a view at -8 over a -4 proxy gives 2 and zoom -2, while -6 gives
  // 1, fails the product test and returns 0.
  if (d * reduction != viewZoom) return 0;
  return d == 1 ? int16_t(1) : int16_t(-d);
}

LongRect ImageProxy::ProxyRectFor(const LongRect& imageRect) const {
  LongRect scaled;
  ScaleLongRect(scaled, imageRect, reduction);
  return scaled.Intersect(image->Bounds());
}

LongRect ImageProxy::ImageAreaOf(const LongRect& proxyRect) const {
  LongRect area;
  ScaleLongRect(area, proxyRect, int16_t(-reduction));
  return area;
}

ImageProxy ProxyForView(const TImageDocument& document, int16_t viewZoom) {
  ImageProxy proxy;
  TLayeredImage* copy = document.PreviewCopy();
  if (copy == nullptr) return proxy;
  const int16_t zoom = ProxyZoomFor(viewZoom, document.PreviewCopyFactor());
  if (zoom == 0) return proxy;
  proxy.image = copy;
  proxy.reduction = document.PreviewCopyFactor();
  proxy.zoom = zoom;
  return proxy;
}
