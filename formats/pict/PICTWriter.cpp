/*
 * Turns a flat document into a QuickDraw picture on a stream. A run first settles what the header
 * depends on (frame, version, colour table, pixel size, row length), then writes the header
 * opcodes, one pixel map a band and the end opcode, and goes back to fill in the size. A band
 * gathers composite rows in chunks; each row is built unpacked, then packed. Settings and results
 * share one state struct, so the colour table must exist before the pixel size is chosen, and the
 * pixel size before the row length.
 */
#include "formats/pict/PICTWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "color/ColorPixels.h"
#include "formats/TIFFWorkMemory.h"
#include "formats/pict/PICTFormat.h"
#include "framework/streams/StreamWriter.h"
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

// Fits the int16_t sides of a ShortRect and the int16_t pixel counts the packers take; a computed
// frame is clamped to it too.
constexpr int32_t kMaxFrameSide = 30000;
// Rows a band holds when the output is banded: about this many bytes.
constexpr int32_t kBandBytes = 524288;

int32_t RowBytesLimit() {
  // The host's answer can lower the limit, but a higher one has no effect, since Run also holds
  // rows to 0x3FFF bytes.
  EngineServiceHooks& hooks = GetEngineServiceHooks();
  int32_t answered = 0;
  if (hooks.getProperty && hooks.getProperty(FourCC("prbl"), FourCC("8RUZ"), &answered)) return answered;
  return kDefaultPICTRowBytesLimit;
}

// A seed no other indexed picture of this run has: 2^22 plus two values of
// 19 bits, one from the clock and one counted.
int32_t NewTableSeed() {
  // The largest sum is 4194304 + 524287 + 524287 = 5242878, still a positive int32_t.
  static std::atomic<uint32_t> counter{0};
  const auto ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint32_t timed = uint32_t(ticks >> 10) & 0x7FFFF;
  const uint32_t counted = (counter.fetch_add(1) + 1) & 0x7FFFF;
  return int32_t((1u << 22) + timed + counted);
}

