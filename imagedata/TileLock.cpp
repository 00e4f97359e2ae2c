/*
 * Keeps each live lock on a doubly linked list so that the first one asked for its pixels can load
 * the blocks of all of them together. A constructor links the lock, finds its block and opens an
 * access to it. Pixels() runs the batch if its own block is not in memory yet, then locks the
 * block and remembers the address. Destruction releases the access and takes the lock off the
 * list.
 */
#include "imagedata/TileLock.h"

#include "imagedata/BlockTable.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileTable.h"
#include "toolbox/ProgressPolling.h"

namespace {

// The live locks, newest first.
TTileLock* gNewest = nullptr;
int gLiveLocks = 0;

}  // namespace

int LiveTileLockCount() { return gLiveLocks; }

TTileLock::TTileLock(const TTiledPlane* plane, int32_t v, int32_t h, bool write) {
  Link();
  if (plane == nullptr) {
    // Ready at once, with no pixels.
    return;
  }
  table_ = &plane->Tiles();
  index_ = int16_t(plane->TileIndexAt(v, h));
  offset_ = plane->OffsetInTile(v, h);
  rowStride_ = plane->RowStride();
  // The index is stored signed and cast back here, which restores large values: 40000 is held as
  // -25536 and becomes 40000 again.
  Start(table_->Id(uint16_t(index_)), write);
}

TTileLock::TTileLock(TTileTable* table, uint16_t index, int32_t offset, bool write) {
  Link();
  if (table == nullptr) return;
  table_ = table;
  index_ = int16_t(index);
  offset_ = offset;
  int16_t rows = 0;
  int32_t width = 0, stride = 0;
  table->Geometry(index, rows, width, stride);
  rowStride_ = int16_t(stride);
  Start(table->Id(index), write);
}

// A constructor that throws never reaches ~TTileLock, so the lock has to be unlinked here or the
// list would keep a pointer to a dead object.
void TTileLock::Start(VMBlockId id, bool write) {
  try {
    access_ = VMBlockAccess(id, write, true);
  } catch (...) {
    Unlink();
    throw;
  }
}

void TTileLock::Link() {
  next_ = gNewest;
  if (gNewest != nullptr) gNewest->previous_ = this;
  gNewest = this;
  ++gLiveLocks;
}

TTileReadLock::TTileReadLock(const TTiledPlane* plane, const TilePiece& piece)
    : TTileLock(plane, piece.rect.top, piece.rect.left, false) {}

TTileWriteLock::TTileWriteLock(TTiledPlane* plane, int32_t v, int32_t h)
    : TTileLock(plane, v, h, true) {
  // Runs after the base constructor, so a lock that fails leaves the plane unmarked.
  if (plane != nullptr) plane->NoteChanged();
}

TTileWriteLock::TTileWriteLock(TTiledPlane* plane, const TilePiece& piece)
    : TTileWriteLock(plane, piece.rect.top, piece.rect.left) {}

uint8_t* TTileLock::Pixels() {
  if (table_ == nullptr || pixels_ != nullptr) return pixels_;
  if (access_.State() < BlockAccessState::kInMemory) RunTileLockBatch();
  pixels_ = access_.Lock() + offset_;
  return pixels_;
}

// Locks get their buffers before the read-ahead blocks do, so read-ahead takes only what is left.
// Waiting comes last, once all reads have been issued as one batch.
void RunTileLockBatch() {
  TBusyCounter busy;
  // Locks whose blocks have buffers keep them (pinned) while the others are
  // given theirs.
  for (TTileLock* lock = gNewest; lock != nullptr; lock = lock->next_)
    if (lock->table_ != nullptr && lock->access_.HasBuffer()) lock->access_.Assign();
  for (TTileLock* lock = gNewest; lock != nullptr; lock = lock->next_)
    if (lock->table_ != nullptr) lock->access_.Assign();
  PinRecentBlocks();
  try {
    BeginBlockReadBatch();
    for (TTileLock* lock = gNewest; lock != nullptr; lock = lock->next_)
      if (lock->table_ != nullptr) lock->access_.Request();
    AddPinnedToReadBatch();
    RunBlockReadBatch();
  } catch (...) {
    // The read-ahead pins must be undone on failure too, or those blocks would stay pinned.
    UnpinRecentBlocks();
    throw;
  }
  UnpinRecentBlocks();
  for (TTileLock* lock = gNewest; lock != nullptr; lock = lock->next_)
    if (lock->table_ != nullptr) lock->access_.Wait();
}

TTileLock::~TTileLock() {
  access_.Release();
  Unlink();
}

void TTileLock::Unlink() {
  // No previous lock means this one is the head of the list.
  if (previous_ != nullptr) previous_->next_ = next_;
  else gNewest = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  // Read-ahead pushes not yet loaded are dropped with the last lock.
  if (--gLiveLocks == 0) EmptyRecentBlocks();
}
