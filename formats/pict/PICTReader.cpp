/*
 * Reads a big-endian QuickDraw picture into an image document, taking only pictures made of pixel
 * maps and a few opcodes that can be skipped. Run takes the header, then the opcodes, then the
 * closing steps. PixelMap checks a map's fields; the first map also settles the scale and creates
 * the document, so later ones must match its channels. Place then finds where the rows belong, and
 * ReadRows unpacks, converts and stores them in bands. The frame, the scales and the previous
 * bottom carry over from map to map, so the order of the maps matters.
 */
#include "formats/pict/PICTReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/TIFFWorkMemory.h"
#include "formats/pict/PICTFormat.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/ChannelConversions.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMBlock.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/FileSuite.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr int32_t kMaxSide = 30000;

[[noreturn]] void Unsupported() { RaiseFailure(kPICTUnsupportedError, 0); }

struct Rect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t Height() const { return bottom - top; }
  int32_t Width() const { return right - left; }
  bool Empty() const { return bottom <= top || right <= left; }
};

// A pixel-map resolution: small values are whole pixels per inch.
Fixed MapResolution(int32_t value) { return uint32_t(value) <= 9999 ? Fixed(value << 16) : Fixed(value); }
bool UsableResolution(Fixed value) { return value >= kMinResolution && value <= kMaxResolution; }

// The bits [first, first + count) of a row, to the front of `out` (the bits
// past them 0).
void CopyBits(const uint8_t* row, int32_t first, int32_t count, uint8_t* out) {
  // With first 3 and count 10, two bytes come out: the first joins the low 5 bits of in[0] with
  // the top 3 of in[1], and the second is masked to its top 2 bits.
  const int32_t bytes = (count + 7) / 8;
  const int32_t shift = first % 8;
  const uint8_t* in = row + first / 8;
  if (shift == 0) {
    std::memcpy(out, in, size_t(bytes));
  } else {
    // Counts the input bytes the bits really touch, so the last step takes 0 in place of a byte
    // beyond them.
    const int32_t available = (first + count + 7) / 8 - first / 8;
    for (int32_t i = 0; i < bytes; ++i) {
      const uint8_t next = i + 1 < available ? in[i + 1] : 0;
      out[i] = uint8_t((in[i] << shift) | (next >> (8 - shift)));
    }
  }
  if (count % 8 != 0) out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF << (8 - count % 8)));
}

class PICTReader {
 public:
  PICTReader(PICTReadResult& result, TImageDocument& document, TStreamReader& stream)
      : result_(result), document_(document), stream_(stream) {}
  void Run();

 private:
  // What one pixel map says of its pixels.
  struct Map {
    uint16_t opcode = 0;
    bool direct = false;
    bool pixmap = false;
    // The low 14 bits of the row word, so at most 16383; ReadRows sizes row_ by it.
    int32_t rowBytes = 0;
    Rect bounds;
    int16_t pixelSize = 1;
    int16_t components = 1;
    int16_t packType = 0;
    bool packed = false;
    int32_t unpackedBytes = 0;  // of a row
    // Kept for SettleScale, which tries it as the vertical scale.
    Fixed verticalResolution = 0;
    // Set when the horizontal value was usable; otherwise SettleScale derives the resolution.
    bool gaveResolution = false;
    Rect source;
    Rect destination;
  };
  // Where a pixel map's rows go: the destination in the document and the
  // source's top-left corner.
  struct Placement {
    Rect destination;
    int32_t sourceTop = 0;
    int32_t sourceLeft = 0;
  };

  // Nothing of the picture lies past the end of its data: a skip there is
  // damage (and a stream over memory would grow to reach it).
  void Skip(int32_t count);
  Rect ReadRect();
  void AlignWord();
  void ReadHeader();
  void ReadOpcodes();
  void SkipRegion();
  void NoteCompressedPicture();
  void PixelMap(uint16_t opcode);
  void ReadColourTable(int16_t pixelSize);
  void SettleScale(const Map& map);
  void CreateDocument(bool oneBit, bool direct, int16_t channels);
  Placement Place(const Map& map);
  void ReadRows(const Map& map, const Placement& placement);
  void ReadRow(const Map& map, uint8_t* row);
  void ConvertRow(const Map& map, const uint8_t* row, int32_t first, int32_t count, uint8_t* const* out);
  void FinishIndexed();

