#pragma once
// A document's composite as 8-bit RGB rows, three bytes a pixel, whatever
// its mode: greyscale and multichannel documents as grey, indexed and
// duotone documents through their colour table, bitmap documents as black
// and white, CMYK, Lab, HSL and HSB documents as the screen shows them,
// 16-bit documents by their high bytes.
#include <cstdint>

#include "imagedata/ChannelConversions.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/ImageMode.h"
#include "imagedata/PixelMap.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/LongRect.h"

class TImageDocument;

// Copies the channel over the buffer's bounds into the buffer, its samples
// `step` bytes apart from the offset on. A 16-bit channel gives its high
// bytes.
void CopyBandChannel(TPixelMap& buffer, const PlaneRef& plane, int16_t step, int32_t offset);

// The composite channels of the mode that make its colour: 1, 3 or 4.
int16_t CompositeColourChannels(int16_t mode);

class TCompositeRGBRows {
 public:
  // The document's composite channels, its mode and colour table.
  explicit TCompositeRGBRows(TImageDocument& document);
  // Planes of a mode (0 upwards), with the colour table of an indexed or
  // duotone mode.
  TCompositeRGBRows(ImageMode mode, const ColorTable768& table, const ChannelPlanes& planes);
  // Fills the buffer (its bounds the band, 3 x width bytes a row) from the
  // channels, which must be complete over the band: one progress step for
  // each channel copied.
  void Fill(TPixelMap& rgb);

 private:
  const PlaneRef& Channel(int16_t i) const;

  TImageDocument* document_ = nullptr;
  ImageMode mode_;
  ColorTable768 table_{};
  ChannelPlanes planes_;
  PixelMapRef work_;
};
