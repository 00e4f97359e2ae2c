#pragma once
// Working memory of the TIFF reader and writer: blocks from the virtual
// memory's budget, locked while they live, and the size of the pieces read
// or written at once.
#include <cstdint>

#include "framework/objects/RefCounted.h"

#include <vector>

class TTiledPlane;
class TVMBlock;

class TLockedVMBlock {
 public:
  TLockedVMBlock() = default;
  ~TLockedVMBlock();
  TLockedVMBlock(const TLockedVMBlock&) = delete;
  TLockedVMBlock& operator=(const TLockedVMBlock&) = delete;
  // Raises the budget's error (normally -108) when the memory cannot be had.
  void Make(int64_t size);
  uint8_t* data() const { return data_; }

 private:
  TRef<TVMBlock> block_;
  uint8_t* data_ = nullptr;
};

// Uncompressed rows are read and written this many bytes at a time, through
// one buffer small enough to stay in the processor's cache.
constexpr int32_t kTIFFPieceBytes = 256 << 10;

// A quarter of what the virtual memory can still give, 256 KB to 2 MB.
int32_t TIFFReadBudget();

// Whether the tiles of the planes (each 8 or 16 bits deep and tiled) can be
// locked for two bands of `rows` rows at once, `held` planes a band, beside
// buffers of that many bytes, well within what the virtual memory can still
// give.
bool TIFFBandsFit(const std::vector<const TTiledPlane*>& planes, int64_t rows, int32_t held, int64_t buffers);
