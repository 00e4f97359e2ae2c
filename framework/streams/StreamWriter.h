#pragma once
// Typed writing to a byte stream (owned) in a chosen byte order, or, without
// a stream, into a buffer whose bytes go to the printer as PostScript
// pass-through.
#include <cstdint>
#include <string_view>

#include "framework/objects/RootObject.h"
#include "toolbox/Memory.h"
#include "toolbox/ShortRect.h"

class TStreamBase;

class TStreamWriter : public TBaseObject {
 public:
  TStreamWriter() = default;
  // Frees the buffer and the stream without flushing; Free flushes first.
  ~TStreamWriter() override;

  // With a stream, writes go straight to it; with none, a buffer of the given
  // size collects them (1,024 bytes when that size cannot be had).
  void Attach(TStreamBase* stream, int32_t bufferSize = 0);
  TStreamBase* Stream() const { return stream_; }
  uint8_t SetByteOrder(uint8_t flag);

  int32_t GetPosition();
  // Without a stream, moving does not flush by itself.
  void SetPosition(int32_t position);
  int32_t GetLength() const { return size_; }

  void WriteBytes(int32_t count, const void* data);
  void WriteZeros(int32_t count);
  void WriteByte(uint8_t value) { WriteBytes(1, &value); }
  void WriteBoolean(uint8_t value) { WriteBytes(1, &value); }
  void WriteShort(int16_t value);
  void WriteShortArray(int32_t count, const int16_t* source);
  void WriteLong(int32_t value);
  // Width 0: length byte and characters; width w: always 1 + w bytes.
  void WritePString(std::string_view text, int32_t width);
  void WritePoint(ShortPoint point);
  void WriteRect(const ShortRect& rect);
  void Flush();
  void Free() override;

  int32_t BufferCapacity() const { return capacity_; }

 private:
  uint8_t byteOrder_ = 0;
  TStreamBase* stream_ = nullptr;
  uint8_t* buffer_ = nullptr;
  MemoryHandle bufferHandle_ = nullptr;
  int32_t capacity_ = 0;
  int32_t dirty_ = 0;
  int32_t bufferStart_ = 0;
  int32_t position_ = 0;
  int32_t size_ = 0;
  int32_t reserveCharged_ = 0;
};

// What the writer without a stream needs from the layers above: the
// virtual-memory reserve (may raise) and the printer's pass-through.
struct PrinterStreamServices {
  void (*addReserve)(int32_t delta) = nullptr;
  void (*passThrough)(const uint8_t* bytes, int32_t count) = nullptr;
};
void SetPrinterStreamServices(const PrinterStreamServices& services);
