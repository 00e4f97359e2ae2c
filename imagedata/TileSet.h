#pragma once
// Sets of a plane's tiles: one flag byte per tile in budgeted memory, and
// the marker that visits the marked tiles once each.
#include <cstdint>

#include "framework/objects/RootObject.h"
#include "imagedata/TiledPlane.h"
#include "toolbox/Memory.h"

struct TilePiece;

class TTileSet final : public TBaseObject {
 public:
  ~TTileSet() override;

  // Takes the plane and one flag per block; a failure frees the set.
  void Attach(const PlaneRef& plane);
  void Clear();
  void SetAll();
  // Flags every tile that meets the rectangle.
  void MarkRect(const LongRect& rect);
  bool IsMarked(uint16_t index) const;
  void SetMarked(uint16_t index, bool marked);
  uint16_t Count() const { return count_; }
  const PlaneRef& Plane() const { return plane_; }

 private:
  PlaneRef plane_;
  MemoryHandle flags_ = nullptr;
  uint16_t count_ = 0;
};

// A new set over the plane's tiles, none flagged.
TTileSet* NewTileSet(const PlaneRef& plane);

class TTileMarker {
 public:
  explicit TTileMarker(const PlaneRef& plane);
  ~TTileMarker() { Release(); }
  TTileMarker(const TTileMarker&) = delete;
  TTileMarker& operator=(const TTileMarker&) = delete;

  // Flags the tile holding the point when the point is inside the bounds.
  void Mark(int32_t v, int32_t h);
  // The next flagged tile from the position on (once round), unflagged and
  // handed out as a piece; false when none is flagged.
  bool NextMarked(TilePiece& piece);
  void Release();

 private:
  TTileSet* set_ = nullptr;
  uint16_t count_ = 0;
  uint16_t position_ = 0;
};
