#pragma once
// What the PostScript image and the output copy of a document ask of the
// image operations, which sit above the formats: the threshold tile of a
// halftone screen, resampling, grey to bitmap and the system palette. The
// operations fill these in at start-up; left empty, a threshold tile is not
// written and a copy that needs the rest fails as not implemented.
#include <cstdint>
#include <functional>

#include "color/HalftoneScreen.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

struct OutputPictureServices {
  // The screen's threshold tile (8 bits, square) at a resolution (16.16
  // dots per inch).
  std::function<PlaneRef(const THalftoneScreen& screen, Fixed resolution)> buildHalftoneTile;
  // 8-bit planes, the source rectangle into the destination rectangle;
  // nearest neighbour when asked, else the preferred interpolation.
  std::function<void(const PlaneRef& source, const PlaneRef& destination, const LongRect& sourceRect,
                     const LongRect& destinationRect, bool nearest)>
      resample;
  // A grey plane into a bitmap plane by a bitmap conversion method (3:
  // diffusion), resampled nearest between the rectangles.
  std::function<void(const PlaneRef& gray, const PlaneRef& bits, const LongRect& sourceRect,
                     const LongRect& destinationRect, int16_t method)>
      grayToBitmap;
  // The system palette ('PLUT' 1).
  std::function<void(ColorTable768& table)> loadSystemPalette;
};

OutputPictureServices& GetOutputPictureServices();
