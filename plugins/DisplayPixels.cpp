/*
 * Draws pixel maps to the screen or copies them out as 24-bit rows, through one path for both. The
 * public entries differ only in the Destination they build; Display then checks the request and
 * calls itself on bands and strips until a piece fits the band buffer. DrawPiece has FillPixels
 * gather and convert the samples into 32-bit pixels with colour in bytes 1 to 3, and sends these
 * on. The pieces share one static buffer, so a piece must be finished before the next begins.
 * Indexed and duotone maps also depend on the active image view, whose document supplies the
 * colour table.
 */
#include "plugins/DisplayPixels.h"

#include <algorithm>
#include <vector>

#include "color/ColorPixels.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/DrawingPort.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kStripColumns = 1024;
constexpr int32_t kCoordinateLimit = 32767;

// The document the active image view shows when it is of the mode.
const TImageDocument* ActiveDocumentOfMode(ImageMode mode) {
  // Neither a missing view nor a view without a document is an error here; both give null, which
  // FillPixels turns into a refusal.
  const TRasterView* view = ActiveImageView();
  const TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  return document != nullptr && document->Mode() == mode ? document : nullptr;
}

// The buffer outlives the calls and DrawPiece only ever enlarges it. A pointer into it holds until
// the next piece, which may move the storage and overwrites the pixels.
std::vector<uint8_t>& BandBuffer() {
  static std::vector<uint8_t> buffer;
  return buffer;
}

// Copies plane `plane` of the map's source rectangle into byte `byte` of
// every 32-bit pixel.
void CopySamples(const DisplayPixelMap& map, const LongRect& source, int32_t plane, int32_t byte, uint8_t* pixels) {
  const int32_t width = source.right - source.left;
  // The steps come from the map, so the same loop reads interleaved samples (column step 3, plane
  // step 1 for RGB) and separate planes (column step 1). The source is given in the map's own
  // coordinates, hence the subtraction of the bounds. The products are taken in 64 bits.
  const uint8_t* first = map.baseAddr + int64_t(source.top - map.bounds.top) * map.rowBytes +
                         int64_t(source.left - map.bounds.left) * map.colBytes + int64_t(plane) * map.planeBytes;
  for (int32_t v = source.top; v < source.bottom; ++v, first += map.rowBytes) {
    const uint8_t* s = first;
    uint8_t* d = pixels + int64_t(v - source.top) * width * 4 + byte;
    for (int32_t h = 0; h < width; ++h, s += map.colBytes, d += 4) *d = *s;
  }
}

// Fills the 32-bit pixels (colour in bytes 1 to 3) of one band; false when
// the map cannot be shown.
bool FillPixels(const DisplayPixelMap& map, const LongRect& source, uint8_t* pixels) {
  const int32_t count = (source.bottom - source.top) * (source.right - source.left);
  // Clearing first gives byte 0 a defined value in the modes that fill only bytes 1 to 3.
  std::fill(pixels, pixels + int64_t(count) * 4, uint8_t(0));
  switch (map.mode) {
    case kModeGrayscale:
    case kModeMultichannel:
      // The single sample goes into red, green and blue alike, which gives grey. A multichannel
      // map shows its first plane this way.
      for (int32_t b = 1; b <= 3; ++b) CopySamples(map, source, 0, b, pixels);
      return true;
    case kModeRGB:
      for (int32_t c = 0; c < 3; ++c) CopySamples(map, source, c, c + 1, pixels);
      return true;
    case kModeIndexed:
    case kModeDuotone: {
      const TImageDocument* document = ActiveDocumentOfMode(map.mode);
      // The map carries indices but no colours, so without a matching active document there is
      // nothing to look them up in. Row steps must also fit a signed 16-bit number in these two
      // modes.
      if (document == nullptr || map.matte != nullptr || map.rowBytes < -32768 || map.rowBytes > 32767) return false;
      CopySamples(map, source, 0, 1, pixels);
      // The table holds 256 reds, then 256 greens, then 256 blues. Index 5 therefore takes entries
      // 5, 261 and 517.
      const auto& table = document->ColorTable();
      for (int32_t p = 0; p < count; ++p) {
        uint8_t* pixel = pixels + int64_t(p) * 4;
        // The index is read before the loop below, because the red value overwrites it in byte 1.
        const uint8_t index = pixel[1];
        for (int c = 0; c < 3; ++c) pixel[1 + c] = table[size_t(c) * 256 + index];
      }
      return true;
    }
    case kModeCMYK:
      // Four inks need all four bytes, so this mode starts at byte 0; the conversion then works in
      // place.
      for (int32_t c = 0; c < 4; ++c) CopySamples(map, source, c, c, pixels);
      CmykPixelsToRgb(pixels, count);
      return true;
    case kModeLab:
      for (int32_t c = 0; c < 3; ++c) CopySamples(map, source, c, c + 1, pixels);
      LabPixelsToRgb(pixels, count);
      return true;
    default:
      return false;
  }
}

struct Destination {
  HDC dc = nullptr;
  // When set, this takes precedence over dc, and DrawPiece touches no device context.
  uint8_t* rows = nullptr;  // 24-bit rows instead of drawing
  int32_t rowBytes = 0;
};

