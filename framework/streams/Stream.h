#pragma once
// Byte streams: a positioned stream of bytes over a file, a memory handle or
// an OLE stream. Operations raise their failures.
#include <cstdint>

#include "framework/objects/RootObject.h"

class TStreamBase : public TBaseObject {
 public:
  // The abstract stream raises 0x8001 for these five.
  virtual int32_t GetPosition();
  virtual void SetPosition(int32_t position);
  virtual int32_t GetSize();
  virtual void Read(void* buffer, int32_t count);
  virtual void Write(const void* buffer, int32_t count);
  // Completes pending output.
  virtual void Flush() {}
  virtual void SetSize(int32_t size);

  // One byte, or two bytes in little-endian order.
  void WriteByte(uint8_t value);
  void WriteShort(int16_t value);
  // A length byte n, then n characters and a terminating zero into the
  // buffer; raises -50 when the capacity is less than n + 1.
  void ReadPString(char* buffer, int32_t capacity);
};
