/*
 * Unpacks an uncompressed packed bitmap from a stream into the planes of an image document. The
 * header and the stream's length are checked before the document is touched, so a refused bitmap
 * leaves it unchanged. The colour table comes next, then the attributes and channels, then the
 * pixels in bands that pass through two locked buffers. A flag follows the colours of the table
 * and of the 24-bit pixels, and at the end it decides whether the document shrinks to one grey
 * channel.
 */
#include "formats/clipboard/DIBReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/TIFFWorkMemory.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMBlock.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int32_t kInfoHeaderSize = 40;
constexpr int32_t kMaxSide = 30000;
// 16.16 pixels per inch of one pixel per metre: 65536 x 0.0254, rounded.
constexpr int64_t kPerMetreToFixedInch = 1665;

[[noreturn]] void Unsupported() { RaiseFailure(kDIBUnsupportedError, 0); }

struct InfoHeader {
  int32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int16_t planes = 0;
  int16_t bitCount = 0;
  int32_t compression = 0;
  int32_t imageSize = 0;
  int32_t xPerMetre = 0;
  int32_t yPerMetre = 0;
  uint32_t coloursUsed = 0;
  uint32_t coloursImportant = 0;
};

// The order of the calls is the stored layout: 4 + 4 + 4 + 2 + 2 + 6 x 4 = 40 bytes. The caller
// must have set little-endian order.
InfoHeader ReadInfoHeader(TStreamReader& reader) {
  InfoHeader h;
  h.size = reader.ReadLong();
  h.width = reader.ReadLong();
  h.height = reader.ReadLong();
  h.planes = reader.ReadShort();
  h.bitCount = reader.ReadShort();
  h.compression = reader.ReadLong();
  h.imageSize = reader.ReadLong();
  h.xPerMetre = reader.ReadLong();
  h.yPerMetre = reader.ReadLong();
  // Unsigned, so a count with its top bit set fails the 256 limit instead of passing as negative.
  h.coloursUsed = uint32_t(reader.ReadLong());
  h.coloursImportant = uint32_t(reader.ReadLong());
  return h;
}

}  // namespace

