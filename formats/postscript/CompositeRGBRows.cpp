/*
 * Fills bands of interleaved 8-bit RGB from the composite channels of a document, or from a set of
 * planes given with a mode and a colour table. RGB channels go straight into the target; other
 * modes are first gathered in a work band, which is kept between calls, and then converted row by
 * row. Because of that shared band, one object cannot fill two bands at once.
 */
#include "formats/postscript/CompositeRGBRows.h"

#include <algorithm>

#include "color/ColorPixels.h"
#include "color/HSxPixels.h"
#include "formats/postscript/PixelMapLock.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"

// Writes the plane's samples to every step-th byte from offset on: with step 3 and offset 1, pixel
// 2 of a row lands at byte 7. The buffer's bounds choose the part of the plane, and a null plane
// raises paramErr.
void CopyBandChannel(TPixelMap& buffer, const PlaneRef& plane, int16_t step, int32_t offset) {
  if (!plane) RaiseFailure(kParamErr, 0);
  if (plane->Depth() != 16 || step == 1) {
    buffer.CopyFromChannelAt(plane, step, offset);
    return;
  }
  // The copy engines spread whole 16-bit samples: the high bytes go
  // through a band of their own first.
  const LongRect& band = buffer.Bounds();
  const int32_t width = band.right - band.left;
  PixelMapRef single;
  NewPixelMap(single, band, width, 8);
  single->CopyFromChannelAt(plane, 1, 0);
  TPixelMapLock from(*single);
  TPixelMapLock to(buffer);
  for (int32_t v = 0; v < band.bottom - band.top; ++v) {
    const uint8_t* s = from.Address() + size_t(v) * size_t(width);
    uint8_t* d = to.Address() + size_t(v) * size_t(buffer.RowBytes()) + size_t(offset);
    for (int32_t h = 0; h < width; ++h) d[size_t(h) * size_t(step)] = s[h];
  }
}

int16_t CompositeColourChannels(int16_t mode) {
  switch (mode) {
    case kModeRGB:
    case kModeLab:
    case kModeHSL:
    case kModeHSB: return 3;
    case kModeCMYK: return 4;
    default: return 1;
  }
}

TCompositeRGBRows::TCompositeRGBRows(TImageDocument& document)
    : document_(&document), mode_(document.Mode()), table_(document.ColorTable()) {}

TCompositeRGBRows::TCompositeRGBRows(ImageMode mode, const ColorTable768& table, const ChannelPlanes& planes)
    : mode_(mode), table_(table), planes_(planes) {}

// The document pointer decides the source. It is kept, not owned, so the document has to outlive
// the object.
const PlaneRef& TCompositeRGBRows::Channel(int16_t i) const {
  return document_ != nullptr ? document_->GetCompositeChannelRef(i) : planes_[i];
}

void TCompositeRGBRows::Fill(TPixelMap& rgb) {
  const ImageMode mode = mode_;
  const LongRect& band = rgb.Bounds();
  const int32_t width = band.right - band.left, rows = band.bottom - band.top;
  const int16_t channels = CompositeColourChannels(mode);
  if (mode == kModeRGB) {
    for (int16_t c = 0; c < 3; ++c) {
      TProgressRange step(c, 3);
      CopyBandChannel(rgb, Channel(c), 3, c);
    }
    return;
  }
  // The channels first into a band of their own: one byte a pixel (bits
  // for a bitmap), or four for CMYK and Lab pixels as the colour model
  // converts them.
  const bool bits = mode == kModeBitmap;
  const int32_t stride = channels == 1 ? (bits ? (width + 7) / 8 : width) : 4 * width;
  const int16_t depth = bits ? 1 : 8;
  // The work band is made anew only when depth or stride changes or it has too few rows; a last
  // band of 40 rows reuses one made for 100.
  if (!work_ || work_->Depth() != depth || work_->RowBytes() != stride ||
      work_->Bounds().bottom - work_->Bounds().top < rows)
    NewPixelMap(work_, band, stride, depth);
  // A reused band still has the last call's bounds, and CopyBandChannel takes the rows to read
  // from them.
  work_->SetBounds(band);
  if (channels == 1) {
    TProgressRange step(0, 1);
    CopyBandChannel(*work_, Channel(0), 1, 0);
  } else {
    // CMYK fills all four bytes of a pixel. The three-channel modes start at byte 1, and byte 0
    // keeps the zero from Fill.
    const int32_t firstByte = mode == kModeCMYK ? 0 : 1;
    work_->Fill(0);
    for (int16_t c = 0; c < std::min<int16_t>(channels, 4); ++c) {
      TProgressRange step(c, channels);
      CopyBandChannel(*work_, Channel(c), 4, firstByte + c);
    }
  }

  TPixelMapLock from(*work_);
  TPixelMapLock to(rgb);
  const auto& table = table_;
  for (int32_t v = 0; v < rows; ++v) {
    uint8_t* s = from.Address() + size_t(v) * size_t(stride);
    uint8_t* d = to.Address() + size_t(v) * size_t(rgb.RowBytes());
    switch (mode) {
      case kModeBitmap:
        for (int32_t h = 0; h < width; ++h) {
          // A set bit is black: pixel 10 tests 0x20 in byte 1.
          const uint8_t level = (s[h >> 3] & (0x80 >> (h & 7))) ? 0 : 255;
          d[3 * h] = d[3 * h + 1] = d[3 * h + 2] = level;
        }
        break;
      case kModeIndexed:
      case kModeDuotone:
        for (int32_t h = 0; h < width; ++h) {
          // The table holds 256 reds, then the greens, then the blues, so index 5 reads entries 5,
          // 261 and 517.
          d[3 * h] = table[s[h]];
          d[3 * h + 1] = table[256 + s[h]];
          d[3 * h + 2] = table[512 + s[h]];
        }
        break;
      case kModeCMYK:
      case kModeLab:
      case kModeHSL:
      case kModeHSB:
        // The conversion overwrites the work row and leaves red, green and blue in bytes 1 to 3.
        // That is harmless, as the next call gathers the channels again.
        if (mode == kModeCMYK)
          CmykPixelsToRgb(s, width);
        else if (mode == kModeLab)
          LabPixelsToRgb(s, width);
        else
          ConvertHSxPixelsToRGBPlain(s, width, mode);
        for (int32_t h = 0; h < width; ++h) {
          d[3 * h] = s[4 * h + 1];
          d[3 * h + 1] = s[4 * h + 2];
          d[3 * h + 2] = s[4 * h + 3];
        }
        break;
      default:  // greyscale and multichannel: the first channel as grey
        for (int32_t h = 0; h < width; ++h) d[3 * h] = d[3 * h + 1] = d[3 * h + 2] = s[h];
        break;
    }
  }
}