  PICTReadResult& result_;
  TImageDocument& document_;
  TStreamReader& stream_;
  // Where the picture begins in the stream; word alignment is counted from here, not from the
  // stream's start.
  int32_t start_ = 0;
  int16_t version_ = 1;
  Rect frame_;
  // The frame's original corner, kept because SettleScale moves frame_ to 0, 0 while destinations
  // still use the old origin.
  int32_t frameTop_ = 0;
  int32_t frameLeft_ = 0;
  Fixed headerResolution_ = kDefaultResolution;
  bool headerGaveResolution_ = false;
  Fixed resolution_ = kDefaultResolution;
  // Source pixels per frame unit, settled by the first pixel map and reused for later ones.
  double horizontalScale_ = 1;
  double verticalScale_ = 1;
  // The row below the last placed map, where a band with source top 0 goes on.
  int32_t previousBottom_ = 0;
  // The first colour table sets the seed that later tables must repeat.
  bool haveSeed_ = false;
  int32_t seed_ = 0;
  // 256 reds, then 256 greens, then 256 blues.
  std::array<uint8_t, 768> table_{};
  bool created_ = false;
  bool oneBit_ = false;
  int16_t channels_ = 0;
  int16_t pixelSize_ = 0;
  // Grows to the largest row met and is reused for the next map.
  std::vector<uint8_t> row_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> converted_;
};

void PICTReader::Skip(int32_t count) {
  if (count <= 0) return;
  // Summed in 64 bits, so a large count from the file cannot wrap past the check.
  if (int64_t(stream_.GetPosition()) + count > stream_.GetLength()) RaiseFailure(kEofErr, 0);
  stream_.Skip(count);
}

Rect PICTReader::ReadRect() {
  const ShortRect r = stream_.ReadRect();
  return Rect{r.top, r.left, r.bottom, r.right};
}

void PICTReader::AlignWord() {
  if ((stream_.GetPosition() - start_) % 2 != 0) Skip(1);
}

void PICTReader::ReadHeader() {
  start_ = stream_.GetPosition();
  Skip(2);
  frame_ = ReadRect();
  // Zero bytes are passed over, so the word 0x0011 of version 2 and the single byte 0x11 of
  // version 1 are found alike.
  uint8_t byte = stream_.ReadByte();
  while (byte == 0) byte = stream_.ReadByte();
  if (byte != 0x11) ConfirmWithAlertOrFail(kPICTVersionAlert);
  version_ = stream_.ReadByte();
  // Any version but 1 is handled as 2.
  if (version_ != 1) {
    AlignWord();
    version_ = 2;
    if (int64_t(stream_.GetPosition()) + 4 <= stream_.GetLength()) {
      const int16_t opcode = stream_.ReadShort();
      const int16_t headerVersion = stream_.ReadShort();
      // The extended header gives a resolution and a frame that replaces the one read first;
      // without it the first frame stays.
      if (opcode == 0x0C00 && headerVersion == -2) {
        Skip(2);
        headerResolution_ = stream_.ReadLong();
        headerGaveResolution_ = true;
        Skip(4);
        frame_ = ReadRect();
      }
    }
  }
  if (frame_.Empty() || frame_.Height() > kMaxSide || frame_.Width() > kMaxSide)
    RaiseFailure(kPICTFrameError, 0);
  frameTop_ = frame_.top;
  frameLeft_ = frame_.left;
}

void PICTReader::SkipRegion() {
  // The size counts its own two bytes; 10 is the size word and one rectangle, so nothing smaller
  // is valid.
  const int32_t size = uint16_t(stream_.ReadShort());
  if (size < 10) Unsupported();
  Skip(size - 2);
}

