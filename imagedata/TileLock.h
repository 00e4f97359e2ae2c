#pragma once
// Tile locks: while one is held, the pixels of one tile of a plane are in
// memory at a fixed address. A lock names a point; Pixels() answers the
// address of that pixel, rows following at RowStride(). Locks are scoped:
// a failure passing through the block that made one releases it. A lock
// fetches its block when its pixels are first asked for.
#include <cstdint>

#include "imagedata/BlockTable.h"
#include "imagedata/TiledPlane.h"

class TTileLock {
 public:
  TTileLock(const TTileLock&) = delete;
  TTileLock& operator=(const TTileLock&) = delete;
  virtual ~TTileLock();

  // The address of the locked pixel (null for a lock on no plane).
  uint8_t* Pixels();
  int16_t RowStride() const { return rowStride_; }

 protected:
  TTileLock(const TTiledPlane* plane, int32_t v, int32_t h, bool write);

 private:
  TTileTable* table_ = nullptr;
  VMBlockId block_ = 0;
  int32_t offset_ = 0;
  uint8_t* pixels_ = nullptr;
  int16_t rowStride_ = 0;
  bool write_ = false;
  bool locked_ = false;
};

class TTileReadLock final : public TTileLock {
 public:
  TTileReadLock(const PlaneRef& plane, int32_t v, int32_t h) : TTileLock(plane.Get(), v, h, false) {}
  TTileReadLock(const TTiledPlane* plane, int32_t v, int32_t h) : TTileLock(plane, v, h, false) {}
};

class TTileWriteLock final : public TTileLock {
 public:
  TTileWriteLock(const PlaneRef& plane, int32_t v, int32_t h) : TTileWriteLock(plane.Get(), v, h) {}
  TTileWriteLock(TTiledPlane* plane, int32_t v, int32_t h);
};

// Live tile locks (the long-operation poll leaves the interface alone while any is).
int LiveTileLockCount();
