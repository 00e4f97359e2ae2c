/*
 * Copies pixel rectangles between ports, pixel records and one-bit bitmaps, with scaling, transfer
 * modes, clipping, dithering and printing. A transfer resolves both descriptors to a record and an
 * offset, loads the source's buffer into its GDI bitmap, blits between the device contexts and
 * reads the destination's bitmap back into its buffer. A printer destination leaves that path
 * early and gets its rows through StretchDIBits. The masked transfer is built from three plain
 * ones whose order matters. One process-wide state holds the shared one-bit record and the cached
 * driver answers, so a one-bit bitmap is valid there only until the next one is loaded.
 */
#include "toolbox/PixelTransfer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/Gdi.h"
#include "toolbox/ColorTable.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/PortServices.h"
#include "toolbox/Failure.h"
#include "toolbox/IniFlags.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PixelRecordPacking.h"
#include "toolbox/PortRegion.h"
#include "toolbox/StandardColorTables.h"

namespace {

// Also the limit for one converted band in UploadPortPixels.
constexpr size_t kScratchBytes = 65536;
// Destination AND NOT source: a set source bit clears the destination bit, a zero bit leaves it.
constexpr DWORD kBicRop = 0x220326;

// The two optionals are empty until the first upload of their kind asks the driver. That first
// answer then serves for each later destination, whatever its device context.
struct TransferState {
  std::vector<uint8_t> scratch;
  PortPixelRecord oneBit;  // the record one-bit bitmaps are loaded into
  bool oneBitReady = false;
  std::optional<bool> takesTopDownBitFields;
  std::optional<bool> takesTopDownIndexed;
};

TransferState& State() {
  static TransferState state;
  return state;
}

// Points the shared record at the bitmap's buffer without copying pixels, and leaves the record's
// device context and GDI bitmap in place for reuse. The flag goes into the same field as the row
// length, so lengths must be read through RowBytesOf.
PortPixelRecord* LoadOneBit(const OneBitBitmap& bitmap) {
  TransferState& state = State();
  if (!state.oneBitReady) ResetTransferPixelRecord();
  PortPixelRecord& record = state.oneBit;
  record.baseAddress = bitmap.baseAddress;
  record.rowBytes = uint16_t(bitmap.rowBytes | kPixelRecordFlag);
  record.bounds = bitmap.bounds;
  return &record;
}

// The port stays null unless the descriptor held one; the offset is where the rectangle starts in
// the record's device context.
struct Resolved {
  PortPixelRecord* record = nullptr;
  DrawingPort* port = nullptr;
  POINT offset{0, 0};
  bool oneBit = false;
};

// A port's rectangle is already in device context coordinates, while a record or bitmap has its
// bounds origin taken off: with bounds.left 100, a rectangle starting at 130 gives an offset of
// 30. The port and record pointers in a descriptor must not be null, as they are followed at once.
Resolved Resolve(const PixelDescriptor& d, const ShortRect& rect) {
  Resolved r;
  if (auto* port = std::get_if<DrawingPort*>(&d)) {
    r.port = *port;
    r.record = (*port)->pixels;
    r.offset = {rect.left, rect.top};
  } else if (auto* record = std::get_if<PortPixelRecord*>(&d)) {
    r.record = *record;
    r.offset = {rect.left - (*record)->bounds.left, rect.top - (*record)->bounds.top};
  } else {
    OneBitBitmap* bitmap = std::get<OneBitBitmap*>(d);
    r.record = LoadOneBit(*bitmap);
    r.oneBit = true;
    r.offset = {rect.left - bitmap->bounds.left, rect.top - bitmap->bounds.top};
  }
  return r;
}

int RowBytesOf(const PortPixelRecord* record) { return record->rowBytes & kRowBytesMask; }
int RowsOf(const PortPixelRecord* record) { return record->bounds.bottom - record->bounds.top; }

// Brings the bitmap's pixels back into the record's own buffer after a
// transfer drew into the bitmap. The bitmap can be taller than the buffer (it
// is kept while records shrink), so only the buffer's rows are read. A direct
// colour buffer is laid out x R G B, which the device's own layout is not: it
// is read through the same bit fields the upload used.
void ReadBitsBack(PortPixelRecord* record) {
  // A record without a buffer has its pixels in the bitmap alone, so there is nothing to bring
  // back.
  if (record->baseAddress == nullptr || record->bitmap == nullptr) return;
  const int rows = std::min<int>(RowsOf(record), record->bitmapHeight);
  if (rows <= 0) return;
  if (record->pixelType == 16 && record->pixelSize == 32) {
    // The negative height asks for the top row first, as the buffer is laid out. Read as a
    // little-endian word, the bytes x R G B put red in bits 8 to 15, green in 16 to 23 and blue in
    // 24 to 31.
    struct {
      BITMAPINFOHEADER header;
      DWORD masks[3];
    } info{{sizeof(BITMAPINFOHEADER), record->bitmapWidth, -rows, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0},
           {0x0000FF00, 0x00FF0000, 0xFF000000}};
    GetDIBits(record->dc, record->bitmap, 0, UINT(rows), record->baseAddress, reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    return;
  }
  // Other formats are copied raw, with no colour conversion.
  GetBitmapBits(record->bitmap, LONG(RowBytesOf(record)) * rows, record->baseAddress);
}

// The DIB header and colour slots of a table, contiguous.
std::vector<uint8_t> DibInfoOf(const ColorTable* table, int width, int height, int bits) {
  // A table without device colours is replaced by the standard one-bit table, whose deviceInfo is
  // then followed unchecked.
  const ColorTable* t = table != nullptr && table->deviceInfo ? table : GetStandardColorTable(StandardTable::OneBit);
  const DeviceColorInfo& info = *t->deviceInfo;
  // At least 1024 bytes of slots, room for 256 four-byte colours, follow the 40-byte header. The
  // driver query in UploadPortPixels passes 1064 bytes and relies on this even for a two-colour
  // table.
  std::vector<uint8_t> bytes(sizeof(BITMAPINFOHEADER) + std::max<size_t>(info.slots.size(), 1024), 0);
  BITMAPINFOHEADER header = info.header;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  // Positive here, which means bottom row first; the caller negates it for a top-down upload.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = WORD(bits);
  header.biCompression = BI_RGB;
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, info.slots.data(), info.slots.size());
  return bytes;
}

BITMAPINFO* AsInfo(std::vector<uint8_t>& bytes) { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }

}  // namespace

