#include "imagedata/TileLock.h"

namespace {
int gLiveLocks = 0;
}  // namespace

int LiveTileLockCount() { return gLiveLocks; }

TTileLock::TTileLock(const TTiledPlane* plane, int32_t v, int32_t h, bool write) : write_(write) {
  ++gLiveLocks;
  if (plane == nullptr) return;
  table_ = &plane->Tiles();
  block_ = table_->Id(plane->TileIndexAt(v, h));
  offset_ = plane->OffsetInTile(v, h);
  rowStride_ = plane->RowStride();
}

TTileWriteLock::TTileWriteLock(TTiledPlane* plane, int32_t v, int32_t h) : TTileLock(plane, v, h, true) {
  if (plane != nullptr) plane->NoteChanged();
}

uint8_t* TTileLock::Pixels() {
  if (table_ == nullptr || locked_) return pixels_;
  // Give the block a page buffer and pin it, read its data in when it is on
  // scratch (a uniform block is filled with its value), then lock its memory.
  VMLoadBlock(block_);
  VMBlockRecord& record = GetVMBlockRecord(block_);
  record.Pin();
  try {
    BeginBlockReadBatch();
    AddBlockToReadBatch(block_, true);
    RunBlockReadBatch();
    PrepareBlockMemory(block_);
    // A queued write of the old contents is settled before the memory
    // changes under the worker that may be copying it.
    if (write_) record.CancelWrite();
  } catch (...) {
    record.Unpin();
    throw;
  }
  record.LockMemory();
  if (write_) record.MarkChanged();
  locked_ = true;
  pixels_ = static_cast<uint8_t*>(record.Address()) + offset_;
  return pixels_;
}

TTileLock::~TTileLock() {
  if (locked_) {
    VMBlockRecord& record = GetVMBlockRecord(block_);
    record.UnlockMemory();
    record.Unpin();
  }
  if (--gLiveLocks == 0) EmptyRecentBlocks();
}
