#pragma once
// Tile locks: while one is held, the pixels of one tile of a plane are in
// memory at a fixed address. A lock names a point (or the top-left of a
// piece, or a byte of a block); Pixels() answers the address of that pixel,
// rows following at RowStride(). Locks are scoped: a failure passing through
// the block that made one releases it.
//
// Making a lock costs no I/O. Every live lock is on one list, and the first
// lock asked for its pixels brings all the pending ones into memory as one
// batch of scratch reads sorted by page, together with the tiles pushed for
// read-ahead. A lock on a tile already in memory is ready at construction.
#include <cstdint>

#include "imagedata/BlockAccess.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/Failure.h"

struct TilePiece;

class TTileLock : public TStackObject {
 public:
  ~TTileLock() override;

  // The address of the locked pixel (null for a lock on no plane), valid
  // until the lock is destroyed. At depth 1 the byte that holds the pixel;
  // its bit is the plane's BitOffset.
  uint8_t* Pixels();
  int16_t RowStride() const { return rowStride_; }
  BlockAccessState State() const { return access_.State(); }
  VMBlockId Block() const { return access_.Block(); }

 protected:
  TTileLock(const TTiledPlane* plane, int32_t v, int32_t h, bool write);
  TTileLock(TTileTable* table, uint16_t index, int32_t offset, bool write);

 private:
  friend void RunTileLockBatch();
  void Link();
  void Unlink();
  void Start(VMBlockId id, bool write);

  TTileLock* next_ = nullptr;
  TTileLock* previous_ = nullptr;
  TTileTable* table_ = nullptr;
  int16_t index_ = 0;
  int32_t offset_ = 0;
  uint8_t* pixels_ = nullptr;
  int16_t rowStride_ = 0;
  VMBlockAccess access_;
};

class TTileReadLock final : public TTileLock {
 public:
  TTileReadLock(const PlaneRef& plane, int32_t v, int32_t h) : TTileLock(plane.Get(), v, h, false) {}
  TTileReadLock(const TTiledPlane* plane, int32_t v, int32_t h) : TTileLock(plane, v, h, false) {}
  // On a piece of a tile walk: the piece's top-left.
  TTileReadLock(const TTiledPlane* plane, const TilePiece& piece);
  // On a byte of a block of a tile table.
  TTileReadLock(const TRef<TTileTable>& table, uint16_t index, int32_t offset)
      : TTileLock(table.Get(), index, offset, false) {}
};

class TTileWriteLock final : public TTileLock {
 public:
  TTileWriteLock(const PlaneRef& plane, int32_t v, int32_t h) : TTileWriteLock(plane.Get(), v, h) {}
  // Notes the change on the plane.
  TTileWriteLock(TTiledPlane* plane, int32_t v, int32_t h);
  TTileWriteLock(TTiledPlane* plane, const TilePiece& piece);
  TTileWriteLock(const TRef<TTileTable>& table, uint16_t index, int32_t offset)
      : TTileLock(table.Get(), index, offset, true) {}
};

// Live tile locks (the long-operation poll leaves the interface alone while
// any is).
int LiveTileLockCount();
// Brings every live lock's block into memory: one batch of reads, sorted by
// scratch page, with the blocks pushed for read-ahead.
void RunTileLockBatch();
