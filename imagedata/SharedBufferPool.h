#pragma once
// Four page-sized buffers shared by the pixel code, taken in turn. Each is a
// VM block of one tile table; a buffer taken is loaded, pinned and locked
// until it is given back, when its data is discarded.
#include <cstdint>

#include "toolbox/Failure.h"

constexpr int kSharedBufferCount = 4;

// Makes the pool (when the preferences are loaded) and drops it (when the
// preference units are terminated; a shut-down of the virtual memory drops
// it too, since its blocks cannot outlive the memory they live in).
void InitSharedBufferPool();
void DisposeSharedBufferPool();
bool SharedBufferPoolExists();

// Takes the first free buffer: its memory, with its index (0..3) in `index`.
// Raises -108 when all four are busy (the index is -1 then).
uint8_t* AcquireSharedBuffer(int16_t& index);
// Gives a buffer back (nothing for an index below 0); answers the index.
int16_t ReleaseSharedBuffer(int16_t& index);
int32_t PinnedSharedBuffers();

// Holds one shared buffer for a scope; a passing failure gives it back. With
// `defer` it takes none until Acquire.
class TSharedBufferLock : public TStackObject {
 public:
  explicit TSharedBufferLock(bool defer = false);
  ~TSharedBufferLock() override;
  void Acquire();
  uint8_t* Buffer() const { return buffer_; }
  int16_t Index() const { return index_; }

 private:
  uint8_t* buffer_ = nullptr;
  int16_t index_ = -1;
};