// Holds the hooks for dithering, print cancelling and the tool cursor. The code here tests each
// hook before calling it; a dither that is needed but not set raises a failure, the others are
// passed over.
PixelTransferServices& ThePixelTransferServices() {
  static PixelTransferServices services;
  return services;
}

// Mode 27 whitens the rectangle whatever the source holds. Modes not listed, dither copy among
// them, become a plain copy.
DWORD RasterOpForTransferMode(int16_t mode) {
  switch (mode) {
    case 1: return SRCPAINT;
    case 2: return SRCINVERT;
    case 3: return kBicRop;
    case 7: return SRCAND;
    case 27: return WHITENESS;
    default: return SRCCOPY;
  }
}

// Gives the one-bit record fresh fields and marks it ready. Its GDI objects are released by
// ReleaseTransferPixelRecord, not here.
void ResetTransferPixelRecord() {
  TransferState& state = State();
  state.oneBit = PortPixelRecord{};
  state.oneBit.pixelSize = 1;
  state.oneBit.componentCount = 1;
  state.oneBit.componentSize = 1;
  state.oneBit.colorTable = nullptr;
  state.oneBitReady = true;
}

// A second call does nothing, and the next one-bit transfer sets the record up again through
// LoadOneBit.
void ReleaseTransferPixelRecord() {
  TransferState& state = State();
  if (!state.oneBitReady) return;
  ReleasePortPixelsGdiObjects(&state.oneBit);
  state.oneBitReady = false;
}

void PackXrgbRowToBgr(const uint8_t* source, uint8_t* destination, int32_t pixels) {
  PackLongsTo24Reversed(source, destination, pixels);
}

// Turns top-down rows into a bottom-up band: of 4 rows, source row 0 lands in row 3. The padded
// row length must be at least pixels * 3; for 5 pixels it is 16, so 15 bytes are colour and the
// last one is zeroed.
void ConvertXrgbBandToBgrDib(const uint8_t* source, int32_t sourceRowBytes, int32_t rows, int32_t pixels,
                             uint8_t* destination, int32_t paddedRowBytes) {
  for (int32_t i = 0; i < rows; ++i) {
    uint8_t* out = destination + size_t(rows - 1 - i) * size_t(paddedRowBytes);
    PackXrgbRowToBgr(source + size_t(i) * size_t(sourceRowBytes), out, pixels);
    std::memset(out + pixels * 3, 0, size_t(paddedRowBytes - pixels * 3));
  }
}

// Swaps rows from both ends inwards; with 5 rows two pairs change places and the middle one stays.
// A second call restores the first order, which UploadPortPixels relies on.
void FlipRowsInPlace(uint8_t* buffer, int32_t rowBytes, int32_t rows) {
  std::vector<uint8_t> scratch(size_t(std::max(rowBytes, 0)));
  for (int32_t i = 0; i < rows / 2; ++i) {
    uint8_t* a = buffer + size_t(i) * size_t(rowBytes);
    uint8_t* b = buffer + size_t(rows - 1 - i) * size_t(rowBytes);
    std::memcpy(scratch.data(), a, size_t(rowBytes));
    std::memcpy(a, b, size_t(rowBytes));
    std::memcpy(b, scratch.data(), size_t(rowBytes));
  }
}

