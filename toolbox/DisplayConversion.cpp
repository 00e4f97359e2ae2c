/*
 * Turns document pixels into display pixels in two ways, both through routines that other layers
 * install in shared tables. One converts a whole band, in place or into another buffer, and
 * rewrites the pixel record to describe the result. The other draws a channel plane by gathering
 * its tile pieces into a bordered strip buffer, scaled to the view, and converting strip after
 * strip into the record's rows. The routines must be installed first, since a missing essential
 * one raises a failure.
 */
#include "toolbox/DisplayConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolbox/ColorTable.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/StandardColorTables.h"

namespace {

void Run(const DisplayRowConverter& routine, const uint8_t* source, uint8_t* destination, int rows, int width,
         int sourceRowBytes, int destinationRowBytes) {
  // A conversion has no substitute when its routine is absent, unlike the per-row passes, which
  // are then skipped.
  if (!routine) RaiseFailure(kUnimplemented);
  routine(source, destination, rows, width, sourceRowBytes, destinationRowBytes, 0, 0);
}

// Raised flag of the display routines for the length of a conversion.
struct DisplayRoutineFlag {
  DisplayRoutineFlag() {
    if (TheDisplayRoutines().displayRoutineFlag) TheDisplayRoutines().displayRoutineFlag(true);
  }
  ~DisplayRoutineFlag() {
    if (TheDisplayRoutines().displayRoutineFlag) TheDisplayRoutines().displayRoutineFlag(false);
  }
};

}  // namespace

DisplayRoutines& TheDisplayRoutines() {
  static DisplayRoutines routines;
  return routines;
}

// The image modes whose pixels are HSL and HSB.
constexpr int16_t kDisplayHSLMode = 5;
constexpr int16_t kDisplayHSBMode = 6;

void ConvertPixelsForDisplay(DisplayConversionRequest& request) {
  // With a failure code of 0 the conversion goes on, using the replacement values set at the
  // checks on mode and depth.
  auto invalid = [&] {
    if (request.failureCode != 0) RaiseFailure(request.failureCode);
  };
  PortPixelRecord* record = request.record;
  int16_t mode = request.mode;
  if (mode != 1 && mode != 3 && mode != 4 && mode != 5 && mode != 6 && mode != 9) {
    invalid();
    mode = 3;
  }
  // 24-bit colour is stored as four bytes a pixel here, so it is handled as depth 32.
  int16_t depth = request.depth == 24 ? 32 : request.depth;
  if (depth != 32 && depth != 16 && depth != 8 && depth != 4 && depth != 2 && depth != 1) {
    invalid();
    depth = 8;
  }
  auto* source = static_cast<uint8_t*>(record->baseAddress);
  auto* destination = static_cast<uint8_t*>(request.destination);
  const bool inPlace = destination == source;
  if (inPlace && (record->rowBytes & kRowBytesMask) != 0) invalid();
  // May change depth and request.grey, so the row bytes below must be worked out after it.
  ClampDrawingDepth(mode, false, depth, request.grey);
  const int width = record->bounds.right - record->bounds.left;
  const int rows = record->bounds.bottom - record->bounds.top;
  // The record's own row bytes count only when converting into another buffer. In place, or when
  // they are 0, the length follows from width and depth.
  const int rowBytes = (record->rowBytes & kRowBytesMask) != 0 && !inPlace ? (record->rowBytes & 0x7FFF)
                                                                           : RowBytesForDepth(width, depth);
  // In place, an output row longer than its source row would run into source rows not yet read. In
  // either case a row must hold all its bits: 100 pixels at depth 16 need 1600 bits, so at least
  // 200 bytes. The product is taken in 64 bits so that it cannot overflow.
  if ((inPlace && ((mode == 1 && width < rowBytes) || 4 * width < rowBytes)) ||
      int64_t(rowBytes) * 8 < int64_t(width) * depth || rowBytes > kRowBytesMask)
    invalid();
  const int sourceRowBytes = mode == 1 ? width : width * 4;
  DisplayRoutines& routines = TheDisplayRoutines();
  // Converts within the source buffer, so the caller's HSL or HSB pixels are overwritten by RGB
  // even when the destination is another buffer.
  if ((mode == kDisplayHSLMode || mode == kDisplayHSBMode) && routines.hslToRgb)
    for (int y = 0; y < rows; ++y)
      routines.hslToRgb(source + size_t(y) * size_t(sourceRowBytes), width, mode, request.hslArgument1,
                        request.hslArgument2);
  const bool adjust = routines.displayAdjustmentOn && routines.displayAdjustmentOn();
  {
    // The flag covers the conversion alone and is lowered before the record is rewritten.
    DisplayRoutineFlag flag;
    // An optional pass over the source rows, changing them in place before the depth conversion
    // reads them.
    auto perRow = [&](const std::function<void(uint8_t*, int32_t)>& pass) {
      if (!pass) return;
      for (int y = 0; y < rows; ++y) pass(source + size_t(y) * size_t(sourceRowBytes), width);
    };
    if (mode == 1) {
      if (depth < 8) {
        Run(routines.greyPreparation, source, source, rows, width, sourceRowBytes, sourceRowBytes);
        Run(depth == 1 ? routines.greyTo1 : depth == 2 ? routines.greyTo2 : routines.greyTo4, source, destination,
            rows, width, sourceRowBytes, rowBytes);
      } else if (!inPlace || sourceRowBytes != rowBytes || adjust) {
        for (int y = 0; y < rows; ++y)
          std::memmove(destination + size_t(y) * size_t(rowBytes), source + size_t(y) * size_t(sourceRowBytes),
                       size_t(width));
      }
    } else if (request.grey) {
      if (adjust) perRow(routines.displayAdjustment);
      if (depth < 8) {
        perRow(routines.rgbToGrey);
        Run(depth == 1 ? routines.greyTo1 : depth == 2 ? routines.greyTo2 : routines.greyTo4, source, destination,
            rows, width, sourceRowBytes, rowBytes);
      } else {
        Run(routines.rgbToGrey8, source, destination, rows, width, sourceRowBytes, rowBytes);
        // The routine writes one byte a pixel whatever larger depth was asked for, so the record
        // must say 8.
        depth = 8;
      }
    } else {
      if (adjust) perRow(routines.displayAdjustment);
      if (depth == 4) {
        Run(routines.ditherTo4, source, destination, rows, width, sourceRowBytes, rowBytes);
      } else if (depth == 8) {
        // The alternative routine is used only when it is requested and the display adjustment is
        // on.
        Run(request.alternative8 && adjust ? routines.alternative8 : routines.ditherTo8, source, destination, rows,
            width, sourceRowBytes, rowBytes);
      } else if (depth == 16) {
        Run(routines.pack16, source, destination, rows, width, sourceRowBytes, rowBytes);
      } else if (depth == 32) {
        // Backwards when converting in place.
        for (int y = rows - 1; y >= 0; --y)
          std::memmove(destination + size_t(y) * size_t(rowBytes), source + size_t(y) * size_t(sourceRowBytes),
                       size_t(width) * 4);
      }
    }
  }
  // From here the record describes the converted pixels. Without colour drawing, just the address
  // and row bytes are updated.
  record->baseAddress = destination;
  if (ColorDrawingAvailable()) {
    record->rowBytes = uint16_t(rowBytes | kPixelRecordFlag);
    record->version = 4;
    record->packType = 0;
    record->packSize = 0;
    record->pixelSize = depth;
    record->horizontalResolution = record->verticalResolution = 0x00480000;
    GetStandardPixelFormat(depth, request.grey, record->colorTable, record->pixelType, record->componentCount,
                           record->componentSize, true);
    record->planeBytes = 0;
    record->reserved = 0;
  } else {
    record->rowBytes = uint16_t(rowBytes);
  }
  // Tells the caller the depth really used, which can differ from the one requested: 24 comes back
  // as 32.
  request.depth = depth;
}