void PICTReader::ReadOpcodes() {
  // Back to just after the size and the frame (2 + 8 bytes), so the version opcode is met again
  // here and decides the opcode width.
  stream_.SetPosition(start_ + 10);
  bool words = false;
  for (;;) {
    PollEventsAndCheckCancel(true);
    uint16_t opcode = 0;
    if (words) {
      // Word opcodes start on even offsets; this also passes the pad byte after data of odd
      // length.
      AlignWord();
      opcode = uint16_t(stream_.ReadShort());
    } else {
      opcode = stream_.ReadByte();
    }
    switch (opcode) {
      case 0x00:
      case 0x1E: break;
      // The end opcode is the only way out other than a failure.
      case 0xFF: return;
      case 0x01: SkipRegion(); break;
      case 0x09: Skip(8); break;
      case 0x11:
        // A version 2 picture has the bytes 00 11 02 FF: 00 is passed as a no-op, 11 leads here,
        // 02 turns on word opcodes, and AlignWord drops FF.
        if (stream_.ReadByte() > 1) words = true;
        break;
      case 0x1A:
      case 0x1B:
      case 0x1D:
      case 0x1F: Skip(6); break;
      case 0xA0: Skip(2); break;
      case 0xA1: {
        Skip(2);
        const int32_t length = uint16_t(stream_.ReadShort());
        Skip(length);
        break;
      }
      case 0x0C00: Skip(24); break;
      case 0x90:
      case 0x91:
      case 0x98:
      case 0x99:
      case 0x9A:
      case 0x9B: PixelMap(opcode); break;
      // The compression details go into the caller's result first, since Unsupported does not
      // return.
      case 0x8200: NoteCompressedPicture(); Unsupported();
      default: Unsupported();
    }
  }
}

void PICTReader::NoteCompressedPicture() {
  // The data length, the matrix, the matte, the mode, the source, the
  // accuracy and the mask, then the image description.
  IgnoreFailure([&] {
    Skip(4 + 36);
    const int32_t matteSize = stream_.ReadLong();
    Skip(8 + 2 + 8 + 4);
    const int32_t maskSize = stream_.ReadLong();
    // Both sizes come before either block of data, so they are held until the fixed fields are
    // passed.
    if (matteSize > 0) Skip(matteSize);
    if (maskSize > 0) Skip(maskSize);
    Skip(4);
    const uint32_t codec = uint32_t(stream_.ReadLong());
    Skip(4 + 2 + 2 + 2 + 2 + 4 + 4);
    const int32_t quality = stream_.ReadLong();
    Skip(2 + 2 + 4 + 4 + 4 + 2 + 32);
    const int16_t depth = stream_.ReadShort();
    // result_ changes only here, once the fields up to the depth have been read. The unsigned
    // comparison also rejects a negative quality.
    if (codec == FourCC("jpeg") && uint32_t(quality) <= 1023) {
      result_.compressed = true;
      result_.quality = quality;
      result_.compressedGray = depth == 40;
    }
  });
}

void PICTReader::ReadColourTable(int16_t pixelSize) {
  const int32_t seed = stream_.ReadLong();
  Skip(2);
  // The file stores the count less one, so -1 means an empty table and lower values are refused
  // below.
  const int32_t entries = int32_t(stream_.ReadShort()) + 1;
  if (!haveSeed_) {
    seed_ = seed;
    haveSeed_ = true;
  } else if (seed != seed_) {
    Unsupported();
  }
  // The document's table has 256 entries.
  if (entries < 0 || entries > (1 << pixelSize) || entries > 256) Unsupported();
  table_.fill(0);
  for (int32_t i = 0; i < entries; ++i) {
    // The entry's own index is ignored; its place in the list counts. Of each 16-bit component the
    // high byte is kept, so 0x80FF becomes 0x80.
    Skip(2);
    for (int c = 0; c < 3; ++c) table_[size_t(c * 256 + i)] = uint8_t(uint16_t(stream_.ReadShort()) >> 8);
  }
  if (pixelSize == 1) {
    // One-bit maps become bitmap documents, so only white for 0 and black for 1 is taken; the
    // reverse order is refused.
    const bool whiteThenBlack = entries == 2 && table_[0] == 255 && table_[256] == 255 && table_[512] == 255 &&
                                table_[1] == 0 && table_[257] == 0 && table_[513] == 0;
    if (!whiteThenBlack) Unsupported();
  }
}