// Loads the source's buffer into its GDI bitmap, making or enlarging that bitmap first. The result
// is true only when the pixels were also drawn into the destination here, so the caller must skip
// its own blit; false means the blit is still to be done. The source needs a device context and a
// buffer before the call.
bool UploadPortPixels(PortPixelRecord* source, PortPixelRecord* destination, POINT sourceOffset,
                      POINT destinationOffset, int width, int height, DWORD, int16_t mode) {
  TransferState& state = State();
  const bool direct = source->pixelType == 16;
  const ColorTable* table = source->colorTable;
  // This comes down to direct colour, or a table with device colours; anything else goes through
  // SetBitmapBits.
  const bool dib = (table != nullptr && table->deviceInfo && (destination->pixelSize <= 8 || !direct)) || direct;
  const int rowBytes = RowBytesOf(source);
  // Taken from the row length and not from the bounds, so padding counts as pixels: 8 bytes of
  // 4-bit pixels give 16. The lower limit of 1 keeps a zero depth from dividing by zero.
  const int bitmapWidth = rowBytes * 8 / std::max<int>(1, source->pixelSize);
  const int bitmapHeight = RowsOf(source);
  // A bitmap of the right width that is taller than needed is kept, so a record that shrinks and
  // grows again does not remake it each time.
  if (source->bitmap == nullptr || source->bitmapWidth != bitmapWidth || source->bitmapHeight < bitmapHeight) {
    HBITMAP made = source->pixelSize == DisplayDepth() || dib
                       ? CreateCompatibleBitmap(destination->dc, bitmapWidth, bitmapHeight)
                       : CreateBitmap(bitmapWidth, bitmapHeight, 1, UINT(source->pixelSize), nullptr);
    if (made == nullptr) RaiseFailure(kMemFullErr);
    HGDIOBJ displaced = SelectObject(source->dc, made);
    if (source->bitmap != nullptr) {
      // What comes out of the device context must be the record's own old bitmap. It is deleted
      // only after the new one has taken its place, because GDI does not delete a bitmap that is
      // still selected.
      if (displaced != source->bitmap) RaiseFailure(kUnimplemented);
      DeleteObject(source->bitmap);
    } else {
      // The object the device context came with is remembered; it is selected again whenever the
      // bitmap has to be out of the context.
      source->displacedObject = displaced;
    }
    source->bitmap = made;
    source->bitmapWidth = int16_t(bitmapWidth);
    source->bitmapHeight = int16_t(bitmapHeight);
    source->bitmapDepth = source->pixelSize;
  }
  const bool paletteDisplay = DisplayDepth() <= 8;
  if (dib) {
    // Device-independent rows are whole 32-bit words, so a row of 6 bytes would shift each row
    // after it.
    if (rowBytes & 3) RaiseFailure(kUnimplemented);
    // SetDIBits needs a bitmap that is not selected into a device context, so it is taken out here
    // and selected again after the upload.
    SelectObject(source->dc, source->displacedObject);
    HPALETTE oldPalette = paletteDisplay && AppPalette() != nullptr ? SelectPalette(destination->dc, AppPalette(), FALSE) : nullptr;
    auto* bits = static_cast<uint8_t*>(source->baseAddress);
    if (direct) {
      // Asked once, with the first direct-colour bitmap as the example. The low bit of the answer
      // says whether the driver can set such a top-down bit field bitmap.
      if (!state.takesTopDownBitFields) {
        struct {
          BITMAPINFOHEADER header;
          DWORD masks[3];
        } query{{sizeof(BITMAPINFOHEADER), bitmapWidth, -bitmapHeight, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0},
                {0x0000FF00, 0x00FF0000, 0xFF000000}};
        DWORD answer = 0;
        ExtEscape(destination->dc, QUERYDIBSUPPORT, sizeof query, &query, sizeof answer, &answer);
        state.takesTopDownBitFields = (answer & 1) != 0;
      }
      if (*state.takesTopDownBitFields) {
        struct {
          BITMAPINFOHEADER header;
          DWORD masks[3];
        } info{{sizeof(BITMAPINFOHEADER), bitmapWidth, -bitmapHeight, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0},
               {0x0000FF00, 0x00FF0000, 0xFF000000}};
        SetDIBits(destination->dc, source->bitmap, 0, UINT(bitmapHeight), bits, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS);
      } else {
        // Three bytes a pixel, rounded up to a multiple of 4: 5 pixels take 15 bytes and are
        // padded to 16.
        const int padded = (bitmapWidth * 3 + 3) & ~3;
        // As many rows as fit the scratch size, but at least one: 640 pixels take 1920 bytes a
        // row, so 34 rows go at a time. The ini flag forces single rows.
        const int band = GetIniFlag(kIniFlagOneScanLine) != 0 ? 1 : std::max(1, int(kScratchBytes) / padded);
        if (state.scratch.size() < kScratchBytes) state.scratch.resize(kScratchBytes);
        BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), bitmapWidth, bitmapHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint8_t> bandBuffer;
        for (int done = 0; done < bitmapHeight;) {
          const int rows = std::min(band, bitmapHeight - done);
          bandBuffer.resize(size_t(rows) * size_t(padded));
          ConvertXrgbBandToBgrDib(bits + size_t(done) * size_t(rowBytes), rowBytes, rows, bitmapWidth,
                                  bandBuffer.data(), padded);
          SetDIBits(destination->dc, source->bitmap, UINT(bitmapHeight - done - rows), UINT(rows), bandBuffer.data(),
                    reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
          done += rows;
        }
      }
    } else {
      // Without device colours of its own the record takes the one-bit table's.
      ColorTable* colours = source->colorTable != nullptr && source->colorTable->deviceInfo
                                ? source->colorTable
                                : GetStandardColorTable(StandardTable::OneBit);
      // Stale device colours are renewed before DibInfoOf copies them.
      if (colours != nullptr && colours->deviceInfo && ColorTableNeedsUpdate(colours))
        UpdateColorTableDeviceInfo(colours);
      std::vector<uint8_t> info = DibInfoOf(colours, bitmapWidth, bitmapHeight, source->pixelSize);
      AsInfo(info)->bmiHeader.biSizeImage = DWORD(rowBytes * bitmapHeight);
      // On a palette display GDI reads the colour slots as 16-bit palette indexes, otherwise as
      // colours.
      const UINT usage = paletteDisplay ? DIB_PAL_COLORS : DIB_RGB_COLORS;
      if (!state.takesTopDownIndexed) {
        // The height is negated in a copy, so info stays bottom-up for a driver that refuses
        // top-down rows.
        std::vector<uint8_t> query = info;
        AsInfo(query)->bmiHeader.biHeight = -bitmapHeight;
        DWORD answer = 0;
        ExtEscape(destination->dc, QUERYDIBSUPPORT, 1064, query.data(), sizeof answer, &answer);
        state.takesTopDownIndexed = (answer & 1) != 0;
      }
      if (*state.takesTopDownIndexed) {
        AsInfo(info)->bmiHeader.biHeight = -bitmapHeight;
        SetDIBits(destination->dc, source->bitmap, 0, UINT(bitmapHeight), bits, AsInfo(info), usage);
      } else {
        // The caller's own buffer is turned upside down for the call and turned back right after,
        // so it must be writable and must not be read by others meanwhile.
        FlipRowsInPlace(bits, rowBytes, bitmapHeight);
        SetDIBits(destination->dc, source->bitmap, 0, UINT(bitmapHeight), bits, AsInfo(info), usage);
        FlipRowsInPlace(bits, rowBytes, bitmapHeight);
      }
    }
    if (oldPalette != nullptr) SelectPalette(destination->dc, oldPalette, FALSE);
    SelectObject(source->dc, source->bitmap);
  } else {
    int bytes = rowBytes;
    if (source->pixelSize == 4) bytes = (bytes + 7) & ~7;
    SetBitmapBits(source->bitmap, DWORD(bitmapHeight * bytes), source->baseAddress);
  }
  // One-bit bic onto 8 bits is put together in a temporary bitmap: first NOT source, then AND
  // destination, then one copy back. A source byte of 0xF0 over 0xFF gives 0x0F.
  if (source->pixelSize == 1 && destination->pixelSize == 8 && mode == kTransferBic) {
    HDC temporary = CreateCompatibleDC(destination->dc);
    HBITMAP bitmap = CreateCompatibleBitmap(destination->dc, width, height);
    HGDIOBJ old = SelectObject(temporary, bitmap);
    BitBlt(temporary, 0, 0, width, height, source->dc, sourceOffset.x, sourceOffset.y, NOTSRCCOPY);
    BitBlt(temporary, 0, 0, width, height, destination->dc, destinationOffset.x, destinationOffset.y, SRCAND);
    BitBlt(destination->dc, destinationOffset.x, destinationOffset.y, width, height, temporary, 0, 0, SRCCOPY);
    SelectObject(temporary, old);
    DeleteObject(bitmap);
    DeleteDC(temporary);
    return true;
  }
  return false;
}

