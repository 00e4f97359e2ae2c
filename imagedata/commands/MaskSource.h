#pragma once
// A mask source: what a selection tool, the type tool or the colour wand
// hands to the command that makes a selection or a fill from it. It says
// which rectangle its mask covers and renders that mask into any 8-bit
// plane on demand; the command asks for the bounds first (to size its
// plane), then renders.
#include "framework/objects/RefCounted.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

class TMaskSource : public TRefCounted {
 public:
  // The pixel rectangle outside which the mask is 0.
  virtual void GetMaskBounds(LongRect& rect) const = 0;
  // Writes the mask into the whole plane.
  virtual void RenderMaskInto(const PlaneRef& plane) const = 0;
};
using MaskSourceRef = TRef<TMaskSource>;