// The writer's output, gathered 32 KB at a time: a stream over memory
// grows with every write it gets.
class PictOutput {
 public:
  // The position is tracked here from now on, not asked of the writer, so nothing else may move
  // the writer or write to it while the picture is being made.
  explicit PictOutput(TStreamWriter& writer) : writer_(writer), base_(writer.GetPosition()) {
    buffer_.reserve(kBufferBytes);
  }
  int32_t GetPosition() const { return base_ + int32_t(buffer_.size()); }
  void SetPosition(int32_t position) {
    // The held bytes belong at the old position and must go out before the writer moves.
    Flush();
    writer_.SetPosition(position);
    base_ = position;
  }
  // Flushing before a large block goes straight through keeps the bytes in order. With 32000 bytes
  // held, 1000 more would make 33000 > 32768, so the held ones go out and the 1000 start a new
  // buffer.
  void WriteBytes(int32_t count, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (buffer_.size() + size_t(count) > kBufferBytes) Flush();
    if (count >= kBufferBytes) {
      writer_.WriteBytes(count, bytes);
      base_ += count;
      return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
  }
  void WriteByte(uint8_t value) { WriteBytes(1, &value); }
  void WriteShort(int16_t value) {
    const uint8_t bytes[2] = {uint8_t(uint16_t(value) >> 8), uint8_t(value)};
    WriteBytes(2, bytes);
  }
  // High half first, each half high byte first: 0x00480000, 72 as a Fixed, goes out as 00 48 00
  // 00.
  void WriteLong(int32_t value) {
    WriteShort(int16_t(uint32_t(value) >> 16));
    WriteShort(int16_t(value));
  }
  void WriteRect(const ShortRect& r) {
    WriteShort(r.top);
    WriteShort(r.left);
    WriteShort(r.bottom);
    WriteShort(r.right);
  }
  void Flush() {
    if (buffer_.empty()) return;
    writer_.WriteBytes(int32_t(buffer_.size()), buffer_.data());
    base_ += int32_t(buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr int32_t kBufferBytes = 32768;
  TStreamWriter& writer_;
  int32_t base_;
  // No destructor empties this, so the last write has to be followed by Flush or SetPosition.
  std::vector<uint8_t> buffer_;
};

// Makes one picture. The buffers and the chunk size are set up by the first band and kept for the
// later ones, so an object serves a single document.
class PICTWriter {
 public:
  PICTWriter(PICTWriterState& state, TImageDocument& document, TStreamWriter& writer)
      : s_(state), document_(document), out_(writer) {}
  void Run();

 private:
  // An opcode: a byte in a version-1 picture, else a word at an even offset.
  void Opcode(uint16_t opcode);
  void ChoosePixelSize();
  void PixelMap(int32_t top, int32_t bottom);
  void ColourTable();
  // Rows [top, bottom) of the picture, gathered a chunk at a time,
  // converted and written.
  void Rows(int32_t top, int32_t bottom);
  // One picture row from the rows of the gathered channels.
  void MakeRow(const uint8_t* const* channels, uint8_t* picture);
  void WriteRow(const uint8_t* picture);

  PICTWriterState& s_;
  TImageDocument& document_;
  PictOutput out_;
  ImageMode mode_ = kModeGrayscale;
  int16_t pixelSize_ = 8;
  Fixed resolution_ = kDefaultResolution;
  // The composite channels gathered: one, or the colours and the alpha.
  int16_t colours_ = 1;
  int16_t gathered_ = 1;
  bool alpha_ = false;
  int32_t channelRowBytes_ = 0;
  int32_t chunkRows_ = 0;
  TLockedVMBlock chunk_;
  std::vector<uint8_t> indices_;
  std::vector<uint8_t> pixels_;  // four bytes a pixel: CMYK and Lab to RGB
  std::vector<uint8_t> rgb_;     // their red, green and blue rows
  std::vector<uint8_t> picture_;
  std::vector<uint8_t> packed_;
};

void PICTWriter::Opcode(uint16_t opcode) {
  if (s_.versionOne) {
    out_.WriteByte(uint8_t(opcode));
    return;
  }
  // Evenness counts from the picture's start, as the picture itself may begin at an odd stream
  // position. After data ending at offset 1235 a zero byte goes in and the opcode lands at 1236.
  if ((out_.GetPosition() - s_.start) % 2 != 0) out_.WriteByte(0);
  out_.WriteShort(int16_t(opcode));
}

// The failures raised directly in here come before the first byte is written, so a document
// refused for its size, depth or row length leaves the stream as it was.
void PICTWriter::Run() {
  const LongRect bounds = document_.BoundsRef();
  const int32_t height = bounds.bottom - bounds.top, width = bounds.right - bounds.left;
  if (height < 1 || width < 1 || height > kMaxFrameSide || width > kMaxFrameSide) RaiseFailure(kParamErr, 0);
  if (document_.Depth() != 1 && document_.Depth() != 8) RaiseFailure(kParamErr, 0);
  s_.document = &document_;
  s_.height = int16_t(height);
  s_.width = int16_t(width);
  mode_ = document_.Mode();
  resolution_ = document_.Resolution();
  if (resolution_ <= 0) resolution_ = kDefaultResolution;

  // The frame at 72 pixels per inch.
  const ShortRect source{0, 0, int16_t(height), int16_t(width)};
  // A frame set by the caller is kept. Otherwise 3000 pixels at 300 per inch give 3000 / 4.1667 =
  // 720. The floor of 1 keeps a tiny side at a high resolution from rounding to an empty frame,
  // which ReadPICT refuses.
  if (s_.frame.bottom <= s_.frame.top || s_.frame.right <= s_.frame.left) {
    const double factor = double(resolution_) / 65536.0 / 72.0;
    auto side = [&](int32_t pixels) {
      return int16_t(std::clamp<long>(std::lround(pixels / factor), 1, kMaxFrameSide));
    };
    s_.frame = ShortRect{0, 0, side(height), side(width)};
  }
  // The version-1 header written below carries no resolution, so it serves only where a frame unit
  // is exactly a pixel.
  s_.versionOne = document_.Depth() == 1 && s_.frame == source;

  if (mode_ == kModeIndexed || mode_ == kModeDuotone) BuildPICTColourTable(s_, document_.ColorTable());
  ChoosePixelSize();
  // Rows are padded to four bytes: 10 pixels at 1 bit take (10 + 31) / 32 * 4 = 4 bytes, 100
  // pixels at 32 bits take 400. The limit is checked in 64 bits before the value is narrowed, and
  // the 0x3FFF cap leaves the top bit free for the flag PixelMap adds.
  const int64_t rowBytes = (int64_t(width) * pixelSize_ + 31) / 32 * 4;
  if (rowBytes > RowBytesLimit() || rowBytes > 0x3FFF) RaiseFailure(kPICTRowBytesError, 0);
  s_.rowBytes = int16_t(rowBytes);

  // What is gathered of the composite: one channel, or the colour channels
  // and, in a 32-bit picture, the first extra channel as alpha.
  colours_ = std::max<int16_t>(document_.ColorChannelCount(), 1);
  if (pixelSize_ > 8) {
    gathered_ = colours_;
    alpha_ = pixelSize_ == 32 && document_.CountChannels(2) > colours_;
    if (alpha_) ++gathered_;
  }
  channelRowBytes_ = document_.Depth() == 1 ? (width + 7) / 8 : width;

  // Header: the picture size (filled in at the end) and the frame.
  s_.start = out_.GetPosition();
  out_.WriteShort(0);
  out_.WriteRect(s_.frame);
  if (s_.versionOne) {
    Opcode(0x11);
    out_.WriteByte(1);
  } else {
    Opcode(0x11);
    out_.WriteShort(0x02FF);
    Opcode(0x0C00);
    out_.WriteShort(-2);
    out_.WriteShort(0);
    out_.WriteLong(resolution_);
    out_.WriteLong(resolution_);
    out_.WriteRect(source);
    out_.WriteLong(0);
  }
  // The comment that marks the picture as ours.
  Opcode(0xA1);
  out_.WriteShort(kPICTCommentKind);
  // 4 bytes of signature, 2 of zero, 8 of frame and 8 of mark. The count must follow any change to
  // these, or a reader loses its place among the opcodes.
  out_.WriteShort(22);
  out_.WriteBytes(4, "8RUZ");
  out_.WriteShort(0);
  out_.WriteRect(s_.frame);
  out_.WriteBytes(int32_t(kPICTCommentMark.size()), kPICTCommentMark.data());
  Opcode(0x01);
  // The region size counts its own two bytes besides the 8 of the rectangle.
  out_.WriteShort(10);
  out_.WriteRect(source);

  int32_t bandRows = height;
  // Rounded down to 16 rows: 400-byte rows give 524288 / 400 = 1310, then 1296. The longest row
  // allowed, 16380 bytes, still gives 32. Without compression one band holds the whole height.
  if (s_.compression) bandRows = std::max(kBandBytes / s_.rowBytes / 16 * 16, 1);
  const int32_t bands = (height + bandRows - 1) / bandRows;
  for (int32_t band = 0; band < bands; ++band) {
    UpdateProgress(band, bands);
    const int32_t top = band * bandRows;
    PixelMap(top, std::min(height, top + bandRows));
  }
  UpdateProgress(bands, bands);

  Opcode(0xFF);
  const int32_t end = out_.GetPosition();
  // The size field holds the low 16 bits only, so a picture of 70000 bytes records 4464. The
  // second SetPosition flushes the field into place and leaves the writer at the picture's end.
  out_.SetPosition(s_.start);
  out_.WriteShort(int16_t(uint16_t(end - s_.start)));
  out_.SetPosition(end);
  out_.Flush();
}

// A preset stands if it suits the mode and, for an indexed document, has room for the table; the
// choice is written back to the state. Ten colours with a preset of 2 get 4 bits, since 10 > 1 <<
// 2 and 10 <= 16.
void PICTWriter::ChoosePixelSize() {
  const bool colour = mode_ == kModeRGB || mode_ == kModeCMYK || mode_ == kModeLab;
  const int16_t preset = s_.pixelSize;
  if (mode_ == kModeBitmap) {
    s_.pixelSize = 1;
  } else if (colour) {
    if (preset != 16 && preset != 32) s_.pixelSize = 32;
  } else if (preset != 1 && preset != 2 && preset != 4 && preset != 8) {
    if (mode_ == kModeIndexed || mode_ == kModeDuotone) {
      s_.pixelSize = s_.tableLength > 16 ? 8 : s_.tableLength > 4 ? 4 : 2;
    } else {
      s_.pixelSize = 8;
    }
  } else if ((mode_ == kModeIndexed || mode_ == kModeDuotone) && s_.tableLength > (1 << preset)) {
    // Fewer bits than the table needs.
    s_.pixelSize = s_.tableLength > 16 ? 8 : s_.tableLength > 4 ? 4 : 2;
  }
  pixelSize_ = s_.pixelSize;
}

void PICTWriter::PixelMap(int32_t top, int32_t bottom) {
  const bool direct = pixelSize_ > 8;
  const int16_t rowBytes = s_.rowBytes;
  if (direct) {
    Opcode(0x9A);
    out_.WriteLong(0xFF);
  } else {
    Opcode(rowBytes >= 8 ? 0x98 : 0x90);
  }
  // The high bit announces a full pixel-map header. A 1-bit picture goes out as a plain bitmap
  // without header or colour table; that also suits an indexed document preset to 1 bit, whose two
  // entries are then white and black.
  out_.WriteShort(pixelSize_ == 1 ? rowBytes : int16_t(rowBytes | 0x8000));
  const ShortRect band{int16_t(top), 0, int16_t(bottom), s_.width};
  out_.WriteRect(band);
  if (pixelSize_ != 1) {
    out_.WriteShort(0);  // version
    // Has to agree with WriteRow, which leaves rows under 8 bytes unpacked: one pixel wide at 32
    // bits, one or two at 16 bits.
    int16_t packType = 0;
    if (pixelSize_ == 32) packType = rowBytes >= 8 ? 4 : 1;
    if (pixelSize_ == 16) packType = rowBytes >= 8 ? 3 : 1;
    out_.WriteShort(packType);
    out_.WriteLong(0);  // pack size
    out_.WriteLong(resolution_);
    out_.WriteLong(resolution_);
    out_.WriteShort(direct ? 16 : 0);
    out_.WriteShort(pixelSize_);
    out_.WriteShort(direct ? (alpha_ ? 4 : 3) : 1);
    out_.WriteShort(pixelSize_ == 32 ? 8 : pixelSize_ == 16 ? 5 : pixelSize_);
    out_.WriteLong(0);  // plane bytes
    out_.WriteLong(0);  // table handle
    out_.WriteLong(0);  // reserved
    if (!direct) ColourTable();
  }
  // Source and destination are the same rectangle, in pixels of the document, so the bands join
  // without gaps; the header relates these pixels to the frame.
  out_.WriteRect(band);
  out_.WriteRect(band);
  out_.WriteShort(s_.transferMode != 0 ? s_.transferMode : int16_t(direct ? 64 : 0));
  Rows(top, bottom);
}

void PICTWriter::ColourTable() {
  const bool indexed = mode_ == kModeIndexed || mode_ == kModeDuotone;
  const int32_t entries = indexed ? s_.tableLength : 1 << pixelSize_;
  // Grey tables of one depth are all alike and share a fixed seed, 40 at 8 bits. A document's own
  // table gets a new one, so that it is not taken for a different table with the same seed.
  out_.WriteLong(indexed ? NewTableSeed() : pixelSize_ + 32);
  out_.WriteShort(0);
  out_.WriteShort(int16_t(entries - 1));
  for (int32_t i = 0; i < entries; ++i) {
    out_.WriteShort(int16_t(i));
    if (indexed) {
      // 257 stretches a byte over the full 16 bits: 255 becomes 65535 and 128 becomes 32896.
      for (int c = 0; c < 3; ++c) out_.WriteShort(int16_t(s_.table[size_t(3 * i + c)] * 257));
    } else {
      // Runs from white at index 0 to black at the last, matching the inverted greys of MakeRow.
      // At 4 bits entry 1 is 65535 - 65535 / 15 = 61166. The divisor is at least 3, as 1-bit
      // pictures get no table.
      const int32_t level = 65535 - i * 65535 / (entries - 1);
      for (int c = 0; c < 3; ++c) out_.WriteShort(int16_t(level));
    }
  }
}

void PICTWriter::Rows(int32_t top, int32_t bottom) {
  const LongRect bounds = document_.BoundsRef();
  const int32_t width = s_.width;
  const int32_t perRow = channelRowBytes_ * gathered_;
  // Only the first band allocates. A budget smaller than a row still gives one row a chunk, and
  // packed_ is sized for the worst case because PackBits can lengthen a row.
  if (chunkRows_ == 0) {
    chunkRows_ = std::clamp<int32_t>(TIFFReadBudget() / perRow, 1, s_.height);
    chunk_.Make(int64_t(chunkRows_) * perRow);
    indices_.resize(size_t(width) + 8);
    if (mode_ == kModeCMYK || mode_ == kModeLab) {
      pixels_.resize(size_t(width) * 4);
      rgb_.resize(size_t(width) * 3);
    }
    picture_.resize(size_t(s_.rowBytes));
    packed_.resize(size_t(file::PackBitsWorstCase(s_.rowBytes)) + 16);
  }
  for (int32_t first = top; first < bottom; first += chunkRows_) {
    PollEventsAndCheckCancel(true);
    const int32_t rows = std::min(chunkRows_, bottom - first);
    // Picture rows count from 0, while document rows count from bounds.top, which need not be 0.
    const LongRect rect{bounds.top + first, bounds.left, bounds.top + first + rows, bounds.right};
    document_.EnsureCompositeRect(rect);
    // The channels of the chunk lie one after another, `rows` rows each.
    for (int16_t c = 0; c < gathered_; ++c) {
      const PlaneRef& plane = document_.GetCompositeChannelRef(c);
      if (!plane) RaiseFailure(kParamErr, 0);
      CopyPlaneRowsOut(*plane, rect, chunk_.data() + int64_t(c) * rows * channelRowBytes_, channelRowBytes_);
    }
    const uint8_t* channels[5] = {};
    for (int32_t row = 0; row < rows; ++row) {
      // Planes are spaced by this chunk's own row count, so a short last chunk packs them closer.
      // With 10 rows of 100 bytes, row 3 of channel 2 starts at (2 * 10 + 3) * 100 = 2300.
      for (int16_t c = 0; c < gathered_; ++c)
        channels[c] = chunk_.data() + (int64_t(c) * rows + row) * channelRowBytes_;
      // MakeRow leaves the padding bytes alone and only sets bits in its 1-bit case, so remains of
      // the previous row would show without this.
      std::fill(picture_.begin(), picture_.end(), 0);
      MakeRow(channels, picture_.data());
      WriteRow(picture_.data());
    }
  }
}

void PICTWriter::MakeRow(const uint8_t* const* channels, uint8_t* picture) {
  const int32_t width = s_.width;
  const int16_t count = int16_t(width);
  if (pixelSize_ <= 8) {
    if (mode_ == kModeBitmap) {
      // A set bit is black in the document and in the picture alike, so the bits go over
      // unchanged.
      std::memcpy(picture, channels[0], size_t(channelRowBytes_));
      return;
    }
    const uint8_t* values = channels[0];
    uint8_t* index = indices_.data();
    if (mode_ == kModeIndexed || mode_ == kModeDuotone) {
      for (int32_t x = 0; x < width; ++x) index[x] = s_.indexMap[values[x]];
    } else {
      // Picture indices run from white to black, hence the inversion. At 4 bits a grey of 200
      // becomes 55 >> 4 = 3; at 1 bit 127 becomes 1, black, and 128 becomes 0, white.
      const int shift = 8 - pixelSize_;
      for (int32_t x = 0; x < width; ++x) index[x] = uint8_t((255 - values[x]) >> shift);
    }
    switch (pixelSize_) {
      case 8: std::memcpy(picture, index, size_t(width)); break;
      case 4: file::PackNibbles::Call(index, picture, count); break;
      case 2: file::PackTwoBitSamples::Call(index, picture, count); break;
      default:
        // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1.
        for (int32_t x = 0; x < width; ++x)
          if (index[x] != 0) picture[x >> 3] = uint8_t(picture[x >> 3] | (0x80 >> (x & 7)));
        break;
    }
    return;
  }
  // Red, green and blue rows; CMYK and Lab converted.
  const uint8_t* red = channels[0];
  const uint8_t* green = channels[1];
  const uint8_t* blue = channels[2];
  // The converters work in place on four-byte pixels. CMYK fills all four bytes, Lab the last
  // three after a zero, and the RGB result is read from bytes 1 to 3. Splitting it into rows lets
  // the packing below treat every colour mode alike.
  if (mode_ == kModeCMYK || mode_ == kModeLab) {
    uint8_t* p = pixels_.data();
    for (int32_t x = 0; x < width; ++x, p += 4) {
      if (mode_ == kModeCMYK) {
        for (int c = 0; c < 4; ++c) p[c] = channels[c][x];
      } else {
        p[0] = 0;
        for (int c = 0; c < 3; ++c) p[c + 1] = channels[c][x];
      }
    }
    if (mode_ == kModeCMYK) {
      CmykPixelsToRgb(pixels_.data(), width);
    } else {
      LabPixelsToRgb(pixels_.data(), width);
    }
    uint8_t* r = rgb_.data();
    uint8_t* g = r + width;
    uint8_t* b = g + width;
    for (int32_t x = 0; x < width; ++x) {
      r[x] = pixels_[size_t(4 * x + 1)];
      g[x] = pixels_[size_t(4 * x + 2)];
      b[x] = pixels_[size_t(4 * x + 3)];
    }
    red = r;
    green = g;
    blue = b;
  }
  // The alpha was gathered right after the colours: channel 3 for RGB, 4 for CMYK.
  const uint8_t* alpha = alpha_ ? channels[colours_] : nullptr;
  if (pixelSize_ == 16) {
    file::Pack555::Call(red, green, blue, picture, count);
    return;
  }
  if (s_.rowBytes < 8) {
    // Interleaved: pad or alpha, red, green, blue.
    for (int32_t x = 0; x < width; ++x) {
      picture[4 * x] = alpha != nullptr ? alpha[x] : 0;
      picture[4 * x + 1] = red[x];
      picture[4 * x + 2] = green[x];
      picture[4 * x + 3] = blue[x];
    }
    return;
  }
  // Packed 32-bit rows hold whole planes end to end. At 100 pixels red starts at byte 100 with an
  // alpha, at byte 0 without.
  uint8_t* plane = picture;
  for (const uint8_t* component : {alpha, red, green, blue}) {
    if (component == nullptr) continue;
    std::memcpy(plane, component, size_t(width));
    plane += width;
  }
}

void PICTWriter::WriteRow(const uint8_t* picture) {
  const int32_t rowBytes = s_.rowBytes;
  if (rowBytes < 8) {
    out_.WriteBytes(rowBytes, picture);
    return;
  }
  uint8_t* end = packed_.data();
  if (pixelSize_ == 16) {
    const uint8_t* source = picture;
    // Packs whole 16-bit pixels, so the count is half the bytes and takes in the padding pixel of
    // an odd width.
    file::PackBits16::Call(&source, &end, int16_t(rowBytes / 2));
  } else {
    // A 32-bit row packs its component planes only.
    const int32_t bytes = pixelSize_ == 32 ? (alpha_ ? 4 : 3) * int32_t(s_.width) : rowBytes;
    file::PackBitsRows::Call(picture, &end, 1, int16_t(bytes), bytes);
  }
  const int32_t length = int32_t(end - packed_.data());
  // The width of the count follows from rowBytes, not from the packed length: a 400-byte row
  // packed to 20 bytes still gets a two-byte count.
  if (rowBytes < 251) {
    out_.WriteByte(uint8_t(length));
  } else {
    out_.WriteShort(int16_t(length));
  }
  out_.WriteBytes(length, packed_.data());
}

}  // namespace

// Reorders the entries, trims the black tail and maps each document index to its new place. Black,
// white, red and then only black becomes white, black, red, black: length 4, with indices 0, 1, 2
// mapped to 1, 0, 2 and the rest to 3.
void BuildPICTColourTable(PICTWriterState& state, const std::array<uint8_t, 768>& documentTable) {
  struct Entry {
    uint8_t r, g, b;
    int16_t from;  // the document index it came from; -1 for one put in
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 256; ++i)
    entries.push_back({documentTable[size_t(i)], documentTable[size_t(256 + i)], documentTable[size_t(512 + i)],
                       int16_t(i)});
  auto white = [](const Entry& e) { return e.r == 255 && e.g == 255 && e.b == 255; };
  auto black = [](const Entry& e) { return e.r == 0 && e.g == 0 && e.b == 0; };
  // White to the front: the first white entry, the ones before it moving
  // down a place; without one, everything moves down and the last goes.
  if (auto at = std::find_if(entries.begin(), entries.end(), white); at != entries.end()) {
    const Entry entry = *at;
    entries.erase(at);
    entries.insert(entries.begin(), entry);
  } else {
    entries.pop_back();
    entries.insert(entries.begin(), Entry{255, 255, 255, -1});
  }
  // Black to the end the same way from the other end; without one the last
  // entry becomes black.
  if (auto at = std::find_if(entries.rbegin(), entries.rend(), black); at != entries.rend()) {
    const Entry entry = *at;
    // A reverse iterator's base lies one past its element, so the next one's base is the black
    // entry itself.
    entries.erase(std::next(at).base());
    entries.push_back(entry);
  } else {
    entries.back() = Entry{0, 0, 0, -1};
  }
  int32_t lastColour = 0;
  for (int32_t p = 0; p < 256; ++p)
    if (!black(entries[size_t(p)])) lastColour = p;
  // Everything past the last colour is black, and one black is kept to end the table. The last of
  // the 256 entries is black by now, so the length stays between 2 and 256.
  const int32_t count = lastColour + 2;

  std::array<int16_t, 256> position;
  position.fill(-1);
  // Entries put in have no document index and are skipped; document entries they displaced keep -1
  // here.
  for (int32_t p = 0; p < 256; ++p)
    if (entries[size_t(p)].from >= 0) position[size_t(entries[size_t(p)].from)] = int16_t(p);
  for (int32_t i = 0; i < 256; ++i) {
    int32_t p = position[size_t(i)];
    if (p < 0) {
      // A colour that was dropped: the nearest one left, the first of equals.
      int32_t best = INT32_MAX;
      for (int32_t q = 0; q < 256; ++q) {
        const Entry& e = entries[size_t(q)];
        const int32_t distance = std::abs(e.r - documentTable[size_t(i)]) +
                                 std::abs(e.g - documentTable[size_t(256 + i)]) +
                                 std::abs(e.b - documentTable[size_t(512 + i)]);
        if (distance < best) {
          best = distance;
          p = q;
        }
      }
    }
    // Places past the end of the trimmed table are black, so they share its last entry.
    state.indexMap[size_t(i)] = uint8_t(std::min(p, count - 1));
  }
  state.table.fill(0);
  for (int32_t p = 0; p < count; ++p) {
    state.table[size_t(3 * p)] = entries[size_t(p)].r;
    state.table[size_t(3 * p + 1)] = entries[size_t(p)].g;
    state.table[size_t(3 * p + 2)] = entries[size_t(p)].b;
  }
  state.tableLength = int16_t(count);
}

// The run keeps a frame or pixel size it finds in the state and stores the ones it works out
// there, so a state used again without Initialize carries them over to the next picture.
void WritePICT(PICTWriterState& state, TImageDocument& document, TStreamWriter& writer) {
  state.writer = &writer;
  PICTWriter(state, document, writer).Run();
}