// Reads one map's description in file order up to its pixel data and refuses what the row code
// cannot handle before the document or the row buffers are made.
void PICTReader::PixelMap(uint16_t opcode) {
  Map map;
  map.opcode = opcode;
  map.direct = opcode >= 0x9A;
  if (map.direct) Skip(4);
  const uint16_t rowWord = uint16_t(stream_.ReadShort());
  map.bounds = ReadRect();
  // The top bit tells a pixel map from a plain bitmap, which has no resolution, depth or table
  // fields and keeps Map's 1-bit defaults.
  map.pixmap = (rowWord & 0x8000) != 0;
  map.rowBytes = rowWord & 0x3FFF;
  if (map.direct && !map.pixmap) Unsupported();
  if (map.pixmap) {
    if (stream_.ReadShort() != 0) Unsupported();
    map.packType = stream_.ReadShort();
    Skip(4);
    const Fixed horizontal = MapResolution(stream_.ReadLong());
    map.verticalResolution = MapResolution(stream_.ReadLong());
    if (UsableResolution(horizontal)) {
      resolution_ = horizontal;
      map.gaveResolution = true;
    }
    if (stream_.ReadShort() != (map.direct ? 16 : 0)) Unsupported();
    map.pixelSize = stream_.ReadShort();
    map.components = stream_.ReadShort();
    const int16_t componentSize = stream_.ReadShort();
    bool valid = false;
    if (map.direct) {
      valid = (map.pixelSize == 16 && map.components == 3 && componentSize == 5) ||
              (map.pixelSize == 32 && (map.components == 3 || map.components == 4) && componentSize == 8);
    } else {
      valid = (map.pixelSize == 1 || map.pixelSize == 2 || map.pixelSize == 4 || map.pixelSize == 8) &&
              map.components == 1 && componentSize == map.pixelSize;
    }
    if (!valid) Unsupported();
    Skip(12);
    if (!map.direct) ReadColourTable(map.pixelSize);
  }
  map.source = ReadRect();
  map.destination = ReadRect();
  const int16_t mode = stream_.ReadShort();
  if (!(mode == 0 || mode == 64 || (map.pixelSize == 1 && mode == 1))) Unsupported();
  // Odd opcodes are the ones with a region; its rectangle is skipped and does not clip the pixels.
  if ((opcode & 1) != 0) {
    // Only a rectangular mask region.
    if (stream_.ReadShort() != 10) Unsupported();
    Skip(8);
  }

  // The bounds must hold the source, and each row the bounds.
  const Rect& bounds = map.bounds;
  const Rect& source = map.source;
  if (bounds.Empty() || source.Empty() || source.top < bounds.top || source.left < bounds.left ||
      source.bottom > bounds.bottom || source.right > bounds.right)
    Unsupported();
  const int32_t width = bounds.Width();
  // Rounded up to whole bytes: a 10-pixel 1-bit row needs 2. ConvertRow relies on this to stay
  // inside row_.
  if (map.rowBytes < (int64_t(width) * map.pixelSize + 7) / 8) Unsupported();
  map.unpackedBytes = map.rowBytes;
  if (map.direct) {
    // Rows under 8 bytes are not packed, whatever type the map names.
    if (map.rowBytes < 8) map.packType = 1;
    const bool allowed = map.packType == 1 || (map.packType == 2 && map.pixelSize == 32 && map.components == 3) ||
                         (map.packType == 3 && map.pixelSize == 16) || (map.packType == 4 && map.pixelSize == 32);
    if (!allowed) Unsupported();
    map.packed = map.packType >= 3;
    // Type 2 leaves out the pad byte, so 400 row bytes come as 300 in the file.
    if (map.packType == 2) map.unpackedBytes = map.rowBytes / 4 * 3;
    if (map.packType == 3) map.unpackedBytes = map.rowBytes / 2 * 2;
    // The component planes: alpha (with four), red, green, blue.
    if (map.packType == 4) map.unpackedBytes = map.components * width;
  } else {
    if (map.packType != 0) Unsupported();
    map.packed = opcode >= 0x98 && map.rowBytes >= 8;
  }

  const bool oneBit = map.pixelSize == 1;
  const int16_t channels = map.direct ? (map.pixelSize == 16 ? int16_t(3) : map.components) : int16_t(1);
  if (!created_) {
    SettleScale(map);
    CreateDocument(oneBit, map.direct, channels);
  } else if (oneBit != oneBit_ || channels != channels_) {
    Unsupported();
  }
  // Direct maps and plain bitmaps bring no table, so the document's stays untouched for them.
  if (map.pixmap && !map.direct) document_.ColorTable() = table_;
  const Placement placement = Place(map);
  ReadRows(map, placement);
  pixelSize_ = map.pixelSize;
}