void ReadDIB(TImageDocument& document, TStreamReader& reader) {
  reader.SetByteOrder(kLittleEndian);
  const int64_t start = reader.GetPosition();
  const InfoHeader h = ReadInfoHeader(reader);
  Fixed resolution = kDefaultResolution;
  const int32_t perMetre = h.xPerMetre != 0 ? h.xPerMetre : h.yPerMetre;
  if (perMetre != 0) {
    // 2835 per metre gives 4720275, which is 72.03 in 16.16; 64 bits keep a wild header value from
    // overflowing.
    const int64_t fixed = int64_t(perMetre) * kPerMetreToFixedInch;
    // Resolutions a document cannot keep stay at 72.
    if (fixed >= kMinResolution && fixed <= kMaxResolution) resolution = Fixed(fixed);
  }
  const int16_t bits = h.bitCount;
  if (h.size < kInfoHeaderSize || h.compression != 0 || !(bits == 1 || bits == 4 || bits == 8 || bits == 24))
    Unsupported();
  // The lower bound on the height also keeps the negation below from overflowing on INT32_MIN.
  if (h.width < 1 || h.width > kMaxSide || h.height == 0 || h.height < -kMaxSide || h.height > kMaxSide)
    Unsupported();
  // A negative height stores the rows top-down.
  const bool topDown = h.height < 0;
  const int32_t width = h.width, height = topDown ? -h.height : h.height;
  const bool rgb = bits == 24;
  if (h.coloursUsed > 256 || (!rgb && h.coloursUsed > (1u << bits))) Unsupported();
  // A count of zero means a full table: 2, 16 or 256 entries, and none for 24 bits.
  const int32_t colours = h.coloursUsed != 0 ? int32_t(h.coloursUsed) : rgb ? 0 : 1 << bits;
  // Rows are padded to 4 bytes: a 24-bit row 5 wide takes (120 + 31) / 32 * 4 = 16 bytes for 15 of
  // pixels.
  const int32_t rowBytes = (bits * width + 31) / 32 * 4;
  // The header's extra fields past the 40 bytes are skipped.
  const int64_t tableAt = start + h.size;
  const int64_t bitsAt = tableAt + 4 * int64_t(colours);
  if (bitsAt + int64_t(height) * rowBytes > reader.GetLength()) RaiseFailure(kEofErr, 0);

  reader.SetPosition(int32_t(tableAt));
  auto& table = document.ColorTable();
  // Red sits at 0, green at 256 and blue at 512, while the stream has blue first. Entries past the
  // stored count stay black.
  table.fill(0);
  bool grey = true;
  for (int32_t i = 0; i < colours; ++i) {
    uint8_t quad[4];
    reader.ReadBytes(4, quad);
    table[size_t(i)] = quad[2];
    table[size_t(256 + i)] = quad[1];
    table[size_t(512 + i)] = quad[0];
    if (quad[0] != quad[1] || quad[1] != quad[2]) grey = false;
  }

  const int16_t channels = rgb ? 3 : 1;
  document.SetImageAttributes({height, width}, rgb ? kModeRGB : kModeIndexed, 8, channels, kDIBUnsupportedError);
  PollEventsAndCheckCancel(true);
  document.AllocateChannels(false, false);
  document.SetResolution(resolution);

  // One row costs its stored bytes plus its unpacked samples; at least one row is taken however
  // small the budget.
  const int32_t bandRows = std::clamp<int32_t>(TIFFReadBudget() / (rowBytes + channels * width), 1, height);
  TLockedVMBlock data, samples;
  data.Make(int64_t(bandRows) * rowBytes);
  samples.Make(int64_t(bandRows) * width * channels);
  for (int32_t top = 0; top < height; top += bandRows) {
    UpdateProgress(top, height);
    PollEventsAndCheckCancel(true);
    const int32_t rows = std::min(bandRows, height - top);
    // The band's rows lie together in the data, bottom row first unless
    // the bitmap is top-down.
    const int64_t firstStored = topDown ? top : height - top - rows;
    // With 10 rows in bands of 4, a bottom-up bitmap reads from stored rows 6, 2 and 0.
    reader.SetPosition(int32_t(bitsAt + firstStored * rowBytes));
    reader.ReadBytes(rows * rowBytes, data.data());
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* row = data.data() + int64_t(topDown ? y : rows - 1 - y) * rowBytes;
      uint8_t* out[3];
      for (int c = 0; c < channels; ++c) out[c] = samples.data() + (int64_t(c) * bandRows + y) * width;
      switch (bits) {
        // The width fits int16_t because sides stop at 30000.
        case 1: file::ExpandBitSamples::Call(row, out[0], 1, int16_t(width), 0, 1, rowBytes, width, 0); break;
        case 4: file::ExpandNibbleSamples::Call(row, out[0], 1, int16_t(width), 0, 1, rowBytes, width, 0); break;
        case 8: std::memcpy(out[0], row, size_t(width)); break;
        default:
          for (int32_t x = 0; x < width; ++x, row += 3) {
            out[2][x] = row[0];
            out[1][x] = row[1];
            out[0][x] = row[2];
            if (row[0] != row[1] || row[1] != row[2]) grey = false;
          }
          break;
      }
    }
    for (int16_t c = 0; c < channels; ++c)
      CopyPlaneRowsIn(*document.GetChannelRef(c), LongRect{top, 0, top + rows, width},
                      samples.data() + int64_t(c) * bandRows * width, width);
  }
  UpdateProgress(height, height);

  if (!grey) return;
  // Every colour grey: one grey channel.
  if (rgb) {
    document.SetChannelRef(1, PlaneRef());
    document.SetChannelRef(2, PlaneRef());
    document.SetChannelCount(1);
  } else {
    // Red equals green and blue here, so the table's first 256 entries serve as grey levels: an
    // index whose entry is 90, 90, 90 becomes 90.
    const PlaneRef& index = document.GetChannelRef(0);
    PlaneRef level = NewTiledPlane(index->Bounds(), 8);
    MapChannelThroughTable(index, level, table.data());
    document.SetChannelRef(0, level);
  }
  document.SetMode(kModeGrayscale);
}
