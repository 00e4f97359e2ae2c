/*
 * Records one shared buffer, its size and a busy flag. The flag is not a count: after two takes,
 * one release clears it.
 */
#include "framework/objects/RowBuffer.h"

namespace {
uint8_t* gRowBuffer = nullptr;
size_t gRowBufferSize = 0;
bool gRowBufferBusy = false;
}  // namespace

void SetRowBuffer(uint8_t* buffer, size_t size) {
  gRowBuffer = buffer;
  gRowBufferSize = size;
}
size_t RowBufferSize() { return gRowBufferSize; }
uint8_t* TakeRowBuffer() {
  gRowBufferBusy = true;
  return gRowBuffer;
}
void ReleaseRowBuffer() { gRowBufferBusy = false; }
bool IsRowBufferBusy() { return gRowBufferBusy; }
