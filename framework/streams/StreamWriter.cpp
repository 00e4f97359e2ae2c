/*
 * Encodes typed values into bytes and sends them on by one of two routes chosen in Attach. With a
 * stream, WriteBytes passes them directly to it; without one, it collects a single unbroken run in
 * a buffer that Flush hands to the passThrough service. The services are shared by all writers, so
 * installing them affects writers already made.
 */
#include "framework/streams/StreamWriter.h"

#include <algorithm>
#include <cstring>

#include "framework/streams/Stream.h"
#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"

namespace {
PrinterStreamServices gServices;
constexpr int32_t kFallbackBuffer = 1024;
}  // namespace

void SetPrinterStreamServices(const PrinterStreamServices& services) { gServices = services; }

TStreamWriter::~TStreamWriter() {
  if (bufferHandle_) DisposeMemoryHandle(bufferHandle_);
  if (reserveCharged_ != 0 && gServices.addReserve) {
    // Giving room back never fails.
    gServices.addReserve(-reserveCharged_);
  }
  delete stream_;
}

void TStreamWriter::Free() {
  try {
    // The writer is freed even when the flush raises, and the failure then passes on to the
    // caller.
    Flush();
  } catch (...) {
    TBaseObject::Free();
    throw;
  }
  TBaseObject::Free();
}

void TStreamWriter::Attach(TStreamBase* stream, int32_t bufferSize) {
  stream_ = stream;
  if (stream_ != nullptr) return;
  auto allocate = [&](int32_t size) {
    if (gServices.addReserve) gServices.addReserve(size);
    // Recorded only after addReserve returns, so a refused charge is not given back by the
    // destructor.
    reserveCharged_ = size;
    bufferHandle_ = NewLockedMemoryHandle(size);
    if (bufferHandle_ == nullptr) {
      if (gServices.addReserve) gServices.addReserve(-size);
      // Cleared so that the destructor does not return the same charge twice.
      reserveCharged_ = 0;
      FailOnMemoryError();
      RaiseFailure(kMemFullErr, 0);
    }
    buffer_ = HandleData(bufferHandle_);
    capacity_ = size;
  };
  // A capacity of 0 would let WriteBytes loop without moving forward.
  bufferSize = std::max(bufferSize, 1);
  FailureFrame frame;
  if (!frame.Try([&] { allocate(bufferSize); })) {
    // Only a request above 1,024 bytes is tried again, at that smaller size.
    if (bufferSize > kFallbackBuffer && frame.Catch()) allocate(kFallbackBuffer);
  }
  frame.Pop();
}

uint8_t TStreamWriter::SetByteOrder(uint8_t flag) {
  uint8_t old = byteOrder_;
  byteOrder_ = flag;
  return old;
}

int32_t TStreamWriter::GetPosition() { return stream_ ? stream_->GetPosition() : position_; }

void TStreamWriter::SetPosition(int32_t position) {
  if (stream_)
    stream_->SetPosition(position);
  else
    position_ = position;
}

void TStreamWriter::WriteBytes(int32_t count, const void* data) {
  if (count <= 0) return;
  if (stream_) {
    stream_->Write(data, count);
    size_ = std::max(size_, stream_->GetPosition());
    return;
  }
  // With the run starting at 100 and 20 bytes held, position 110 overwrites and 120 appends, but
  // 121 would leave a gap, so the run is flushed first.
  if (dirty_ > 0 && (position_ < bufferStart_ || position_ > bufferStart_ + dirty_)) Flush();
  if (dirty_ == 0) bufferStart_ = position_;
  auto* in = static_cast<const uint8_t*>(data);
  while (count > 0) {
    int32_t at = position_ - bufferStart_;
    int32_t n = std::min(count, capacity_ - at);
    std::memcpy(buffer_ + at, in, size_t(n));
    in += n;
    count -= n;
    position_ += n;
    size_ = std::max(size_, position_);
    // Overwriting inside the run must not shorten it.
    dirty_ = std::max(dirty_, position_ - bufferStart_);
    if (position_ - bufferStart_ >= capacity_) {
      Flush();
      bufferStart_ = position_;
    }
  }
}

void TStreamWriter::WriteZeros(int32_t count) {
  static const uint8_t zeros[512] = {};
  while (count > 0) {
    int32_t n = std::min<int32_t>(count, sizeof zeros);
    WriteBytes(n, zeros);
    count -= n;
  }
}

void TStreamWriter::WriteShort(int16_t value) {
  uint16_t v = uint16_t(value);
  uint8_t b[2];
  if (byteOrder_ == kLittleEndian) {
    b[0] = uint8_t(v), b[1] = uint8_t(v >> 8);
  } else {
    b[0] = uint8_t(v >> 8), b[1] = uint8_t(v);
  }
  WriteBytes(2, b);
}

void TStreamWriter::WriteShortArray(int32_t count, const int16_t* source) {
  for (int32_t i = 0; i < count; ++i) WriteShort(source[i]);
}

void TStreamWriter::WriteLong(int32_t value) {
  uint32_t v = uint32_t(value);
  uint8_t b[4];
  // 0x01020304 goes out as 04 03 02 01 in little-endian order and as 01 02 03 04 otherwise.
  for (int i = 0; i < 4; ++i)
    b[i] = uint8_t(byteOrder_ == kLittleEndian ? v >> (8 * i) : v >> (24 - 8 * i));
  WriteBytes(4, b);
}

void TStreamWriter::WritePString(std::string_view text, int32_t width) {
  // The length must fit one byte. Width 31 with "abc" writes 3, the characters and 28 zeros, 32
  // bytes in all.
  int32_t n = int32_t(std::min<size_t>(text.size(), 255));
  if (width != 0 && width < n) n = width;
  WriteByte(uint8_t(n));
  WriteBytes(n, text.data());
  if (n < width) WriteZeros(width - n);
}

void TStreamWriter::WritePoint(ShortPoint point) {
  WriteShort(point.v);
  WriteShort(point.h);
}

void TStreamWriter::WriteRect(const ShortRect& rect) {
  WriteShort(rect.top);
  WriteShort(rect.left);
  WriteShort(rect.bottom);
  WriteShort(rect.right);
}

void TStreamWriter::Flush() {
  if (stream_) {
    stream_->Flush();
    return;
  }
  if (dirty_ == 0) return;
  PollStreamCancel();
  if (gServices.passThrough) gServices.passThrough(buffer_, dirty_);
  // Reached only when the poll and the pass-through return, so a failure in either keeps the bytes
  // marked as waiting.
  dirty_ = 0;
  bufferStart_ = position_;
}
