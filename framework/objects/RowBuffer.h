#pragma once
// The one scratch row buffer shared by the pixel code.
#include <cstddef>
#include <cstdint>

#include "toolbox/Failure.h"

// Installs the buffer (the virtual memory does this when it starts).
void SetRowBuffer(uint8_t* buffer, size_t size);
size_t RowBufferSize();
// Marks the buffer busy and answers it; taking does not check the flag.
uint8_t* TakeRowBuffer();
void ReleaseRowBuffer();
bool IsRowBufferBusy();

// Holds the row buffer for a scope; a passing failure releases it.
class TRowBufferLock : public TStackObject {
 public:
  TRowBufferLock() : buffer_(TakeRowBuffer()) {}
  ~TRowBufferLock() override {
    if (buffer_ != nullptr) ReleaseRowBuffer();
  }
  uint8_t* Buffer() const { return buffer_; }

 private:
  uint8_t* buffer_;
};
