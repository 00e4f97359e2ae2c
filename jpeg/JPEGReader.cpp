/*
 * Feeds a byte source to the codec's decoder through an 8192-byte buffer and hands back the
 * header's facts, the pixel rows and what the application markers tell. ReadHeader comes first: it
 * sets up the byte stream, puts the ASCII85 filter in front when asked and opens the decoder.
 * ReadRow then copies one row a call, and Finish closes the engines and raises a failure still
 * pending. Failures of the source are caught in Refill and kept in streamError_ until ReadRow or
 * Finish looks at them.
 */
#include "jpeg/JPEGReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGMarkerHook.h"
#include "toolbox/Failure.h"

namespace {
// The marker hook is given no reader, so the one whose ReadHeader ran last is kept here; two
// readers cannot take markers at the same time.
TJPEGReader* gCurrentReader = nullptr;

int16_t RefusePut(int16_t, CodecByteStream* s) {
  s->error = 1;
  s->available = 0;
  return -1;
}
}  // namespace

void DeliverJPEGMarker(const uint8_t* data, uint8_t marker, int32_t count) {
  if (gCurrentReader != nullptr) gCurrentReader->TakeMarker(data, marker, count);
}

std::unique_ptr<TJPEGReader> CreateJPEGReader(JPEGByteSource& source) {
  return std::make_unique<TJPEGReader>(source);
}

TJPEGReader::TJPEGReader(JPEGByteSource& source) : source_(source) {}

// ownedSource_ is declared before source_ and so is set first; in the other order source_ would
// bind through a pointer not yet set.
TJPEGReader::TJPEGReader(std::unique_ptr<JPEGByteSource> source)
    : ownedSource_(std::move(source)), source_(*ownedSource_) {}

TJPEGReader::~TJPEGReader() {
  CloseEngines();
  if (gCurrentReader == this) gCurrentReader = nullptr;
}

// The decoder goes first, since it may be reading from the ASCII85 filter.
void TJPEGReader::CloseEngines() {
  JPEGDecodeClose(decoder_);
  Ascii85DecodeClose(ascii85_);
  decoder_ = ascii85_ = nullptr;
}

// Loads the next bytes and returns the first of them. A source of 10000 bytes is loaded as 8192,
// then 1808, and the third call marks the end with kEofErr. The source's failures stop here
// instead of unwinding through the codec that called.
int16_t TJPEGReader::Refill(CodecByteStream* s) {
  auto* r = static_cast<TJPEGReader*>(s->owner);
  if (s->eof || s->error) return -1;
  s->cursor = s->start;
  uint32_t length = 0, position = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        length = r->source_.GetLength();
        position = r->source_.GetPosition();
      })) {
    frame.Catch();
    r->streamError_ = frame.Error() ? frame.Error() : kEofErr;
    s->error = 1;
    s->available = 0;
    return -1;
  }
  uint32_t remaining = length > position ? length - position : 0;
  if (remaining == 0) {
    r->streamError_ = kEofErr;
    s->eof = 1;
    s->available = 0;
    return -1;
  }
  uint32_t n = std::min<uint32_t>(s->capacity, remaining);
  FailureFrame readFrame;
  if (readFrame.Try([&] { r->source_.ReadBytes(n, s->start); })) {
    s->available = int16_t(n);
    // buffer_ is one byte longer than the capacity, so this store stays inside it even when n is
    // 8192.
    s->start[n] = 0xFF;
  } else {
    readFrame.Catch();
    r->streamError_ = readFrame.Error();
    if (r->streamError_ == 0) r->streamError_ = kEofErr;
  }
  if (r->streamError_ == 0) return CodecGetByte(s);
  s->error = 1;
  s->available = 0;
  return -1;
}

void TJPEGReader::RaiseDecoderFailure() {
  RaiseFailure(CodecCodingUnsupported() ? kJPEGCodingErr : kJPEGReadErr);
}