void PICTReader::SettleScale(const Map& map) {
  const Rect& source = map.source;
  const Rect destination{map.destination.top - frameTop_, map.destination.left - frameLeft_,
                         map.destination.bottom - frameTop_, map.destination.right - frameLeft_};
  if (destination.Empty() || destination.top < 0 || destination.left < 0) Unsupported();
  // 300 pixels across a 72-unit destination give 4.1667, which is 300 per inch.
  horizontalScale_ = double(source.Width()) / destination.Width();
  verticalScale_ = double(source.Height()) / destination.Height();
  const int32_t frameHeight = frame_.Height(), frameWidth = frame_.Width();
  // Destination heights are whole numbers, so a band's own ratio is coarse. For 128 rows over 31
  // units it is 4.129, and anything from 4 (128 / 32) to 4.267 (128 / 30) is possible; a stated
  // 300 per inch gives 4.1667, lies in that span and is used. A height of 1 is left out because
  // the upper limit would divide by zero.
  if (destination.Height() > 1 && destination.Height() != frameHeight) {
    double candidate = 0;
    if (map.pixmap && UsableResolution(map.verticalResolution)) {
      candidate = map.verticalResolution / 65536.0 / 72.0;
    } else if (source.Width() > source.Height()) {
      // Without a usable vertical value, a map wider than tall offers its horizontal scale, since
      // rounding weighs less over the longer side.
      candidate = horizontalScale_;
    }
    const double lowest = double(source.Height()) / (destination.Height() + 1);
    const double highest = double(source.Height()) / (destination.Height() - 1);
    if (candidate > 0 && candidate >= lowest && candidate <= highest) verticalScale_ = candidate;
  }
  if (!map.gaveResolution) {
    const int64_t perInch = std::llround(horizontalScale_ * 72);
    if (perInch >= 1 && perInch <= 9999) resolution_ = Fixed(perInch << 16);
  }
  // A frame as wide as the source while the destination is not counts as already in pixels and
  // keeps its size. Otherwise it is scaled: 72 units at 4.1667 become 300 pixels.
  if (!(frameWidth == source.Width() && destination.Width() != source.Width())) {
    const double height = std::round(frameHeight * verticalScale_);
    const double width = std::round(frameWidth * horizontalScale_);
    if (height > kMaxSide || width > kMaxSide || height < 1 || width < 1) Unsupported();
    frame_ = Rect{0, 0, int32_t(height), int32_t(width)};
  } else {
    frame_ = Rect{0, 0, frameHeight, frameWidth};
  }
}

void PICTReader::CreateDocument(bool oneBit, bool direct, int16_t channels) {
  const ImageMode mode = oneBit ? kModeBitmap : direct ? kModeRGB : kModeIndexed;
  document_.SetImageAttributes({frame_.Height(), frame_.Width()}, mode, oneBit ? 1 : 8, channels,
                               kPICTUnsupportedError);
  PollEventsAndCheckCancel(true);
  document_.AllocateChannels(false, false);
  // Areas that no pixel map covers keep this fill: 255 in the planes of an RGB document, alpha
  // included, and 0 in a single channel.
  for (int16_t c = 0; c < channels; ++c)
    if (const PlaneRef& plane = document_.GetChannelRef(c)) plane->FillAll(channels > 1 ? 255 : 0);
  created_ = true;
  oneBit_ = oneBit;
  channels_ = channels;
}

