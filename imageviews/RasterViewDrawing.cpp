// How an image view turns its document's planes into screen pixels: the
// rendering of image rectangles through the 'disp' routines into the shared
// row buffer, and the banding that keeps each rendering inside that buffer
// (the display set-up it follows is in RasterViewDisplaySetup.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "color/ColorValue.h"
#include "color/ColorPixels.h"
#include "color/ColorTables.h"
#include "framework/objects/RowBuffer.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/TilePieces.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/PreviewDialogLink.h"
#include "pixels/DisplaySuite.h"
#include "pixels/OffsetRegion.h"
#include "toolbox/DisplayConversion.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Failure.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortColors.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StandardColorTables.h"
#include "imageviews/DisplayDrawPlan.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/PreparedDisplay.h"
#include "imageviews/ImageProxy.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/RasterView.h"
#include "imageviews/ZoomArithmetic.h"

namespace {

// The record the rendered pixels are transferred from; its device context is
// kept between transfers.
PortPixelRecord gTransferRecord;

// Painted by DrawImage instead of the image while the view has no valid display set-up.
constexpr PortPattern kInvalidDisplayPattern{0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77};
// The number is written for little-endian memory, where its lowest byte, the unused 0, comes
// first.
constexpr uint32_t kWhitePixel = 0xFFFFFF00u;  // bytes 0, 255, 255, 255 in memory

// Copying keeps the bytes in their memory order and needs no alignment of the source.
uint32_t PixelOf(const uint8_t bytes[4]) {
  uint32_t p;
  std::memcpy(&p, bytes, 4);
  return p;
}

// The distance in bytes from one sampled column to the next: 16-bit samples
// are read by their high-order byte, which comes first.
int16_t ColumnStep(const PlaneRef& plane, int32_t step) {
  // At step 2, 8-bit samples lie 2 bytes apart and 16-bit ones 4.
  return int16_t(plane->Depth() == 16 ? 2 * step : step);
}

// Walks the samples of a plane that a rendering reads: at reductions every
// step-th sample of every step-th row. `samples` is the rectangle of sample
// coordinates (image coordinates divided by the step) the output covers. The
// visitor gets the first sample, the stride to the next sampled row, the
// rows and columns, and where they go in the output.
template <class Visit>
void ForEachSamplePiece(const PlaneRef& plane, const LongRect& imageRect, int32_t step, const LongRect& samples,
                        Visit&& visit) {
  TTileIterator tiles;
  tiles.InitOnPlane(plane.Get(), imageRect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    // Rounding up finds the first sampled row or column at or after each edge. At step 4 a piece
    // of rows 10 to 30 holds samples 3 to 7, that is rows 12 to 28. The neighbour starting at 30
    // begins with sample 8, so none is read twice or missed.
    const int32_t firstRow = CeilDivide(piece.rect.top, step), endRow = CeilDivide(piece.rect.bottom, step);
    const int32_t firstColumn = CeilDivide(piece.rect.left, step), endColumn = CeilDivide(piece.rect.right, step);
    const int32_t rows = std::min(endRow, samples.bottom) - std::max(firstRow, samples.top);
    const int32_t columns = std::min(endColumn, samples.right) - std::max(firstColumn, samples.left);
    // A piece narrower than the step may fall between two samples and contribute nothing.
    if (rows <= 0 || columns <= 0) continue;
    const int32_t row = std::max(firstRow, samples.top), column = std::max(firstColumn, samples.left);
    // Locks the tile at the piece's first sample. The lock ends with this turn of the loop, so the
    // visitor must not keep the pointer.
    TTileReadLock lock(plane, row * step, column * step);
    // The stride already includes the step, so visitors move from one sampled row to the next by
    // adding it once. The last two arguments are the piece's first sample in image coordinates.
    visit(lock.Pixels(), int32_t(lock.RowStride()) * step, rows, columns, row - samples.top, column - samples.left,
          row * step, column * step);
  }
  tiles.Finish();
}

// A routine writing rows one after another, called for an output that may be
// wider than the piece: once for the whole piece when it spans the output,
// else row by row.
template <class Call>
void PerOutputRows(uint8_t* output, int32_t outputWidth, int32_t rows, int32_t columns, int32_t outRow,
                   int32_t outColumn, int32_t sourceStride, const uint8_t* source, Call&& call) {
  // Output pixels have four bytes each.
  uint8_t* at = output + (size_t(outRow) * size_t(outputWidth) + size_t(outColumn)) * 4;
  if (columns == outputWidth) {
    call(source, at, rows, sourceStride);
    return;
  }
  // The routine packs its rows by the column count, so several rows of a narrow piece would run
  // together. With an output 100 wide and a piece of 40 columns at column 60, row 0 starts at byte
  // 240 and row 1 at 640.
  for (int32_t r = 0; r < rows; ++r)
    call(source + size_t(r) * size_t(sourceStride), at + size_t(r) * size_t(outputWidth) * 4, 1, sourceStride);
}

// One plane's samples into one byte of each output pixel.
void PlaneIntoByte(const PlaneRef& plane, const LongRect& imageRect, int32_t step, const LongRect& samples,
                   uint8_t* output, int byte, bool greyMap) {
  // Writes only the chosen byte of each pixel. The callers rely on this, building pixels up one
  // plane at a time over a filled background.
  const int32_t width = samples.right - samples.left;
  const int16_t columnStep = ColumnStep(plane, step);
  ForEachSamplePiece(plane, imageRect, step, samples,
                     [&](const uint8_t* source, int32_t stride, int32_t rows, int32_t columns, int32_t outRow,
                         int32_t outColumn, int32_t, int32_t) {
                       // Adding the byte number to the output start shifts every write to that
                       // byte; the pixel spacing stays four.
                       PerOutputRows(output + byte, width, rows, columns, outRow, outColumn, stride, source,
                                     [&](const uint8_t* s, uint8_t* d, int32_t n, int32_t st) {
                                       // Overlays go through the grey-map routine, while colour
                                       // planes, masks and the alpha channel are taken as samples.
                                       if (greyMap)
                                         disp::GrayToPixelByte::Call(s, d, int16_t(n), int16_t(columns), st,
                                                                     columnStep);
                                       else
                                         disp::SamplesToPixelByte::Call(s, d, int16_t(n), int16_t(columns), st,
                                                                        columnStep);
                                     });
                     });
}

// A 1-bit plane's samples into 1-bit rows of the row bytes given (set bits
// stay set: black).
void BitPlaneIntoBits(const PlaneRef& plane, const LongRect& imageRect, int32_t step, const LongRect& samples,
                      uint8_t* output, int32_t rowBytes) {
  const TTiledPlane* p = plane.Get();
  // Bits are only ever set below, so the rows, padding included, must start at zero.
  std::memset(output, 0, size_t(rowBytes) * size_t(samples.bottom - samples.top));
  ForEachSamplePiece(plane, imageRect, step, samples,
                     [&](const uint8_t* source, int32_t stride, int32_t rows, int32_t columns, int32_t outRow,
                         int32_t outColumn, int32_t, int32_t imageColumn) {
                       // The locked address points to a whole byte, so the first sample's bit
                       // within it has to be added.
                       const int32_t firstBit = p->BitOffset(imageColumn);
                       for (int32_t r = 0; r < rows; ++r) {
                         const uint8_t* row = source + size_t(r) * size_t(stride);
                         uint8_t* out = output + size_t(outRow + r) * size_t(rowBytes);
                         for (int32_t c = 0; c < columns; ++c) {
                           // Bits count from the high end of each byte. With firstBit 5, step 2
                           // and c 3, bit is 11: byte 1, shifted right by 4.
                           const int32_t bit = firstBit + c * step;
                           if ((row[bit >> 3] >> (7 - (bit & 7))) & 1) {
                             const int32_t o = outColumn + c;
                             // Output column 10 sets 0x20 in byte 1. Or-ing keeps the neighbouring
                             // piece's bits where two pieces meet within one byte.
                             out[o >> 3] = uint8_t(out[o >> 3] | (0x80 >> (o & 7)));
                           }
                         }
                       }
                     });
}

// One plane's samples through a plane routine into one byte each, rows of
// `rowBytes` bytes.
template <class Routine>
void PlaneIntoBytes(const PlaneRef& plane, const LongRect& imageRect, int32_t step, const LongRect& samples,
                    uint8_t* output, int32_t rowBytes) {
  // The routines used here take the output's row size, so a narrow piece needs no row-by-row calls
  // as in PerOutputRows.
  const int16_t columnStep = ColumnStep(plane, step);
  ForEachSamplePiece(plane, imageRect, step, samples,
                     [&](const uint8_t* source, int32_t stride, int32_t rows, int32_t columns, int32_t outRow,
                         int32_t outColumn, int32_t, int32_t) {
                       Routine::Call(source, output + size_t(outRow) * size_t(rowBytes) + size_t(outColumn),
                                     int16_t(rows), int16_t(columns), stride, columnStep, int16_t(rowBytes));
                     });
}

// Grey samples (rows of `width` bytes) into the screen form of a state,
// enlarged by the factor given.
void GreyToScreen(int32_t state, const uint8_t* grey, int32_t rows, int32_t width, ScreenDither dither,
                  uint8_t* output, int32_t rowBytes, int16_t factor) {
  // The routines take 16-bit counts, so rows, width and row bytes must fit; the area planning and
  // banding keep the pieces small.
  const auto r = int16_t(rows), w = int16_t(width), stride = int16_t(rowBytes);
  switch (state) {
    case kDisplayStateGrey1Bit: case kDisplayStateColour1Bit:
      disp::GrayToBitmapDither::Call(grey, output, r, w, dither.row, dither.column, stride, factor);
      break;
    case kDisplayStateGrey4Bit:
      disp::GrayToVGAPlanes::Call(grey, output, r, w, dither.row, dither.column, stride, factor);
      break;
    case kDisplayStateGrey16: case kDisplayStateChannel16:
      disp::GrayToSixteenLevels::Call(grey, output, r, w, dither.row, dither.column, stride, factor);
      break;
    default:
      // 2-bit screens.
      disp::UnsupportedConversion::Call();
  }
}

// The single-channel display states: the primary plane (or the 1-bit
// plane) straight into the state's screen pixels at the buffer's start,
// through the work area when a second step follows.
void RenderSingleChannel(int32_t state, const PlaneRef& plane, const LongRect& imageRect, int32_t step,
                         const LongRect& samples, int32_t magnify, ScreenDither dither, uint8_t* work,
                         uint8_t* output, int32_t outputRowBytes) {
  // Width and height are in samples. The output is larger by the magnification in both directions.
  const int32_t width = samples.right - samples.left, height = samples.bottom - samples.top;
  const auto factor = int16_t(magnify);
  if (state == kDisplayStateOneBit) {
    // At actual size or reduced, the bits go straight to their final place and the work area is
    // not used.
    if (magnify == 1) {
      BitPlaneIntoBits(plane, imageRect, step, samples, output, outputRowBytes);
      return;
    }
    // Work rows are padded to whole 32-bit units: 33 samples take 8 bytes.
    const int32_t rowBytes = (width + 31) / 32 * 4;
    BitPlaneIntoBits(plane, imageRect, step, samples, work, rowBytes);
    disp::ZoomBits::Call(work, output, int16_t(height), int16_t(width), int16_t(rowBytes), int16_t(outputRowBytes),
                         factor);
    return;
  }
  if (state == kDisplayStateGrey256 || state == kDisplayStatePaletteMapped) {
    // Indices of the 256-grey palette or of the view's own colours, enlarged last.
    uint8_t* to = magnify == 1 ? output : work;
    // Work rows are packed without padding, whereas output rows have the size the area plan gives
    // them. The enlarging step converts from one to the other.
    const int32_t rowBytes = magnify == 1 ? outputRowBytes : width;
    // The private map is the one MapToOwnPalette hands over, and its indices are valid only with
    // the table made along with it.
    if (state == kDisplayStateGrey256)
      PlaneIntoBytes<disp::GrayThroughCachedMap>(plane, imageRect, step, samples, to, rowBytes);
    else
      PlaneIntoBytes<disp::GrayThroughPrivateMap>(plane, imageRect, step, samples, to, rowBytes);
    if (magnify > 1)
      disp::ZoomBytes::Call(work, output, int16_t(height), int16_t(width), width, int16_t(outputRowBytes), factor);
    return;
  }
  // Grey levels first, then the dithered screen form.
  if (state == kDisplayStateChannel16) {
    // This state is chosen only when the correction is the same for all channels, so the red map
    // also serves a green or blue primary.
    const DisplayRoutines& routines = TheDisplayRoutines();
    if (routines.displayAdjustmentOn && routines.displayAdjustmentOn())
      PlaneIntoBytes<disp::GrayThroughRedMap>(plane, imageRect, step, samples, work, width);
    else
      PlaneIntoBytes<disp::CopySamples>(plane, imageRect, step, samples, work, width);
  } else {
    PlaneIntoBytes<disp::GrayThroughCachedMap2>(plane, imageRect, step, samples, work, width);
  }
  // Enlargement happens together with the dithering, so the dither pattern is made at screen size
  // and not magnified.
  GreyToScreen(state, work, height, width, dither, output, outputRowBytes, factor);
}

// 32-bit pixels (rows of `width` pixels) into the screen form of states 7,
// 8, 13, 14 and 15, enlarged by the factor given.
void ConvertPixelsForScreen(int32_t state, uint8_t* pixels, int32_t rows, int32_t width, ScreenDither dither,
                            uint8_t* output, int32_t rowBytes, int16_t factor) {
  const auto r = int16_t(rows), w = int16_t(width), stride = int16_t(rowBytes);
  switch (state) {
    case kDisplayStateColour1Bit: case kDisplayStateColour2Bit:
      // Grey in place: each grey byte lands at or before the pixel it comes from.
      disp::PixelsToGray::Call(pixels, pixels, r, w, w);
      // The pixel memory now holds packed grey rows of width bytes; its colours are gone, so
      // callers must not read them afterwards.
      GreyToScreen(state, pixels, rows, width, dither, output, rowBytes, factor);
      break;
    case kDisplayStateColour4Bit:
      disp::PixelsToVGAPlanes::Call(pixels, output, r, w, dither.row, dither.column, stride, factor);
      break;
    case kDisplayStateColourDiffused:
      disp::PixelsToCubeDiffuse::Call(pixels, output, r, w, dither.row, dither.column, stride, factor);
      break;
    // Reached for the 8-bit dithered colour state.
    default:
      disp::PixelsToCubeDither::Call(pixels, output, r, w, dither.row, dither.column, stride, factor);
      break;
  }
}

// The three colour planes interleaved (0, P1, P2, P3).
void PlanesIntoPixels(const ChannelPlanes& planes, const LongRect& imageRect, int32_t step, const LongRect& samples,
                      uint8_t* output) {
  const int32_t width = samples.right - samples.left;
  const int16_t columnStep = ColumnStep(planes[0], step);
  // Only the first plane's tiles are walked. The other two must be tiled alike, so that one piece
  // lies within a single tile in each of them.
  ForEachSamplePiece(planes[0], imageRect, step, samples,
                     [&](const uint8_t* first, int32_t stride, int32_t rows, int32_t columns, int32_t outRow,
                         int32_t outColumn, int32_t imageRow, int32_t imageColumn) {
                       TTileReadLock second(planes[1], imageRow, imageColumn);
                       TTileReadLock third(planes[2], imageRow, imageColumn);
                       const uint8_t* p2 = second.Pixels();
                       const uint8_t* p3 = third.Pixels();
                       // One stride and one column step serve all three planes in the routine, so
                       // a plane with another row layout is refused rather than read from wrong
                       // places.
                       if (second.RowStride() * step != stride || third.RowStride() * step != stride) {
                         RaiseFailure(kPlaneMismatchError, 0);
                       }
                       uint8_t* at = output + (size_t(outRow) * size_t(width) + size_t(outColumn)) * 4;
                       // The same choice as in PerOutputRows, repeated here because three sources
                       // have to advance together.
                       if (columns == width) {
                         disp::PlanesToPixels::Call(first, p2, p3, at, int16_t(rows), int16_t(columns), stride,
                                                    columnStep);
                         return;
                       }
                       for (int32_t r = 0; r < rows; ++r) {
                         const size_t o = size_t(r) * size_t(stride);
                         disp::PlanesToPixels::Call(first + o, p2 + o, p3 + o, at + size_t(r) * size_t(width) * 4, 1,
                                                    int16_t(columns), stride, columnStep);
                       }
                     });
}

// Whether a plane holds one value over the rectangle, and that value.
bool UniformOver(const PlaneRef& plane, const LongRect& rect, uint8_t& value) {
  // Asks whole tiles instead of reading samples, so it is quick but cautious: a tile with mixed
  // values answers no even if the part inside the rectangle is even. When the result is false,
  // value is not meaningful.
  TTileIterator tiles;
  tiles.InitOnPlane(plane.Get(), rect, false);
  TilePiece piece;
  bool first = true;
  bool uniform = true;
  while (uniform && tiles.Next(piece)) {
    if (!plane->TileIsUniformAt(piece.rect.top, piece.rect.left)) {
      uniform = false;
      break;
    }
    const uint8_t v = plane->TileValueAt(piece.rect.top, piece.rect.left);
    // The first tile only sets the value; each later one must match the tile before it.
    if (!first && v != value) uniform = false;
    value = v;
    first = false;
  }
  tiles.Finish();
  return uniform;
}

// Hands rendered rows (at the view rectangle's size, `rowBytes` apart) to
// the port: 32-bit pixels as direct colour, others as indices of the table.
void TransferRendered(uint8_t* rows, int32_t rowBytes, int16_t pixelSize, ColorTable* table,
                      const LongRect& portRect, PortPixelRecord* port) {
  const bool direct = pixelSize == 32;
  gTransferRecord.baseAddress = rows;
  // The flag shares the 16 bits with the row size, so a row must be small enough to leave the
  // flag's bits free.
  gTransferRecord.rowBytes = uint16_t(kPixelRecordFlag | uint16_t(rowBytes));
  gTransferRecord.bounds = portRect.ToShortRect();
  gTransferRecord.pixelType = direct ? 16 : 0;
  gTransferRecord.pixelSize = pixelSize;
  // With an alpha channel, byte 0 of each pixel is declared as a fourth component; otherwise only
  // the three colours count.
  gTransferRecord.componentCount = direct ? (PreparedDisplay().alpha != kNoAlphaChannel ? 4 : 3) : 1;
  gTransferRecord.componentSize = direct ? 8 : pixelSize;
  gTransferRecord.colorTable = table;
  const ShortRect rect = portRect.ToShortRect();
  // The record outlives the call, but the row buffer and colour table need not. The destructor
  // clears both pointers even when the transfer fails, and leaves the rest of the record for the
  // next one.
  struct Release {
    ~Release() {
      gTransferRecord.baseAddress = nullptr;
      gTransferRecord.colorTable = nullptr;
    }
  } release;
  // Source and destination rectangles are the same, so nothing is scaled here; enlargement must be
  // finished before.
  disp::TransferPixels::Call(&gTransferRecord, port, &rect, &rect, PreparedDisplay().transferMode, nullptr);
}

// Empty both for a missing plane and for one that is not uniform, so callers test separately
// whether the plane exists.
std::optional<uint8_t> UniformValue(const PlaneRef& plane, const LongRect& rect) {
  uint8_t value = 0;
  if (plane && UniformOver(plane, rect, value)) return value;
  return std::nullopt;
}

// The base colours into the work area's pixels (0, R, G, B).
void FillBase(DisplayBase base, const ChannelPlanes& planes, ChannelMaskBits shown, const LongRect& imageRect,
              const DisplayAreaPlan& area, uint8_t* work) {
  const int32_t count = area.width * area.height;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(work);
  const int32_t step = area.step;
  const LongRect& samples = area.samples;
  switch (base) {
    // Leaves the work area as it is; RenderComposite then fills the rows with the backdrop alone.
    case DisplayBase::kNone:
      return;
    case DisplayBase::kWhite:
      std::fill(pixels, pixels + count, kWhitePixel);
      return;
    case DisplayBase::kInterleaved:
      PlanesIntoPixels(planes, imageRect, step, samples, work);
      return;
    case DisplayBase::kRGBChannels:
      // Hidden channels stay at 0, so showing red and blue only gives pixels without green.
      std::fill(pixels, pixels + count, 0u);
      for (int16_t c = 0; c < 3; ++c)
        if (ChannelInMask(c, shown)) PlaneIntoByte(planes[c], imageRect, step, samples, work, 1 + c, false);
      return;
    case DisplayBase::kCMYK:
      // All four bytes of a pixel are used, one per plate, and a hidden plate stays at 255. The
      // conversion then turns the pixels into RGB in place.
      std::fill(pixels, pixels + count, 0xFFFFFFFFu);
      for (int16_t c = 0; c < 4; ++c)
        if (ChannelInMask(c, shown)) PlaneIntoByte(planes[c], imageRect, step, samples, work, c, false);
      CmykPixelsToRgb(work, count);
      return;
    case DisplayBase::kLab:
      // In little-endian memory each pixel starts as 0, 128, 128, 128, so a hidden component keeps
      // the middle value when the conversion to RGB reads it.
      std::fill(pixels, pixels + count, 0x80808000u);
      for (int16_t c = 0; c < 3; ++c)
        if (ChannelInMask(c, shown)) PlaneIntoByte(planes[c], imageRect, step, samples, work, c + 1, false);
      LabPixelsToRgb(work, count);
      return;
    case DisplayBase::kThroughTable:
    case DisplayBase::kGrey: {
      const bool table = base == DisplayBase::kThroughTable;
      // These two bases read a single plane, so the primary must be a real channel slot that the
      // planes hold.
      const PlaneRef& plane = planes[PreparedDisplay().primary];
      const int16_t columnStep = ColumnStep(plane, step);
      ForEachSamplePiece(plane, imageRect, step, samples,
                         [&](const uint8_t* source, int32_t stride, int32_t rows, int32_t columns, int32_t outRow,
                             int32_t outColumn, int32_t, int32_t) {
                           PerOutputRows(work, area.width, rows, columns, outRow, outColumn, stride, source,
                                         [&](const uint8_t* s, uint8_t* d, int32_t n, int32_t st) {
                                           if (table)
                                             disp::IndexToPixels::Call(s, d, int16_t(n), int16_t(columns), st,
                                                                       columnStep);
                                           else
                                             disp::GrayToPixels::Call(s, d, int16_t(n), int16_t(columns), st,
                                                                      columnStep);
                                         });
                         });
      return;
    }
  }
}

// Byte 0 of each work pixel takes the opacity: the transparency plane's (or
// 255), times the mask plane's, times the constant opacity.
void OpacityIntoFirstBytes(const DisplayCompositePlan& plan, const PlaneRef& transparency, const PlaneRef& mask,
                           bool maskInverted, const LongRect& imageRect, const DisplayAreaPlan& area, uint8_t* work) {
  const int32_t count = area.width * area.height;
  // Without a transparency plane the pixels start fully opaque, and the mask and constant opacity
  // reduce them from there.
  if (plan.transparencyPlane) {
    PlaneIntoByte(transparency, imageRect, area.step, area.samples, work, 0, false);
  } else {
    for (int32_t i = 0; i < count; ++i) work[size_t(i) * 4] = 255;
  }
  if (plan.maskPlane) {
    // The mask gets pixels of its own, because reading it into the work area would overwrite the
    // transparency just placed in byte 0. Only every fourth byte is used.
    std::vector<uint8_t> maskPixels(size_t(count) * 4);
    PlaneIntoByte(mask, imageRect, area.step, area.samples, maskPixels.data(), 0, false);
    for (int32_t i = 0; i < count; ++i) {
      // A transparency of 128 and a mask of 200 give about 100; with the mask inverted to 55,
      // about 28.
      const uint8_t m = maskInverted ? uint8_t(255 - maskPixels[size_t(i) * 4]) : maskPixels[size_t(i) * 4];
      work[size_t(i) * 4] = Multiply255(work[size_t(i) * 4], m);
    }
  }
  // An opacity of 255 would change nothing, so the pass is skipped.
  if (plan.opacity < 255)
    for (int32_t i = 0; i < count; ++i) work[size_t(i) * 4] = Multiply255(work[size_t(i) * 4], uint32_t(plan.opacity));
}

// The overlay channels in their colours, and the alpha channel into byte 0,
// over pixels at sample resolution.
void DrawOverlays(const ChannelPlanes& planes, const LongRect& imageRect, const DisplayAreaPlan& area,
                  uint8_t* pixels) {
  // The count is in samples, so the pixels passed in must not have been enlarged yet.
  const int32_t n = area.width * area.height;
  for (int16_t i = 0; i < kChannelSlotCount; ++i) {
    // An overlay whose plane is not among those fetched is passed over.
    if (!PreparedDisplay().overlay[size_t(i)] || !planes.Holds(i)) continue;
    // Each overlay uses byte 0 as its scratch value: the samples go in, and the colouring step
    // reads them through the map that PrepareDisplay stored under the same channel number.
    PlaneIntoByte(planes[i], imageRect, area.step, area.samples, pixels, 0, true);
    disp::OverlayColorByMap::Call(pixels, n, i, PreparedDisplay().red[size_t(i)], PreparedDisplay().green[size_t(i)],
                                  PreparedDisplay().blue[size_t(i)]);
  }
  // Comes last, since each overlay overwrites byte 0; placed earlier, the alpha values would be
  // lost.
  if (PreparedDisplay().alpha != kNoAlphaChannel && planes.Holds(PreparedDisplay().alpha))
    PlaneIntoByte(planes[PreparedDisplay().alpha], imageRect, area.step, area.samples, pixels, 0, false);
}

// The pixels of a composite drawing: at sample resolution in the work area
// until they are enlarged to view resolution (into the buffer's start on
// 32-bit screens, else into rows of their own).
class DrawnPixels {
 public:
  // Keeps a reference to the area plan, which must therefore outlive this object. At first the
  // rows are the work area itself.
  DrawnPixels(const DisplayAreaPlan& area, uint8_t* work)
      : area_(area), work_(work), rows_(work), width_(area.width), height_(area.height) {}

