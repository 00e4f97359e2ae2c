#pragma once
// Typed reading from a byte stream (owned) in a chosen byte order: 1 means
// little-endian, anything else big-endian (the default). In hex mode the
// bytes are decoded from hexadecimal text.
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "toolbox/ShortRect.h"

class TStreamBase;

constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kBigEndian = 0;

class TStreamReader : public TBaseObject {
 public:
  TStreamReader() = default;
  ~TStreamReader() override;  // frees the stream

  void Attach(TStreamBase* stream);
  TStreamBase* Stream() const { return stream_; }
  uint8_t SetByteOrder(uint8_t flag);
  void SetHexMode(uint8_t flag) { hex_ = flag; }

  int32_t GetLength() const { return size_; }
  int32_t GetPosition();
  void SetPosition(int32_t position);

  void ReadBytes(int32_t count, void* buffer);
  // Plain mode moves forward without a check; hex mode reads and drops.
  void Skip(int32_t count);
  uint8_t ReadByte();
  uint8_t ReadBoolean();
  int16_t ReadShort();
  int16_t ReadShortClamped(int16_t minimum, int16_t maximum);
  void ReadShortArray(int32_t count, int16_t* destination);
  int32_t ReadLong();
  int32_t ReadLongClamped(int32_t minimum, int32_t maximum);
  // Width 0: a length byte and that many characters. Width w: always 1 + w
  // bytes, the length cut to w. The buffer gets the length byte, the
  // characters and a zero (room for 257 bytes).
  void ReadPString(uint8_t* buffer, int32_t width);
  ShortPoint ReadPoint();
  ShortRect ReadRect();

 private:
  void ReadHex(int32_t count, uint8_t* destination);

  uint8_t byteOrder_ = kBigEndian;
  uint8_t hex_ = 0;
  TStreamBase* stream_ = nullptr;
  int32_t size_ = 0;
};

// While a long operation polls for cancel, the hex reader and the printer
// writer poll once per piece; the progress service installs this.
void SetStreamCancelPoll(void (*poll)());
void PollStreamCancel();