PICTReader::Placement PICTReader::Place(const Map& map) {
  const Rect& source = map.source;
  const Rect destination{map.destination.top - frameTop_, map.destination.left - frameLeft_,
                         map.destination.bottom - frameTop_, map.destination.right - frameLeft_};
  if (destination.Empty() || destination.top < 0 || destination.left < 0) Unsupported();
  // A band whose source starts at row 0 continues below the one before.
  Rect placed = source;
  // With previousBottom_ at 128, a second band of 128 rows gets rows 128 to 256.
  if (placed.top == 0) {
    placed.top += previousBottom_;
    placed.bottom += previousBottom_;
  }
  // Allows one pixel of rounding: at scale 4.1667 a bottom of 31 scales to 129 and is taken as the
  // first band's 128.
  auto near = [](int64_t scaled, int32_t value) { return std::llabs(scaled - value) <= 1 ? int64_t(value) : scaled; };
  const int64_t left = std::llround(destination.left * horizontalScale_);
  const int64_t right = std::llround(destination.right * horizontalScale_);
  const int64_t top = near(std::llround(destination.top * verticalScale_), placed.top);
  const int64_t bottom = near(std::llround(destination.bottom * verticalScale_), placed.bottom);
  // No resampling: the scaled destination has the source's size.
  if (right - left != source.Width() || bottom - top != source.Height()) Unsupported();
  // Taken before the cut at the frame, so the next band follows the full height of this one.
  previousBottom_ = placed.bottom;
  // What lies beyond the frame is cut off both.
  Placement placement;
  // Only the bottom and right are cut; the source corner stays, and ReadRows drops the rows left
  // over.
  placement.destination = Rect{int32_t(top), int32_t(left), int32_t(std::min<int64_t>(bottom, frame_.bottom)),
                               int32_t(std::min<int64_t>(right, frame_.right))};
  if (placement.destination.Empty()) Unsupported();
  placement.sourceTop = source.top;
  placement.sourceLeft = source.left;
  return placement;
}

void PICTReader::ReadRow(const Map& map, uint8_t* row) {
  if (!map.packed) {
    stream_.ReadBytes(map.unpackedBytes, row);
    return;
  }
  // A packed row starts with its byte count, one byte wide up to 250 row bytes and two above.
  const int32_t count = map.rowBytes <= 250 ? int32_t(stream_.ReadByte()) : int32_t(stream_.ReadShort());
  if (count < 0) Unsupported();
  if (int64_t(stream_.GetPosition()) + count > stream_.GetLength()) RaiseFailure(kEofErr, 0);
  if (packed_.size() < size_t(count)) packed_.resize(size_t(count));
  stream_.ReadBytes(count, packed_.data());
  bool complete = false;
  // Type 3 packs 16-bit units, so its length is given in words; the others unpack by bytes.
  if (map.packType == 3) {
    const uint8_t* in = packed_.data();
    uint8_t* out = row;
    complete = file::UnpackBits16::Call(&in, &out, int16_t(map.unpackedBytes / 2), count);
  } else {
    complete = file::UnpackBitsChecked::Call(packed_.data(), row, count, map.unpackedBytes);
  }
  // A row not reported complete is refused, since row_ may still hold pixels of the one before.
  if (!complete) Unsupported();
}

void PICTReader::ConvertRow(const Map& map, const uint8_t* row, int32_t first, int32_t count,
                            uint8_t* const* out) {
  // Fits 16 bits because the frame's sides are limited to 30000.
  const int16_t n = int16_t(count);
  switch (map.pixelSize) {
    case 1: CopyBits(row, first, count, out[0]); return;
    // Splits the start into a byte and a sample within it: first 5 means byte 1, sample 1, at four
    // samples a byte.
    case 2: file::UnpackTwoBitSamples::Call(row + first / 4, out[0], n, int16_t(first % 4)); return;
    case 4: file::UnpackNibbles::Call(row + first / 2, out[0], n, int16_t(first % 2)); return;
    case 8: std::memcpy(out[0], row + first, size_t(count)); return;
    case 16: file::Unpack555::Call(row + 2 * first, out[0], out[1], out[2], n); return;
    default: break;
  }
  const int32_t width = map.bounds.Width();
  const bool alpha = map.components == 4;
  if (map.packType == 2) {
    const uint8_t* p = row + 3 * first;
    for (int32_t x = 0; x < count; ++x, p += 3)
      for (int c = 0; c < 3; ++c) out[c][x] = p[c];
  } else if (map.packType == 1) {
    // Pad or alpha, red, green, blue.
    const uint8_t* p = row + 4 * first;
    for (int32_t x = 0; x < count; ++x, p += 4) {
      for (int c = 0; c < 3; ++c) out[c][x] = p[c + 1];
      if (alpha) out[3][x] = p[0];
    }
  } else {
    // The planes lie a full bounds width apart, not count, so first is added once and holds for
    // each plane: with width 100, first 10 and alpha, red starts at byte 110.
    const uint8_t* planes = row + first;
    if (alpha) {
      std::memcpy(out[3], planes, size_t(count));
      planes += width;
    }
    for (int c = 0; c < 3; ++c) std::memcpy(out[c], planes + int64_t(c) * width, size_t(count));
  }
}

