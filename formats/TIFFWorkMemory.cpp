/*
 * Provides locked scratch blocks and decides how much memory TIFF work may take. Both sizing
 * functions start from the free bytes of the virtual memory store at the time of the call.
 */
#include "formats/TIFFWorkMemory.h"

#include <algorithm>

#include "imagedata/MemoryBudget.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMBlock.h"
#include "toolbox/Failure.h"

TLockedVMBlock::~TLockedVMBlock() {
  if (block_) block_->Unlock();
}

void TLockedVMBlock::Make(int64_t size) {
  if (size > 0x7FFFFFF0) RaiseFailure(kMemFullErr, 0);
  if (block_) block_->Unlock();
  // A size of zero still gets a block, of 4 bytes.
  block_ = NewVMBlock(int32_t(std::max<int64_t>(size, 4)));
  block_->Lock();
  data_ = static_cast<uint8_t*>(block_->Address());
}

int32_t TIFFReadBudget() { return std::clamp(VMStoreFreeBytes() / 4, 262144, 2097152); }

bool TIFFBandsFit(const std::vector<const TTiledPlane*>& planes, int64_t rows, int32_t held, int64_t buffers) {
  if (planes.empty()) return false;
  int64_t bytes = 0;
  for (const TTiledPlane* plane : planes) {
    if (plane == nullptr || plane->Depth() < 8 || plane->IsSingleBlock() || plane->IsGeometryLess()) return false;
    // A band may start inside a row of tiles.
    const int64_t tileRows = (rows + plane->TileHeight() - 1) / plane->TileHeight() + 1;
    // The costliest plane stands for all: 100 rows over 64-row tiles count as 2 + 1 = 3 tile rows.
    bytes = std::max(bytes, tileRows * plane->TilesAcross() * plane->RowStride() * plane->TileHeight());
  }
  return 2 * bytes * held + buffers <= int64_t(VMStoreFreeBytes()) / 2;
}