namespace {

// Copies the source rectangle's rows out of the record's buffer, cut to the
// page, and draws them with StretchDIBits.
void PrintRows(PortPixelRecord* source, PortPixelRecord* destination, ShortRect sourceRect,
               ShortRect destinationRect, std::vector<uint8_t>& rows, int rowBytes, int width,
               std::vector<uint8_t>& info) {
  HDC printer = destination->dc;
  const int pageRight = GetDeviceCaps(printer, HORZRES), pageBottom = GetDeviceCaps(printer, VERTRES);
  // Cut the destination to the page and the source by as many pixels.
  auto cut = [](int16_t& d1, int16_t& d2, int16_t& s1, int16_t& s2, int low, int high) {
    // The rectangles are this function's own copies. A destination from -20 to 180 with a source
    // from 0 to 200 becomes 0 to 180 with a source from 20 to 200.
    if (d1 < low) {
      s1 = int16_t(s1 + (low - d1));
      d1 = int16_t(low);
    }
    if (d2 > high) {
      s2 = int16_t(s2 - (d2 - high));
      d2 = int16_t(high);
    }
  };
  cut(destinationRect.left, destinationRect.right, sourceRect.left, sourceRect.right, 0, pageRight);
  cut(destinationRect.top, destinationRect.bottom, sourceRect.top, sourceRect.bottom, 0, pageBottom);
  // Nothing of the picture falls on the page.
  if (destinationRect.right <= destinationRect.left || destinationRect.bottom <= destinationRect.top) return;
  const int height = RowsOf(source);
  // The header below has a positive height, so the bottom row must come first. The rows belong to
  // the caller's working copy and are left flipped.
  FlipRowsInPlace(rows.data(), rowBytes, height);
  AsInfo(info)->bmiHeader.biWidth = width;
  AsInfo(info)->bmiHeader.biHeight = height;
  const int sx = sourceRect.left - source->bounds.left;
  const int syTop = sourceRect.top - source->bounds.top;
  const int sh = sourceRect.bottom - sourceRect.top;
  // The source's vertical position counts from the bottom row: in 100 rows, a part 30 high that
  // starts 10 from the top begins at 100 - 10 - 30 = 60.
  StretchDIBits(printer, destinationRect.left, destinationRect.top, destinationRect.right - destinationRect.left,
                destinationRect.bottom - destinationRect.top, sx, height - syTop - sh, sourceRect.right - sourceRect.left,
                sh, rows.data(), AsInfo(info), DIB_RGB_COLORS, SRCCOPY);
}

// The current port's clip opened for the printing path and put back after.
struct OpenPrinterClip {
  // Works on the current port, which need not be the destination of the transfer. SelectClipRgn
  // takes a copy of the region, so it can be deleted at once.
  OpenPrinterClip() {
    port = GetCurrentPort();
    if (port != nullptr && port->pixels->dc != nullptr) {
      HRGN all = CreateRectRgn(-32000, -32000, 32000, 32000);
      SelectClipRgn(port->pixels->dc, all);
      DeleteObject(all);
    }
  }
  // Runs on each way out, so a cancelled print gets its clip back as well.
  ~OpenPrinterClip() {
    if (port != nullptr) ApplyPortClip(port, nullptr);
  }
  DrawingPort* port;
};

// Without a hook nothing counts as cancelled.
bool PrintCancelled() {
  auto& services = ThePixelTransferServices();
  return services.printAborted && services.printAborted();
}

}  // namespace