int32_t TJPEGReader::ReadHeader(JPEGHeaderInfo& info, bool ascii85) {
  resolution_ = 0;
  gCurrentReader = this;
  ClearCodecFailure();
  byteStream_ = CodecByteStream{};
  byteStream_.capacity = 8192;
  byteStream_.start = byteStream_.cursor = buffer_;
  byteStream_.available = 0;
  byteStream_.owner = this;
  byteStream_.put = RefusePut;
  byteStream_.get = Refill;

  CodecByteStream* source = &byteStream_;
  if (ascii85) {
    ascii85_ = FailIfNull(Ascii85DecodeOpen(&byteStream_));
    source = ascii85_;
  }
  uint16_t width = 0, height = 0;
  int16_t code = -1;
  decoder_ = JPEGDecodeOpen(source, &width, &height, &code);
  // Tested before the null check, so that a stream the codec refuses is reported with its own
  // reason, 39686 or 39706.
  if (CodecFailure()) RaiseDecoderFailure();
  FailIfNull(decoder_);
  info.width = width;
  info.height = height;
  info.colourCode = code;
  if (code == kJPEGColourRGB) info.channels = 3;
  else if (code == kJPEGColourCMYK) info.channels = 4;
  else if (code == kJPEGColourGrey) info.channels = 1;
  else info.channels = 2;  // no colour code is defined for two components
  rowBytes_ = int32_t(info.channels) * int32_t(width);
  rows_ = height;
  rowsRead_ = 0;
  return rowBytes_;
}

void TJPEGReader::ReadRow(uint8_t* destination) {
  if (decoder_ == nullptr) RaiseFailure(kJPEGReadErr);
  if (decoder_->get(decoder_) == -1) {
    if (CodecFailure()) RaiseDecoderFailure();
    if (streamError_ != 0) RaiseFailure(streamError_);
    // Neither side recorded a failure, so the image ended early: the destination keeps its old
    // bytes and the row is not counted.
    return;
  }
  std::memcpy(destination, decoder_->start, size_t(rowBytes_));
  if (CodecFailure()) RaiseDecoderFailure();
  ++rowsRead_;
}

void TJPEGReader::Finish() {
  CloseEngines();
  gCurrentReader = nullptr;
  if (CodecFailure()) RaiseDecoderFailure();
  // A file whose end-of-image marker is missing ends where its last row
  // does: with every row read, the end of the data is no fault.
  if (streamError_ == kEofErr && rows_ > 0 && rowsRead_ >= rows_) return;
  if (streamError_ != 0) RaiseFailure(streamError_);
}

void TJPEGReader::TakeMarker(const uint8_t* d, uint8_t m, int32_t n) {
  static const uint8_t kJFIF[5] = {'J', 'F', 'I', 'F', 0};
  static const uint8_t kDidor[6] = {'D', 'i', 'd', 'o', 'r', 0};
  static const char kTessagraf25[] = "Velna_Tessagraf2.5:";
  static const uint8_t kTessagraf3[14] = {'T', 'e', 's', 's', 'a', 'g', 'r',
                                          'a', 'f', ' ', '3', '.', '0', 0};
  if (m == 0xE0 && n >= 14 && std::memcmp(d, kJFIF, 5) == 0) {
    int unit = d[7];
    const int64_t density = (int64_t(d[8]) << 8) | d[9];
    // As 16.16, bounded to the largest value it holds (a density past 32767
    // per inch, far beyond any image's, is no resolution anything takes).
    int64_t resolution = density << 16;
    // Unit 2 counts dots per centimetre: 118 becomes 299.72 per inch. Unit 0 leaves resolution_ as
    // it was.
    if (unit == 2) resolution = std::llround(double(density) * 2.54 * 65536.0);
    if (unit != 0) resolution_ = int32_t(std::min<int64_t>(resolution, INT32_MAX));
    return;
  }
  if (m != 0xED) return;
  if (resolution_ == 0 && n == 14 && std::memcmp(d, kDidor, 6) == 0) {
    int32_t v = d[10] * 256 + d[11];
    if (v >= 1 && v <= 9999) resolution_ = v << 16;
    return;
  }
  // The resolution here replaces one from an earlier marker, and the resource bytes begin at
  // offset 27.
  if (!resources_ && n > 26 && std::memcmp(d, kTessagraf25, 19) == 0) {
    resolution_ = int32_t((uint32_t(d[19]) << 24) | (uint32_t(d[20]) << 16) |
                          (uint32_t(d[21]) << 8) | d[22]);
    if (n > 27) resources_.emplace(d + 27, d + n);
    return;
  }
  // Resources split over several segments are joined in the order they arrive, each without its
  // 14-byte name.
  if (n > 14 && std::memcmp(d, kTessagraf3, 14) == 0) {
    if (!resources_) resources_.emplace();
    resources_->insert(resources_->end(), d + 14, d + n);
  }
}