  // Enlarges at most once: after that the rows no longer point to the work area and a further call
  // does nothing. RenderComposite can thus ask for it early and again at the end.
  void Enlarge(uint8_t* buffer, bool direct) {
    if (area_.magnify <= 1 || rows_ != work_) return;
    uint8_t* to = buffer;
    // On screens of 8 bits or fewer the buffer's start receives the final conversion, so the
    // enlarged pixels must lie elsewhere. On direct screens it is already their final place.
    if (!direct) {
      enlarged_.resize(area_.outputBytes);
      to = enlarged_.data();
    }
    disp::ZoomPixels::Call(work_, to, int16_t(height_), int16_t(width_), int16_t(area_.magnify));
    rows_ = to;
    // The size follows the rows, so later steps that use Width and Height work at either
    // resolution.
    width_ *= area_.magnify;
    height_ *= area_.magnify;
  }
  uint8_t* Rows() const { return rows_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  const DisplayAreaPlan& area_;
  uint8_t* work_;
  uint8_t* rows_;
  int32_t width_, height_;
  std::vector<uint8_t> enlarged_;
};

// What a composite drawing reads besides the plan.
struct CompositeSources {
  // Held by reference, so the planes must live until the drawing is done; the plane references
  // below are held as members.
  const ChannelPlanes& planes;
  ChannelMaskBits shown;
  PlaneRef transparency, mask;
  bool maskInverted = false;
};

// Runs a composite plan: base colours, opacity over the backdrop, overlays,
// the display correction, and the screen form; then hands the rows to the
// port.
void RenderComposite(int32_t state, const DisplayAreaPlan& area, const DisplayCompositePlan& plan,
                     const CompositeSources& from, const LongRect& imageRect, const LongRect& viewRect,
                     uint8_t* buffer, ColorTable* table, const LongRect& portRect, PortPixelRecord* port) {
  // The work area lies inside the shared buffer, so the buffer lock taken by DrawImage must last
  // through this whole call.
  uint8_t* work = buffer + area.workOffset;
  const bool direct = state == kDisplayState32Bit;
  FillBase(plan.base, from.planes, from.shown, imageRect, area, work);
  DrawnPixels drawn(area, work);
  if (plan.backdrop != DisplayBackdrop::kNone) {
    const BackgroundSettings& background = CurrentBackground();
    const uint32_t first = PixelOf(background.first), second = PixelOf(background.second);
    const bool flat = plan.backdrop == DisplayBackdrop::kColour;
    // A backdrop alone has no pixels to blend, so opacity is needed only when there is a base.
    if (plan.base != DisplayBase::kNone)
      OpacityIntoFirstBytes(plan, from.transparency, from.mask, from.maskInverted, imageRect, area, work);
    // The checker is drawn in view pixels. Enlarging first keeps its squares at their set size,
    // whereas blending before would magnify them with the image.
    if (plan.enlargeFirst) drawn.Enlarge(buffer, direct);
    uint8_t* rows = drawn.Rows();
    const auto height = int16_t(drawn.Height()), width = int16_t(drawn.Width());
    // The rectangle's place in the view sets where the squares begin, so areas drawn separately
    // join without a break in the pattern.
    const auto top = int16_t(viewRect.top), left = int16_t(viewRect.left);
    if (plan.base == DisplayBase::kNone) {
      // With no base the rows are written outright, without blending.
      if (flat)
        std::fill_n(reinterpret_cast<uint32_t*>(rows), drawn.Width() * drawn.Height(), first);
      else
        disp::FillChecker::Call(rows, height, width, top, left, background.gridSize, first, second);
    } else if (flat) {
      // A single colour looks the same at either resolution, so it is blended at sample size,
      // where there are fewer pixels.
      disp::CompositeOverColor::Call(work, area.width * area.height, first);
    } else {
      disp::CompositeOverChecker::Call(rows, height, width, top, left, background.gridSize, first, second);
    }
  }
  // Overlays are written into the work area, so they show only if the rows have not been enlarged
  // by now. The composite plan is told of overlays for this reason and must keep to it.
  if (plan.overlays) DrawOverlays(from.planes, imageRect, area, work);
  const DisplayRoutines& routines = TheDisplayRoutines();
  // Runs on the finished colours, after all blending and before any reduction to palette indices.
  // Single-channel states do not pass here; they use maps while reading the samples.
  if (routines.displayAdjustmentOn && routines.displayAdjustmentOn() && routines.displayAdjustment)
    routines.displayAdjustment(drawn.Rows(), drawn.Width() * drawn.Height());

  if (direct) {
    // Does nothing if the pixels were enlarged for the checker or need no enlarging; they are then
    // transferred from where they lie.
    drawn.Enlarge(buffer, direct);
    TransferRendered(drawn.Rows(), drawn.Width() * 4, 32, nullptr, portRect, port);
    return;
  }
  // Screens of 8 bits or fewer: the final conversion into the buffer's
  // start, enlarging what is still at sample resolution.
  ConvertPixelsForScreen(state, drawn.Rows(), drawn.Height(), drawn.Width(), area.dither, buffer, area.outputRowBytes,
                         plan.finalFactor);
  // The table must be the one made for this state, since the rows now hold its indices.
  TransferRendered(buffer, area.outputRowBytes, area.pixelSize, table, portRect, port);
}

}  // namespace

// Frees the graphics objects first, while the record still names them, and then empties it. A
// later transfer can start again from the empty record.
void ReleaseDisplayTransferRecord() {
  ReleasePortPixelsGdiObjects(&gTransferRecord);
  gTransferRecord = PortPixelRecord{};
}

// Tells how many image rows one rendering can take. Zero means that not even one row fits or that
// a row is too wide, and the caller must divide the width.
int32_t DisplayBandRows(int32_t viewWidth, bool oneBitDocument, int32_t state, int16_t zoom, int32_t bufferSize) {
  int32_t bytesPerRow = oneBitDocument ? ((viewWidth + 31) / 32) * 4 : 4 * viewWidth;
  // Keeps the divisor above zero for an empty width.
  bytesPerRow = std::max(bytesPerRow, 8);
  const bool whole = UsesWholeRowBuffer(state) && zoom <= 1;
  // States that convert through a work area leave only half of the buffer for each part.
  const int32_t budget = whole ? bufferSize : bufferSize / 2;
  // Reached at 4096 view pixels for 32-bit rows, whatever the buffer size.
  if (bytesPerRow >= 16384) return 0;
  // View rows are turned into image rows by the zoom. With a 262144-byte buffer, half available,
  // and a width of 1000, 131072 / 4000 gives 32 rows at zoom 1 and 8 at zoom 4.
  return budget / bytesPerRow / std::max<int32_t>(zoom, 1);
}

// ---------------------------------------------------------------------------
// Rendering

void TRasterView::DrawImage(TLayeredImage* image, int16_t zoom, const LongRect& imageRect, PortPixelRecord* port,
                            LongPoint origin) {
  // Draws one rectangle of the image at the zoom given, which need not be the view's own:
  // DrawFromProxy passes the proxy's image with the proxy's zoom.
  const LongRect viewRect = ImageToViewRectAt(imageRect, zoom);
  if (viewRect.IsEmpty()) return;
  const LongRect portRect = viewRect.OffsetBackCopy(origin);
  if (!displayValid_) {
    // The pattern is painted into the current port, so it is used only when that port owns the
    // pixels being drawn to. Other targets are left untouched.
    DrawingPort* current = GetCurrentPort();
    if (current != nullptr && current->pixels == port) FillShortRectWithPatternFast(portRect.ToShortRect(), kInvalidDisplayPattern);
    return;
  }
  // Read from the shared set-up, so PrepareDisplay must have run for this view before any drawing.
  const int32_t state = PreparedDisplay().state;
  const DisplayAreaPlan area = PlanDisplayArea(state, zoom, imageRect, viewRect, RowBufferSize());
  if (area.action == DisplayAreaAction::kTooLarge) RaiseFailure(kMemFullErr, 0);
  // Each half is planned again and may be divided further. This happens before the buffer is
  // locked, so the nested calls do not find it in use.
  if (area.action == DisplayAreaAction::kHalves) {
    DrawImage(image, zoom, area.first, port, origin);
    DrawImage(image, zoom, area.second, port, origin);
    return;
  }

  ChannelPlanes planes;
  PlaneRef layerMask;
  bool maskFlag = false;
  // Called with the real rectangle, so composite tiles in it are up to date before they are read.
  GetDisplayPlanes(image, planes, layerMask, maskFlag, imageRect);

  TRowBufferLock lock;
  uint8_t* buffer = lock.Buffer();
  if (buffer == nullptr) RaiseFailure(kMemFullErr, 0);

  if (SingleChannelState(state)) {
    // A one-bit document has its picture in channel 0, whatever the primary says.
    const int16_t channel = state == kDisplayStateOneBit ? 0 : PreparedDisplay().primary;
    if (channel >= 0 && planes.Holds(channel)) {
      RenderSingleChannel(state, planes[channel], imageRect, area.step, area.samples, area.magnify, area.dither,
                          buffer + area.workOffset, buffer, area.outputRowBytes);
    } else {
      // Without a plane the rows are cleared, so no pixels of an earlier drawing in the shared
      // buffer reach the screen.
      std::memset(buffer, 0, size_t(area.outputRowBytes) * size_t(viewRect.bottom - viewRect.top));
    }
    TransferRendered(buffer, area.outputRowBytes, area.pixelSize, displayColorTable_, portRect, port);
    return;
  }

  // The transparency and mask of the layer shown.
  CompositeSources from{planes, GetShownChannels(), PreparedDisplay().layerComposite ? planes[kTransparencySlot] : PlaneRef(),
                        PreparedDisplay().layerComposite ? layerMask : PlaneRef(), maskFlag};
  DisplayCompositeInputs in;
  in.primary = PreparedDisplay().primary;
  in.shown = from.shown;
  // A composite primary is not a slot number, so it is never looked up in the planes.
  in.primaryHeld = PreparedDisplay().primary >= 0 && planes.Holds(PreparedDisplay().primary);
  in.colorTableDisplay = PreparedDisplay().colorTableDisplay;
  in.transparency = bool(from.transparency);
  // An even transparency or mask is reported by its value, so the plan can treat it as a constant
  // instead of reading the plane for each pixel.
  in.uniformTransparency = UniformValue(from.transparency, imageRect);
  in.mask = bool(from.mask);
  in.uniformMask = UniformValue(from.mask, imageRect);
  in.maskInverted = maskFlag;
  in.checker = CurrentBackground().gridOn != 0;
  in.magnify = area.magnify;
  in.overlaysOrAlpha = PreparedDisplay().anyOverlay || PreparedDisplay().alpha != kNoAlphaChannel;
  RenderComposite(state, area, PlanDisplayComposite(in), from, imageRect, viewRect, buffer, displayColorTable_,
                  portRect, port);
}

void TRasterView::DrawImageRect(const LongRect& imageRect, PortPixelRecord* port, LongPoint origin) {
  const LongRect viewRect = ImageToViewRect(imageRect);
  if (viewRect.IsEmpty()) return;
  // A false proxy means the full image is drawn. The choice may still change below, once the
  // preview has run.
  ImageProxy proxy = ProxyForView(*document_, zoom_);
  if (TPreviewDialogLink* preview = document_->PreviewDialog()) {
    // The live preview brings the area's previewed pixels into the document
    // (or into its proxy) first; its drawing elsewhere must not leave another
    // focus or port.
    FocusState focus;
    SaveFocusState(focus);
    DrawingPort* current = GetCurrentPort();
    // Runs once on either path: by the cleanup object if the preview fails, or by the direct call
    // after that object is unregistered.
    const auto restore = [&] {
      if (GetCurrentPort() != current) SetCurrentPort(current);
      RestoreFocusState(focus);
    };
    FailureCleanup restoreOnFailure(restore);
    // When a proxy is in use, the preview is asked to work on it at its zoom, so that it prepares
    // just the pixels drawn below.
    preview->PreviewArea(this, viewRect, bool(proxy), proxy ? proxy.zoom : zoom_);
    restoreOnFailure.Unregister();
    restore();
    // A proxy the preview let go of, or made only now, holds nothing ready
    // for this area: the full image is drawn instead.
    if (proxy && document_->PreviewCopy() != proxy.image) proxy = ImageProxy();
  }
  if (proxy) {
    DrawFromProxy(proxy, imageRect, port, origin);
    return;
  }
  // Paired with AfterDrawImage, which is called whether or not the drawing fails.
  BeforeDrawImage(imageRect);
  FailureFrame frame;
  if (!frame.Try([&] { DrawImage(document_->GetLayeredImage(), zoom_, imageRect, port, origin); }))
    AfterDrawImage(imageRect);
  else
    AfterDrawImage(imageRect);
  frame.Pop();
  // The tools' feedback outlines go back over what was drawn on the window.
  DrawingPort* current = GetCurrentPort();
  // Drawings into other pixel records get no outlines; those belong to the window only.
  if (caches_ && caches_->HasSource() && current != nullptr && current->pixels == port) caches_->RedrawRect(viewRect);
}

void TRasterView::DrawFromProxy(const ImageProxy& proxy, const LongRect& imageRect, PortPixelRecord* port,
                                LongPoint origin) {
  // Works in the proxy's own coordinates, with the proxy's zoom, and afterwards converts back to
  // find what part of the image was covered.
  const LongRect proxyRect = proxy.ProxyRectFor(imageRect);
  LongRect covered;
  if (!proxyRect.IsEmpty()) {
    PlaneRef first;
    proxy.image->GetFirstChannelRef(first);
    if (first) {
      TTileIterator tiles;
      // Drawn tile by tile, so each rendering stays within one tile of the proxy's first channel.
      tiles.InitOnPlane(first.Get(), proxyRect, false);
      TilePiece piece;
      while (tiles.Next(piece)) DrawImage(proxy.image, proxy.zoom, piece.rect, port, origin);
      tiles.Finish();
    } else {
      DrawImage(proxy.image, proxy.zoom, proxyRect, port, origin);
    }
    covered = proxy.ImageAreaOf(proxyRect);
  }
  // What the proxy does not cover comes from the full image.
  TRectDifference bands;
  // Yields the parts of the requested rectangle outside the covered area. If the proxy gave
  // nothing, covered is still empty and the whole rectangle is drawn from the full image.
  bands.Construct(covered, imageRect);
  LongRect band;
  while (bands.Next(band)) DrawImage(document_->GetLayeredImage(), zoom_, band, port, origin);
}

// Divides a port rectangle until each part suits the row buffer: first into bands of image rows,
// and if no row fits, into left and right halves that are tried again.
void TRasterView::DrawRectSplit(const LongRect& portRect, PortPixelRecord* port, LongPoint origin) {
  const LongRect viewRect = portRect.OffsetCopy(origin);
  const LongRect imageRect = ViewToImageRect(viewRect).Intersect(document_->BoundsRef());
  if (imageRect.IsEmpty()) return;
  // Converted back to view coordinates because the image rectangle consists of whole pixels, and
  // its width, not the port rectangle's, is what gets rendered.
  const LongRect back = ImageToViewRect(imageRect);
  const int32_t rows = DisplayBandRows(back.right - back.left, document_->Depth() == 1, PreparedDisplay().state, zoom_,
                                       int32_t(RowBufferSize()));
  if (rows >= 1) {
    // With 100 image rows and bands of 32, the bands start at 0, 32, 64 and 96, and the last has 4
    // rows.
    for (int32_t top = imageRect.top; top < imageRect.bottom; top += rows) {
      LongRect band = imageRect;
      band.top = top;
      band.bottom = std::min(imageRect.bottom, top + rows);
      DrawImageRect(band, port, origin);
    }
    return;
  }
  const int32_t middle = portRect.left + (portRect.right - portRect.left) / 2;
  // A rectangle one pixel wide cannot be halved: from 10 to 11 the middle is 10 again. Stopping
  // here keeps the recursion from going on without end.
  if (middle <= portRect.left) return;
  LongRect left = portRect, right = portRect;
  left.right = right.left = middle;
  DrawRectSplit(left, port, origin);
  DrawRectSplit(right, port, origin);
}

// Follows the tiles of the first target channel, so that each part drawn touches few tiles, and
// leaves the fitting to the buffer to DrawRectSplit.
void TRasterView::RenderImageRect(const LongRect& portRect, PortPixelRecord* port, LongPoint origin) {
  const LongRect viewRect = portRect.OffsetCopy(origin);
  const LongRect imageRect = ViewToImageRect(viewRect).Intersect(document_->BoundsRef());
  if (imageRect.IsEmpty()) return;
  ChannelPlanes planes;
  document_->GetTargetChannelRefs(planes);
  int16_t index = 0;
  const PlaneRef& first = FirstChannelPlaneSlot(planes, index);
  // With no channel plane to follow, the rectangle is drawn without regard to tiles.
  if (!first) {
    DrawRectSplit(portRect, port, origin);
    return;
  }
  TTileIterator tiles;
  tiles.InitOnPlane(first.Get(), imageRect, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    // Asked before each tile, so a long drawing can be given up between tiles but not inside one.
    FailUnlessMouseStillInRect();
    // A tile's image pixels may reach past the requested area once converted to view pixels, so
    // the excess is cut off.
    const LongRect pieceView = ImageToViewRect(piece.rect).Intersect(viewRect);
    if (!pieceView.IsEmpty()) DrawRectSplit(pieceView.OffsetBackCopy(origin), port, origin);
  }
  tiles.Finish();
}

void TRasterView::RenderImageRectAtZoom(const LongRect& viewRect, PortPixelRecord* port, LongPoint origin,
                                        int16_t zoom) {
  // Restores the view's zoom when the function is left, by a failure as well as normally;
  // otherwise the view would go on at the temporary zoom.
  struct KeepZoom {
    int16_t& zoom;
    int16_t saved;
    ~KeepZoom() { zoom = saved; }
  } keep{zoom_, zoom_};
  // The coordinate conversions and DrawImageRect read zoom_ itself, so it has to be changed for
  // the duration. The rectangle is then taken as a port rectangle, to which the origin is added.
  zoom_ = NormalizeZoom(zoom, GetMinZoom(), GetMaxZoom());
  RenderImageRect(viewRect, port, origin);
}

void TRasterView::RenderUpdateRegion(const LongRect& viewRect) {
  LongRect visible;
  // Nothing outside the visible part is rendered.
  if (!viewRect.IntersectChecked(GetVisibleRect(), visible)) return;
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr) return;
  const LongPoint origin = GetLongOffset();
  // The offset subtracted here is added again by RenderImageRect, so both must use the same
  // origin.
  RenderImageRect(visible.OffsetBackCopy(origin), port->pixels, origin);
}

void TRasterView::RenderRect(const ShortRect& portRect) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr) return;
  // Goes straight to the buffer-sized bands, without the walk over tiles and its mouse check, and
  // without limiting the rectangle to the visible part.
  DrawRectSplit(LongRect::FromShortRect(portRect), port->pixels, GetLongOffset());
}

void TRasterView::EraseViewRect(const LongRect& viewRect) {
  // Without drawing focus the coordinates and port would not be this view's, so nothing is
  // painted.
  if (!FocusDrawing()) return;
  const LongRect portRect = viewRect.OffsetBackCopy(GetLongOffset());
  Rgb48Color saved;
  // The port's foreground colour is shared with other drawing code, so it is saved here and put
  // back after the grey is painted.
  GetPortForeRGB(saved);
  SetPortForeRGB(kSurroundGrey);
  PaintRectWithForeColor(portRect.ToShortRect());
  SetPortForeRGB(saved);
}