// Prints from a copy of the buffer because PrintRows flips the rows it is given. The bitmap is
// declared as wide as the whole row, rowBytes * 8 pixels, and the source rectangle picks the
// columns.
void PrintOneBitPixels(PortPixelRecord* source, PortPixelRecord* destination, const ShortRect& sourceRect,
                       const ShortRect& destinationRect) {
  OpenPrinterClip clip;
  const int rowBytes = RowBytesOf(source), height = RowsOf(source);
  if (source->baseAddress == nullptr || height <= 0) return;
  std::vector<uint8_t> rows(static_cast<uint8_t*>(source->baseAddress),
                            static_cast<uint8_t*>(source->baseAddress) + size_t(rowBytes) * size_t(height));
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 8, 0);
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), rowBytes * 8, height, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  std::memcpy(info.data(), &header, sizeof header);
  // A 0 bit therefore prints black and a 1 bit white, whatever colour table the record has.
  const uint8_t colors[8] = {0, 0, 0, 0, 255, 255, 255, 0};  // black, white
  std::memcpy(info.data() + sizeof header, colors, 8);
  if (PrintCancelled()) return;
  PrintRows(source, destination, sourceRect, destinationRect, rows, rowBytes, rowBytes * 8, info);
}

// Direct colour is packed to 24 bits; other records are taken as 8-bit indexes with their colour
// table. Cancelling is looked for after each packed row and once before printing, and then nothing
// is sent.
void PrintDeepPixels(PortPixelRecord* source, PortPixelRecord* destination, const ShortRect& sourceRect,
                     const ShortRect& destinationRect) {
  OpenPrinterClip clip;
  const int rowBytes = RowBytesOf(source), height = RowsOf(source);
  if (source->baseAddress == nullptr || height <= 0) return;
  const auto* bits = static_cast<const uint8_t*>(source->baseAddress);
  const int width = source->bounds.right - source->bounds.left;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 1024, 0);
  int dibRowBytes;
  if (source->pixelType == 16) {
    dibRowBytes = (width * 3 + 3) & ~3;
    // Filled with zeros first, as the packing leaves the padding at the end of a row untouched.
    rows.assign(size_t(dibRowBytes) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
      PackXrgbRowToBgr(bits + size_t(y) * size_t(rowBytes), rows.data() + size_t(y) * size_t(dibRowBytes), width);
      if (PrintCancelled()) return;
    }
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(info.data(), &header, sizeof header);
  } else {
    dibRowBytes = rowBytes;
    rows.assign(bits, bits + size_t(rowBytes) * size_t(height));
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), rowBytes, height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    std::memcpy(info.data(), &header, sizeof header);
    const ColorTable* table = source->colorTable;
    // Colour parts are 16 bits wide and the high byte is kept, so 0x8000 becomes 0x80. The order
    // is blue, green, red, and slots past the table's end stay black.
    for (int i = 0; table != nullptr && i < 256 && i < table->EntryCount(); ++i) {
      uint8_t* q = info.data() + sizeof header + size_t(i) * 4;
      const ColorSpec& e = table->entries[size_t(i)];
      q[0] = uint8_t(e.blue >> 8);
      q[1] = uint8_t(e.green >> 8);
      q[2] = uint8_t(e.red >> 8);
    }
  }
  if (PrintCancelled()) return;
  PrintRows(source, destination, sourceRect, destinationRect, rows, dibRowBytes,
            source->pixelType == 16 ? width : rowBytes, info);
}

