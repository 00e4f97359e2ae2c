/*
 * Records which tiles of a plane need a visit, as one byte per block. TTileSet holds the flags and
 * the plane; TTileMarker owns such a set, flags tiles by point and hands them back one at a time,
 * clearing each flag as it goes. The scan resumes after the last tile handed out, so newly marked
 * tiles cannot keep the others waiting.
 */
#include "imagedata/TileSet.h"

#include "imagedata/TileIterator.h"
#include "pixels/MemorySuite.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/Progress.h"

TTileSet::~TTileSet() { DisposeBudgetedHandle(flags_); }

void TTileSet::Attach(const PlaneRef& plane) {
  try {
    plane_ = plane;
    count_ = plane->BlockCount();
    flags_ = NewBudgetedHandle(count_);
  } catch (...) {
    // The set frees itself before the failure passes on, so it must be on the heap and the caller
    // must not touch it afterwards.
    Free();
    throw;
  }
}

void TTileSet::Clear() {
  if (count_ > 0) memo::FillBytes::Call(HandleData<uint8_t>(flags_), count_, 0);
}

void TTileSet::SetAll() {
  if (count_ > 0) memo::FillBytes::Call(HandleData<uint8_t>(flags_), count_, 1);
}

// An index past the end reads as unmarked, and SetMarked ignores it.
bool TTileSet::IsMarked(uint16_t index) const { return index < count_ && HandleData<uint8_t>(flags_)[index] != 0; }

void TTileSet::SetMarked(uint16_t index, bool marked) {
  if (index < count_) HandleData<uint8_t>(flags_)[index] = marked ? 1 : 0;
}

void TTileSet::MarkRect(const LongRect& rect) {
  TProgressSuspension suspended;
  TTileIterator pieces;
  // Clipping to the allocation keeps each piece's top-left on a real tile.
  pieces.InitOnPlane(plane_.Get(), rect.Intersect(plane_->AllocationRect()), false);
  TilePiece piece;
  while (pieces.Next(piece)) SetMarked(plane_->TileIndexAt(piece.rect.top, piece.rect.left), true);
}

TTileSet* NewTileSet(const PlaneRef& plane) {
  auto* set = new TTileSet;
  set->Attach(plane);
  return set;
}

TTileMarker::TTileMarker(const PlaneRef& plane) {
  set_ = NewTileSet(plane);
  set_->Clear();
  count_ = set_->Count();
}

void TTileMarker::Mark(int32_t v, int32_t h) {
  const TTiledPlane& plane = *set_->Plane();
  if (plane.ContainsPoint(v, h)) set_->SetMarked(plane.TileIndexAt(v, h), true);
}

bool TTileMarker::NextMarked(TilePiece& piece) {
  if (set_ == nullptr) return false;
  for (uint32_t step = 0; step < count_; ++step) {
    // With 5 tiles and position 3 the order is 3, 4, 0, 1, 2. An empty set never enters the loop,
    // so there is no division by zero.
    const uint16_t index = uint16_t((position_ + step) % count_);
    if (!set_->IsMarked(index)) continue;
    // Cleared before the caller works on the tile, so marking it again meanwhile earns another
    // visit.
    set_->SetMarked(index, false);
    set_->Plane()->TileRect(index, piece.rect);
    piece.rows = int16_t(piece.rect.bottom - piece.rect.top);
    piece.columns = int16_t(piece.rect.right - piece.rect.left);
    position_ = uint16_t((index + 1) % count_);
    return true;
  }
  return false;
}

void TTileMarker::Release() {
  if (set_ == nullptr) return;
  set_->Free();
  set_ = nullptr;
}
