/*
 * Turns the three colour planes of an HSL or HSB document into red, green and blue in place, one
 * row at a time: the row is copied out of each plane, interleaved into 4-byte pixels, converted
 * and copied back. The mode becomes RGB once the rows are done.
 */
#include "imagedata/document/HSxDocument.h"

#include <vector>

#include "color/HSxPixels.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Progress.h"

void ConvertHSxDocumentToRGB(TImageDocument& document) {
  const ImageMode mode = document.Mode();
  if (mode == kModeHSL || mode == kModeHSB) {
    ChannelPlanes planes;
    document.GetTargetChannelRefs(planes);
    // Without all three planes no pixel is touched, and only the mode changes.
    if (planes.Holds(0) && planes.Holds(1) && planes.Holds(2)) {
      const LongRect bounds = document.BoundsRef();
      const int32_t width = bounds.right - bounds.left;
      std::vector<uint8_t> channels[3];
      for (std::vector<uint8_t>& row : channels) row.resize(size_t(width > 0 ? width : 0));
      std::vector<uint8_t> pixels(size_t(width > 0 ? width : 0) * 4, 0);
      TProgressSuspension quiet;
      for (int32_t y = bounds.top; y < bounds.bottom && width > 0; ++y) {
        const LongRect row{y, bounds.left, y + 1, bounds.right};
        for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsOut(*planes[c], row, channels[c].data(), width);
        for (int32_t x = 0; x < width; ++x) {
          uint8_t* pixel = &pixels[size_t(x) * 4];
          // Byte 0 of a pixel is a lead byte set to 0, so channel c lies at offset 1 + c: for x =
          // 2, channel 1 is byte 2 * 4 + 1 + 1 = 10.
          pixel[0] = 0;
          for (int16_t c = 0; c < 3; ++c) pixel[1 + c] = channels[c][size_t(x)];
        }
        ConvertHSxPixelsToRGB(pixels.data(), width, int16_t(mode));
        for (int32_t x = 0; x < width; ++x)
          for (int16_t c = 0; c < 3; ++c) channels[c][size_t(x)] = pixels[size_t(x) * 4 + 1 + size_t(c)];
        for (int16_t c = 0; c < 3; ++c) CopyPlaneRowsIn(*planes[c], row, channels[c].data(), width);
      }
    }
    document.SetMode(kModeRGB);
  }
  document.SetQuickMask(false, document.QuickMaskKind());
}
