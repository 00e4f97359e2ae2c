/*
 * Turns raw stream bytes into numbers, strings, points and rectangles. The typed reads go through
 * ReadBytes, which takes bytes straight from the stream or, in hex mode, has ReadHex decode them
 * from text, so they need not know the mode. Attach must come first, since it supplies the stream
 * and the size that bounds hex reading.
 */
#include "framework/streams/StreamReader.h"

#include <algorithm>
#include <cstring>

#include "framework/streams/Stream.h"
#include "toolbox/Failure.h"

namespace {
void (*gCancelPoll)() = nullptr;

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void SetStreamCancelPoll(void (*poll)()) { gCancelPoll = poll; }
void PollStreamCancel() {
  if (gCancelPoll) gCancelPoll();
}

TStreamReader::~TStreamReader() { delete stream_; }

void TStreamReader::Attach(TStreamBase* stream) {
  // The size is taken before the stream is stored, so if GetSize raises, the reader does not yet
  // own the stream and will not delete it.
  size_ = stream->GetSize();
  stream_ = stream;
}

uint8_t TStreamReader::SetByteOrder(uint8_t flag) {
  uint8_t old = byteOrder_;
  byteOrder_ = flag;
  return old;
}

int32_t TStreamReader::GetPosition() { return stream_->GetPosition(); }
void TStreamReader::SetPosition(int32_t position) { stream_->SetPosition(position); }

void TStreamReader::ReadBytes(int32_t count, void* buffer) {
  if (count <= 0) return;
  if (hex_)
    ReadHex(count, static_cast<uint8_t*>(buffer));
  else
    stream_->Read(buffer, count);
}

void TStreamReader::ReadHex(int32_t count, uint8_t* destination) {
  int64_t digitsNeeded = int64_t(count) * 2;
  int64_t produced = 0;  // digits decoded
  uint8_t chunk[1024];
  while (produced < digitsNeeded) {
    PollStreamCancel();
    int32_t position = stream_->GetPosition();
    int32_t take = int32_t(std::min<int64_t>(sizeof chunk, int64_t(size_) - position));
    // The data ended before enough digits came.
    if (take <= 0) RaiseFailure(kEofErr, 0);
    stream_->Read(chunk, take);
    int32_t used = 0;
    while (used < take && produced < digitsNeeded) {
      int v = HexValue(chunk[used++]);
      // Spaces, line ends and other non-digits are passed over and do not count as produced.
      if (v < 0) continue;
      uint8_t& out = destination[produced / 2];
      // The first digit of a pair sets the high half and clears the low one: '4' stores 0x40, then
      // 'A' makes 0x4A.
      if (produced % 2 == 0)
        out = uint8_t(v << 4);
      else
        out = uint8_t(out | v);
      ++produced;
    }
    // Gives back characters read beyond the last digit needed: a chunk taken at 100 with 4 used
    // leaves the position at 104.
    if (used < take) stream_->SetPosition(position + used);
  }
}

void TStreamReader::Skip(int32_t count) {
  if (count <= 0) return;
  if (!hex_) {
    stream_->SetPosition(stream_->GetPosition() + count);
    return;
  }
  // Text may hold separators, so the distance is not simply two characters a byte; the digits must
  // be decoded to find the end.
  uint8_t scratch[256];
  while (count > 0) {
    int32_t n = std::min<int32_t>(count, sizeof scratch);
    ReadHex(n, scratch);
    count -= n;
  }
}

uint8_t TStreamReader::ReadByte() {
  uint8_t b = 0;
  ReadBytes(1, &b);
  return b;
}

uint8_t TStreamReader::ReadBoolean() { return ReadByte() != 0 ? 1 : 0; }

int16_t TStreamReader::ReadShort() {
  uint8_t b[2];
  ReadBytes(2, b);
  return byteOrder_ == kLittleEndian ? int16_t(uint16_t(b[0] | (b[1] << 8)))
                                     : int16_t(uint16_t((b[0] << 8) | b[1]));
}

int16_t TStreamReader::ReadShortClamped(int16_t minimum, int16_t maximum) {
  // Raising the maximum to at least the minimum keeps std::clamp defined; limits 5 and 3 yield 5.
  return std::clamp(ReadShort(), minimum, std::max(minimum, maximum));
}

void TStreamReader::ReadShortArray(int32_t count, int16_t* destination) {
  for (int32_t i = 0; i < count; ++i) destination[i] = ReadShort();
}

int32_t TStreamReader::ReadLong() {
  uint8_t b[4];
  ReadBytes(4, b);
  uint32_t v = byteOrder_ == kLittleEndian
                   ? uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                         (uint32_t(b[3]) << 24)
                   : (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                         uint32_t(b[3]);
  return int32_t(v);
}

int32_t TStreamReader::ReadLongClamped(int32_t minimum, int32_t maximum) {
  return std::clamp(ReadLong(), minimum, std::max(minimum, maximum));
}

void TStreamReader::ReadPString(uint8_t* buffer, int32_t width) {
  uint8_t n = ReadByte();
  // With width 31, a stored length of 5 reads 5 characters and skips 26; a length of 40 is cut to
  // 31 with nothing to skip.
  if (width != 0 && width < n) n = uint8_t(width);
  buffer[0] = n;
  ReadBytes(n, buffer + 1);
  buffer[n + 1] = 0;
  if (n < width) Skip(width - n);
}

ShortPoint TStreamReader::ReadPoint() {
  ShortPoint p;
  p.v = ReadShort();
  p.h = ReadShort();
  return p;
}

ShortRect TStreamReader::ReadRect() {
  ShortRect r;
  r.top = ReadShort();
  r.left = ReadShort();
  r.bottom = ReadShort();
  r.right = ReadShort();
  return r;
}
