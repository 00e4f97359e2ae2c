/*
 * Gives the abstract byte stream its raising defaults and builds the small typed operations on the
 * virtual Read and Write, so a concrete stream gets them by overriding those two.
 */
#include "framework/streams/Stream.h"

#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

int32_t TStreamBase::GetPosition() { FailUnimplemented(); }
void TStreamBase::SetPosition(int32_t) { FailUnimplemented(); }
int32_t TStreamBase::GetSize() { FailUnimplemented(); }
void TStreamBase::Read(void*, int32_t) { FailUnimplemented(); }
void TStreamBase::Write(const void*, int32_t) { FailUnimplemented(); }
void TStreamBase::SetSize(int32_t) { FailUnimplemented(); }

void TStreamBase::WriteByte(uint8_t value) { Write(&value, 1); }

void TStreamBase::WriteShort(int16_t value) {
  // 0x1234 goes out as 34 12, whatever the machine's byte order.
  uint8_t bytes[2] = {uint8_t(uint16_t(value)), uint8_t(uint16_t(value) >> 8)};
  Write(bytes, 2);
}

void TStreamBase::ReadPString(char* buffer, int32_t capacity) {
  uint8_t length = 0;
  Read(&length, 1);
  // A length of 5 needs a capacity of 6. The length byte has been consumed by the time this
  // raises.
  if (capacity < int32_t(length) + 1) RaiseFailure(kParamErr, 0);
  Read(buffer, length);
  buffer[length] = 0;
}