void PICTReader::ReadRows(const Map& map, const Placement& placement) {
  const Rect& to = placement.destination;
  const int32_t columns = to.Width(), rows = to.Height();
  const int32_t bandRowBytes = oneBit_ ? (columns + 7) / 8 : columns;
  // As many rows as the budget allows, but at least one even when a single row exceeds it.
  const int32_t bandRows = std::clamp<int32_t>(TIFFReadBudget() / (bandRowBytes * channels_), 1, rows);
  TLockedVMBlock band;
  band.Make(int64_t(bandRows) * bandRowBytes * channels_);
  if (row_.size() < size_t(map.rowBytes)) row_.resize(size_t(map.rowBytes));
  // The pixels to pass over at the left of a row, as rows hold the whole bounds and not just the
  // source.
  const int32_t first = placement.sourceLeft - map.bounds.left;
  const int32_t total = frame_.Height();
  int32_t held = 0;  // rows in the band
  int32_t bandTop = to.top;
  // Stores the held rows of each channel and restarts the band. With none held it does nothing, so
  // the last call is harmless when the rows divide evenly.
  auto flush = [&] {
    if (held == 0) return;
    for (int16_t c = 0; c < channels_; ++c) {
      const LongRect rect{bandTop, to.left, bandTop + held, to.right};
      CopyPlaneRowsIn(*document_.GetChannelRef(c), rect, band.data() + int64_t(c) * bandRows * bandRowBytes,
                      bandRowBytes);
    }
    bandTop += held;
    held = 0;
  };
  // Rows outside the source are read too: packed rows have no fixed length, and the next opcode
  // starts after the last one.
  for (int32_t y = map.bounds.top; y < map.bounds.bottom; ++y) {
    ReadRow(map, row_.data());
    const int32_t k = y - placement.sourceTop;
    if (k < 0 || k >= rows) continue;
    uint8_t* out[4] = {};
    // Each channel has its own block of bandRows rows: with 10 rows a band, channel 2 puts its
    // fourth row (held is 3) at row 23.
    for (int16_t c = 0; c < channels_; ++c)
      out[c] = band.data() + (int64_t(c) * bandRows + held) * bandRowBytes;
    ConvertRow(map, row_.data(), first, columns, out);
    if (++held == bandRows) {
      PollEventsAndCheckCancel(true);
      flush();
      UpdateProgress(bandTop, total);
    }
  }
  flush();
}

void PICTReader::FinishIndexed() {
  if (document_.Mode() != kModeIndexed) return;
  const auto& table = document_.ColorTable();
  // The order of the greys does not matter, and entries the file did not give are 0 in all three
  // parts, so they pass.
  for (int i = 0; i < 256; ++i)
    if (table[size_t(i)] != table[size_t(256 + i)] || table[size_t(i)] != table[size_t(512 + i)]) return;
  // A grey ramp: the document is greyscale.
  const PlaneRef& index = document_.GetChannelRef(0);
  PlaneRef grey = NewTiledPlane(index->Bounds(), 8);
  // Indices become grey values through the red part, which equals the other two here; without this
  // step the pixels would still be table positions.
  MapChannelThroughTable(index, grey, table.data());
  document_.SetChannelRef(0, grey);
  document_.SetMode(kModeGrayscale);
}

void PICTReader::Run() {
  ReadHeader();
  ReadOpcodes();
  // A picture with nothing but skippable opcodes has made no document.
  if (!created_) Unsupported();
  // A usable header resolution outranks what the maps gave or the scale implied.
  if (headerGaveResolution_ && UsableResolution(headerResolution_)) resolution_ = headerResolution_;
  document_.SetResolution(resolution_);
  FinishIndexed();
  result_.pixelSize = pixelSize_;
  UpdateProgress(1, 1);
}

}  // namespace

void ReadPICT(PICTReadResult& result, TImageDocument& document, TStreamReader& reader) {
  // Set before Run, whose first reads already take multi-byte values.
  reader.SetByteOrder(kBigEndian);
  PICTReader(result, document, reader).Run();
}