bool DrawPiece(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column,
               const Destination& to) {
  const int32_t height = source.bottom - source.top, width = source.right - source.left;
  std::vector<uint8_t>& buffer = BandBuffer();
  // Taking the larger of the two sizes keeps the buffer from shrinking when a small last band
  // follows full ones.
  buffer.resize(std::max<size_t>(buffer.size(), size_t(height) * size_t(width) * 4));
  uint8_t* pixels = buffer.data();
  if (!FillPixels(map, source, pixels)) return false;
  if (to.rows != nullptr) {
    for (int32_t v = 0; v < height; ++v) {
      // Row and column are offsets into the caller's rows, at three bytes a pixel. The caller must
      // provide room for the whole rectangle, since its size is not passed in.
      uint8_t* d = to.rows + int64_t(row + v) * to.rowBytes + int64_t(column) * 3;
      const uint8_t* s = pixels + int64_t(v) * width * 4;
      for (int32_t h = 0; h < width; ++h, s += 4, d += 3) {
        d[0] = s[3];
        d[1] = s[2];
        d[2] = s[1];
      }
    }
    return true;
  }
  HDC dc = to.dc;
  if (dc == nullptr) {
    DrawingPort* port = GetCurrentPort();
    // The current port matters only when no device context was given; a port without pixels or
    // without a context refuses the piece.
    if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return false;
    dc = port->pixels->dc;
  }
  // Blue, green, red and a spare byte, as the screen takes them.
  for (int32_t p = 0; p < height * width; ++p) {
    uint8_t* pixel = pixels + int64_t(p) * 4;
    // Red and blue are saved first because the writes below replace bytes 1 and 3's partners in
    // place.
    const uint8_t red = pixel[1], blue = pixel[3];
    pixel[0] = blue;
    pixel[1] = pixel[2];
    pixel[2] = red;
    pixel[3] = 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Source and destination sizes are equal, so nothing is scaled. Pixels of 32 bits also meet the
  // four-byte row alignment of bitmaps without padding.
  StretchDIBits(dc, column, row, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
  return true;
}

bool Display(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column, const Destination& to) {
  if (map.version > 1 || map.baseAddr == nullptr) return false;
  // This host shows the samples themselves; masks and mattes are not
  // composed here.
  if (map.version == 1 && (map.matte != nullptr || map.masks != nullptr)) return false;
  const int32_t height = source.bottom - source.top, width = source.right - source.left;
  // The sums are made in 64 bits, so a huge width cannot wrap round and pass. These limits hold
  // for copying into rows as well as for drawing.
  if (width < 1 || height < 1 || column < -kCoordinateLimit || row < -kCoordinateLimit ||
      int64_t(column) + width > kCoordinateLimit || int64_t(row) + height > kCoordinateLimit)
    return false;
  // CopySamples relies on this: it forms addresses from the source without testing them again.
  if (!map.bounds.ContainsRect(source)) return false;
  const int32_t stripWidth = std::min(width, kStripColumns);
  // With a band of 1048576 bytes and a source 2000 wide, the strip is 1024 and a band has 1048576
  // / 4 / 1024 = 256 rows. A source of 600 rows goes in bands of 256, 256 and 88. The lower limit
  // of 1 keeps the loop below moving.
  const int32_t bandRows = std::clamp(DisplayPixelsBandBytes() / 4 / stripWidth, 1, height);
  if (bandRows < height) {
    for (int32_t top = source.top; top < source.bottom; top += bandRows) {
      const LongRect band{top, source.left, std::min(top + bandRows, source.bottom), source.right};
      // The destination row moves with the band. A refusal stops the loop, but bands already drawn
      // stay drawn.
      if (!Display(map, band, row + (top - source.top), column, to)) return false;
    }
    return true;
  }
  if (width > kStripColumns) {
    // Only a source that already fits one band in height arrives here, so a strip needs no further
    // cutting. A width of 2000 gives strips of 1024 and 976.
    for (int32_t left = source.left; left < source.right; left += kStripColumns) {
      const LongRect strip{source.top, left, source.bottom, std::min(left + kStripColumns, source.right)};
      if (!Display(map, strip, row, column + (left - source.left), to)) return false;
    }
    return true;
  }
  return DrawPiece(map, source, row, column, to);
}

}  // namespace

int32_t DisplayPixelsBandBytes() {
  const int32_t page = VMPageSize();
  // One megabyte serves while the page size is not positive.
  return page > 0 ? page : 1 << 20;
}

bool DisplayPixels(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column, HDC dc) {
  Destination to;
  to.dc = dc;
  return Display(map, source, row, column, to);
}

bool DisplayPixelsWithoutView(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column) {
  return DisplayPixels(map, source, row, column, nullptr);
}

bool DisplayPixelsTiled(const DisplayPixelMap& map, const LongRect& source, int32_t row, int32_t column,
                        uint8_t* rows, int32_t rowBytes) {
  // Null rows must be refused here, because a Destination without rows means drawing into a
  // context or the current port.
  if (rows == nullptr) return false;
  Destination to;
  to.rows = rows;
  to.rowBytes = rowBytes;
  return Display(map, source, row, column, to);
}

void InstallDisplayPixels() {
  DisplayPixelsEntries& entries = GetDisplayPixelsEntries();
  entries.withoutView = DisplayPixelsWithoutView;
  entries.tiled = DisplayPixelsTiled;
}