// Returns 0 on each normal way out; trouble is raised as a failure instead. The destination must
// already have a device context, while a source without one is given one here.
int16_t TransferPortPixelsRect(const PixelDescriptor& sourceDescriptor, const PixelDescriptor& destinationDescriptor,
                               const ShortRect& sourceRect, const ShortRect& destinationRect, int16_t mode,
                               const PortRegion* mask) {
  // The tool cursor comes off the screen first and is drawn again at the
  // end; pixels copied over it would make its next erase leave a ghost.
  if (DrawingPortServices().eraseToolCursor) DrawingPortServices().eraseToolCursor();
  TransferState& state = State();
  // On a palette display with a palette other than the default one, dithering gives way to a plain
  // copy unless the scratch port is redirected. This comes before the raster operation is chosen,
  // which depends on the mode.
  if (mode == kTransferDitherCopy && DisplayDepth() <= 8 && AppPalette() != DefaultAppPalette() &&
      !IsScratchPortRedirected())
    mode = kTransferCopy;
  if (state.scratch.empty()) state.scratch.resize(kScratchBytes);
  const DWORD rop = RasterOpForTransferMode(mode);

  Resolved dst = Resolve(destinationDescriptor, destinationRect);
  PortPixelRecord* d = dst.record;
  // A one-bit destination's bitmap may be older than its buffer, so it is refreshed first; modes
  // such as or and xor combine with what is there.
  if (dst.oneBit && d->baseAddress != nullptr && d->bitmap != nullptr)
    SetBitmapBits(d->bitmap, DWORD(RowBytesOf(d) * RowsOf(d)), d->baseAddress);
  if (d->dc == nullptr) RaiseFailure(kUnimplemented);
  if (mask != nullptr) {
    // A port has the mask applied through ApplyPortClip; a bare record has no port, so the region
    // is selected directly.
    if (dst.port != nullptr) ApplyPortClip(dst.port, mask);
    else SelectClipRgn(d->dc, mask->region);
  }
  Resolved src = Resolve(sourceDescriptor, sourceRect);
  PortPixelRecord* s = src.record;
  if (d->printerFlag) {
    if (s->pixelSize == 1) PrintOneBitPixels(s, d, sourceRect, destinationRect);
    else PrintDeepPixels(s, d, sourceRect, destinationRect);
    return 0;
  }
  bool bound = false;
  if (s->dc == nullptr) {
    // A window's context is only borrowed and is given back near the end. For other sources a
    // memory context is made and stays in the record for later transfers.
    if (s->window != nullptr && src.port != nullptr) {
      BindPortDC(src.port);
      bound = true;
    } else {
      s->dc = CreateCompatibleDC(nullptr);
      s->dcKept = 1;
    }
  }
  // Mode 64: direct colour dithered into the destination's depth first.
  std::vector<uint8_t> dithered;
  // The source's own fields come back however the transfer ends: a failure
  // must not leave it over the freed dither buffer.
  struct SavedSource {
    // A null record means that nothing is saved, so Restore can be called at any time.
    PortPixelRecord* record = nullptr;
    void* base = nullptr;
    int16_t pixelSize = 0, pixelType = 0;
    uint16_t rowBytes = 0;
    ColorTable* colorTable = nullptr;
    void Restore() {
      if (record == nullptr) return;
      record->baseAddress = base;
      record->pixelSize = pixelSize;
      record->pixelType = pixelType;
      record->rowBytes = rowBytes;
      record->colorTable = colorTable;
      // Cleared so that the destructor does not write the old fields a second time.
      record = nullptr;
    }
    // Declared after the dither buffer, the saved fields are destroyed before it, so the record
    // never points at freed memory.
    ~SavedSource() { Restore(); }
  } saved;
  if (mode == kTransferDitherCopy && d->pixelSize <= 8 && s->pixelType == 16 && s->baseAddress != nullptr) {
    const int width = s->bounds.right - s->bounds.left, rows = RowsOf(s);
    int newRowBytes;
    PixelTransferServices::Dither dither;
    if (d->pixelSize == 4) {
      // Two pixels a byte, rounded up to 8 bytes: 21 pixels need 11 bytes and get 16.
      newRowBytes = (((width + 1) / 2) + 7) & ~7;
      dither = ThePixelTransferServices().ditherTo4;
    } else if (d->pixelSize == 8) {
      // Whole 32-bit words a row: the rows are uploaded as a device-independent bitmap.
      newRowBytes = (width + 3) & ~3;
      dither = ThePixelTransferServices().ditherTo8;
    } else {
      RaiseFailure(kUnimplemented);
    }
    if (!dither) RaiseFailure(kUnimplemented);
    dithered.assign(size_t(newRowBytes) * size_t(rows), 0);
    // The last two arguments are the destination's position within an 8 by 8 cell; a left edge of
    // 21 gives 5.
    dither(static_cast<const uint8_t*>(s->baseAddress), dithered.data(), rows, width, RowBytesOf(s), newRowBytes,
           destinationRect.left & 7, destinationRect.top & 7);
    saved.base = s->baseAddress;
    saved.pixelSize = s->pixelSize;
    saved.pixelType = s->pixelType;
    saved.rowBytes = s->rowBytes;
    saved.colorTable = s->colorTable;
    // Set last, once the other fields are filled, since this is what arms Restore.
    saved.record = s;
    s->baseAddress = dithered.data();
    s->pixelSize = d->pixelSize;
    s->pixelType = 0;
    // Only the length part is replaced; the flag bits in the same field stay.
    s->rowBytes = uint16_t((s->rowBytes & ~kRowBytesMask) | newRowBytes);
    // The 8-bit dither gives indexes of the colour cube that follows the ten
    // low static colours; a direct-colour source's own table (the one-bit
    // one) would turn them all black wherever the indexes are taken as
    // colours rather than as palette slots.
    if (d->pixelSize == 8) s->colorTable = SharedEightBitColorTable();
  }
  const int dw = destinationRect.right - destinationRect.left, dh = destinationRect.bottom - destinationRect.top;
  const int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
  bool done = false;
  // A source without a buffer skips the upload and is blitted from what its device context already
  // holds.
  if (s->baseAddress != nullptr)
    done = UploadPortPixels(s, d, src.offset, dst.offset, dw, dh, rop, mode);
  // The dithered pixels are in the bitmap by now, so the buffer can go. From here pixelSize is
  // again the source's own depth, which the test for index colours reads.
  saved.Restore();
  if (!done) {
    // GDI gives the 0 bits of a monochrome source the text colour and the 1 bits the background
    // colour, so here they take palette entries 0 and 255. The old colours are put back after the
    // blit.
    const bool indexColours = s->pixelSize == 1 && d->pixelSize == 8 && mode == kTransferXor;
    COLORREF oldText = 0, oldBack = 0;
    if (indexColours) {
      oldText = SetTextColor(d->dc, PALETTEINDEX(0));
      oldBack = SetBkColor(d->dc, PALETTEINDEX(255));
    }
    if (dw == sw && dh == sh) {
      BitBlt(d->dc, dst.offset.x, dst.offset.y, dw, dh, s->dc, src.offset.x, src.offset.y, rop);
    } else {
      // Scaling into a window on a palette display needs the application palette in both contexts;
      // the old ones are selected again afterwards.
      const bool palettes = d->window != nullptr && DisplayDepth() <= 8 && AppPalette() != nullptr;
      HPALETTE oldD = palettes ? SelectPalette(d->dc, AppPalette(), FALSE) : nullptr;
      HPALETTE oldS = palettes ? SelectPalette(s->dc, AppPalette(), FALSE) : nullptr;
      StretchBlt(d->dc, dst.offset.x, dst.offset.y, dw, dh, s->dc, src.offset.x, src.offset.y, sw, sh, rop);
      if (oldD != nullptr) SelectPalette(d->dc, oldD, FALSE);
      if (oldS != nullptr) SelectPalette(s->dc, oldS, FALSE);
    }
    if (indexColours) {
      SetTextColor(d->dc, oldText);
      SetBkColor(d->dc, oldBack);
    }
  }
  if (mask != nullptr) {
    if (dst.port != nullptr) {
      // A null mask goes back to the port's own clip; a bare record gets a region wide enough to
      // count as open.
      ApplyPortClip(dst.port, nullptr);
    } else {
      HRGN all = CreateRectRgn(-32000, -32000, 32000, 32000);
      SelectClipRgn(d->dc, all);
      DeleteObject(all);
    }
  }
  if (bound) {
    UnbindPortDC(src.port);
    // Cleared so that the next transfer binds the window again instead of using a context that was
    // given back.
    s->dc = nullptr;
  }
  // The buffer must follow the bitmap: the next transfer from this record uploads the buffer again
  // and would otherwise wipe out what was just drawn.
  if (d->baseAddress != nullptr || dst.oneBit) ReadBitsBack(d);
  if (ThePixelTransferServices().drawToolCursor) ThePixelTransferServices().drawToolCursor();
  return 0;
}