PlaneDrawingServices& ThePlaneDrawingServices() {
  static PlaneDrawingServices services;
  return services;
}

namespace {

// The shared row buffer for the length of a drawing; a failure gives it back.
class StripBuffer {
 public:
  // Takes the shared buffer if a service offers one, otherwise allocates 65536 bytes of its own,
  // so Data and Size are usable either way.
  StripBuffer() {
    PlaneDrawingServices& services = ThePlaneDrawingServices();
    if (services.takeRowBuffer) {
      data_ = services.takeRowBuffer(size_);
      shared_ = data_ != nullptr;
    }
    if (!shared_) {
      own_.assign(kOwnSize, 0);
      data_ = own_.data();
      size_ = kOwnSize;
    }
  }
  ~StripBuffer() {
    // Only a buffer that was really taken is given back; the private one goes with the vector.
    if (shared_ && ThePlaneDrawingServices().releaseRowBuffer) ThePlaneDrawingServices().releaseRowBuffer();
  }
  // A copy would give the shared buffer back twice.
  StripBuffer(const StripBuffer&) = delete;
  StripBuffer& operator=(const StripBuffer&) = delete;
  uint8_t* Data() const { return data_; }
  int32_t Size() const { return size_; }

 private:
  static constexpr int32_t kOwnSize = 65536;
  uint8_t* data_ = nullptr;
  int32_t size_ = 0;
  bool shared_ = false;
  std::vector<uint8_t> own_;
};

LongRect Intersect(const LongRect& a, const LongRect& b) {
  // Rectangles that do not meet give an inverted result, which IsEmptyRect reports as empty.
  return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}
bool IsEmptyRect(const LongRect& r) { return r.bottom <= r.top || r.right <= r.left; }
// Plain division rounds toward zero, which is wrong for negative view coordinates. With b
// positive, -7 by 2 gives -3 here and -4 in FloorDiv.
int32_t CeilDiv(int32_t a, int32_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void DrawPlaneIntoPortPixels(PortPixelRecord* record, const LongRect& rect, const TTiledPlane* plane, int16_t mode,
                             const LongRect& source, int16_t zoom) {
  PlaneDrawingServices& services = ThePlaneDrawingServices();
  if (!services.forEachTilePiece || !services.magnifySamples || !services.reduceSamples || !services.convertStrip)
    RaiseFailure(kUnimplemented);
  if (record == nullptr) return;
  const int32_t width = rect.right - rect.left;
  // Never draws more rows than the record has, even if rect is taller.
  const int32_t height = std::min<int32_t>(rect.bottom - rect.top, record->bounds.bottom - record->bounds.top);
  if (width <= 0 || height <= 0) return;
  const bool reducing = zoom >= 2;
  // Zoom values from -1 to 1 all mean 1:1, which goes through the magnifying sampler with
  // magnitude 1.
  const int32_t magnitude = reducing ? zoom : std::max<int32_t>(1, -zoom);
  StripBuffer buffer;
  const int32_t stride = width + 2;
  // Two rows and two columns go to the border. With 65536 bytes and width 510 the stride is 512,
  // which leaves 128 - 2 = 126 rows a strip.
  const int32_t stripHeight = std::min<int32_t>(buffer.Size() / stride - 2, height);
  if (stripHeight < 1) RaiseFailure(kMemFullErr);  // not one row fits the buffer
  for (int32_t row = 0; row < height; row += stripHeight) {
    const int32_t rows = std::min(stripHeight, height - row);
    // Samples that no piece covers must read as 0, and the buffer still holds the previous strip.
    std::memset(buffer.Data(), 0, size_t(stride) * size_t(rows + 2));
    // The strip in view coordinates with its border of one sample, and the
    // plane area it shows. The border holds the true neighbours, so that the
    // converter sees no edge at the seams between strips.
    const LongRect view{rect.top + row - 1, rect.left - 1, rect.top + row + rows + 1, rect.right + 1};
    LongRect document;
    // The sign is opposite to zoom's because this goes from the view back to the plane.
    ScaleRectOutward(document, view, int16_t(reducing ? -magnitude : magnitude));
    document = Intersect(document, source);
    if (IsEmptyRect(document)) {
      // The cleared strip is still converted, so the record's rows are written even where the
      // source does not reach.
      services.convertStrip(buffer.Data(), stride, rows, width, record, row, mode);
      continue;
    }
    services.forEachTilePiece(plane, document, [&](const LongRect& piece, const uint8_t* samples, int rowStride) {
      if (samples == nullptr) return;  // no plane: nothing but the cleared strip
      // The view samples this piece gives.
      LongRect shown;
      if (reducing) {
        // A view sample k shows plane sample k * magnitude, so a piece gives those k whose product
        // lies inside it. Reducing by 3, a piece from 0 to 256 gives 0 to 85 and the next one
        // starts at 86, so no sample is missed or drawn twice.
        shown = {CeilDiv(piece.top, magnitude), CeilDiv(piece.left, magnitude), CeilDiv(piece.bottom, magnitude),
                 CeilDiv(piece.right, magnitude)};
      } else {
        shown = {piece.top * magnitude, piece.left * magnitude, piece.bottom * magnitude, piece.right * magnitude};
      }
      // A piece can cover more than the strip when scaled, and writing outside the view would
      // leave the buffer.
      shown = Intersect(shown, view);
      if (IsEmptyRect(shown)) return;
      uint8_t* out = buffer.Data() + size_t(shown.top - view.top) * size_t(stride) + size_t(shown.left - view.left);
      const int outRows = shown.bottom - shown.top, outColumns = shown.right - shown.left;
      if (reducing) {
        const uint8_t* in = samples + size_t(shown.top * magnitude - piece.top) * size_t(rowStride) +
                            size_t(shown.left * magnitude - piece.left);
        services.reduceSamples(in, rowStride, out, stride, outRows, outColumns, magnitude);
      } else {
        // The strip may begin partway through a magnified sample. At magnitude 4 with shown.top
        // 10, the first plane row is 2 and the phase 2, so row 2 fills two more output rows before
        // row 3 begins.
        const int32_t firstV = FloorDiv(shown.top, magnitude), firstH = FloorDiv(shown.left, magnitude);
        const uint8_t* in = samples + size_t(firstV - piece.top) * size_t(rowStride) + size_t(firstH - piece.left);
        services.magnifySamples(in, rowStride, out, stride, outRows, outColumns, magnitude,
                                shown.top - firstV * magnitude, shown.left - firstH * magnitude);
      }
    });
    {
      DisplayRoutineFlag flag;
      services.convertStrip(buffer.Data(), stride, rows, width, record, row, mode);
    }
  }
}