namespace {

// Null for a one-bit bitmap, whose context belongs to the shared record; callers must test for it.
HDC DcOf(const PixelDescriptor& d) {
  if (auto* port = std::get_if<DrawingPort*>(&d)) return (*port)->pixels->dc;
  if (auto* record = std::get_if<PortPixelRecord*>(&d)) return (*record)->dc;
  return nullptr;
}

// Null for a one-bit bitmap, which is not loaded into a record at this point.
PortPixelRecord* RecordOf(const PixelDescriptor& d) {
  if (auto* port = std::get_if<DrawingPort*>(&d)) return (*port)->pixels;
  if (auto* record = std::get_if<PortPixelRecord*>(&d)) return *record;
  return nullptr;
}

}  // namespace

// Clears the masked shape in the destination, clears the source outside the shape, then ors the
// two. Where the mask is set, the destination becomes 0 and takes the source pixel; where it is
// not, the source becomes 0 and the destination stays. A source record with a buffer is left
// masked, because the second step reads the result back into that buffer.
int16_t TransferMaskedPortPixelsRect(const PixelDescriptor& source, const PixelDescriptor& mask,
                                     const PixelDescriptor& destination, const ShortRect& sourceRect,
                                     const ShortRect& maskRect, const ShortRect& destinationRect) {
  HDC sdc = DcOf(source), ddc = DcOf(destination);
  struct Colours {
    COLORREF text, back;
  };
  std::optional<Colours> sourceColours, destinationColours;
  // Black on white turns mask bits into all zeros or all ones when GDI expands them, which the and
  // and bic steps need. A missing context leaves the optional empty, and nothing is put back for
  // it.
  if (sdc != nullptr) sourceColours = Colours{SetTextColor(sdc, RGB(0, 0, 0)), SetBkColor(sdc, RGB(255, 255, 255))};
  if (ddc != nullptr) destinationColours = Colours{SetTextColor(ddc, RGB(0, 0, 0)), SetBkColor(ddc, RGB(255, 255, 255))};
  TransferPortPixelsRect(mask, destination, maskRect, destinationRect, kTransferBic, nullptr);
  // A source without a buffer keeps its pixels: the masking works on a copy.
  PortPixelRecord* record = RecordOf(source);
  HBITMAP saved = nullptr;
  HDC savedDC = nullptr, sourceDC = nullptr;
  HGDIOBJ oldSaved = nullptr;
  bool createdSourceDC = false;
  const int w = sourceRect.right - sourceRect.left, h = sourceRect.bottom - sourceRect.top;
  POINT sourceOffset{sourceRect.left, sourceRect.top};
  // Such a source is itself masked for a while; its rectangle is copied aside here and blitted
  // back at the end.
  if (record != nullptr && record->baseAddress == nullptr) {
    sourceDC = record->dc;
    if (sourceDC == nullptr) {
      sourceDC = record->dc = CreateCompatibleDC(nullptr);
      record->dcKept = 1;
      createdSourceDC = true;
    }
    // As in Resolve, a record's rectangle is moved by its bounds origin and a port's is not.
    if (std::holds_alternative<PortPixelRecord*>(source))
      sourceOffset = {sourceRect.left - record->bounds.left, sourceRect.top - record->bounds.top};
    savedDC = CreateCompatibleDC(sourceDC);
    saved = CreateCompatibleBitmap(sourceDC, w, h);
    oldSaved = SelectObject(savedDC, saved);
    BitBlt(savedDC, 0, 0, w, h, sourceDC, sourceOffset.x, sourceOffset.y, SRCCOPY);
  }
  // A source that keeps a buffer takes the mask in its bitmap, which it
  // must have before it can be a destination.
  if (record != nullptr && record->baseAddress != nullptr) {
    // TransferPortPixelsRect raises a failure for a destination without a context, and the source
    // is the destination of the next step.
    if (record->dc == nullptr) {
      record->dc = CreateCompatibleDC(nullptr);
      record->dcKept = 1;
    }
    PortPixelRecord* target = RecordOf(destination);
    // With zero sizes and copy mode this only loads the bitmap; the bic branch, which would draw,
    // is not reached.
    if (target != nullptr && target->dc != nullptr)
      UploadPortPixels(record, target, {0, 0}, {0, 0}, 0, 0, SRCCOPY, kTransferCopy);
  }
  // For a buffered source the read-back at the end of this call matters: the or step uploads the
  // buffer again and has to find the masked pixels there.
  TransferPortPixelsRect(mask, source, maskRect, sourceRect, kTransferAnd, nullptr);
  // The colours go back before the last step, so the or runs with the ones the contexts came with.
  if (sourceColours) {
    SetTextColor(sdc, sourceColours->text);
    SetBkColor(sdc, sourceColours->back);
  }
  if (destinationColours) {
    SetTextColor(ddc, destinationColours->text);
    SetBkColor(ddc, destinationColours->back);
  }
  const int16_t result = TransferPortPixelsRect(source, destination, sourceRect, destinationRect, kTransferOr, nullptr);
  if (saved != nullptr) {
    // Undoes the masking of a source without a buffer, and only after the or step has used it. The
    // copy is then taken out of its context so that it can be deleted.
    BitBlt(sourceDC, sourceOffset.x, sourceOffset.y, w, h, savedDC, 0, 0, SRCCOPY);
    SelectObject(savedDC, oldSaved);
    DeleteObject(saved);
    DeleteDC(savedDC);
    (void)createdSourceDC;
  }
  return result;
}
