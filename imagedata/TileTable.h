#pragma once
// Tile tables: a plane's (or buffer's) table of VM block ids, one per tile,
// with the callback that describes each block's used rectangle. The short
// list of recently used blocks lets tile locks load their blocks in one
// sorted batch. Tile geometry chooses the tile shape of a plane.
#include <cstdint>
#include <vector>

#include "framework/objects/RefCounted.h"
#include "imagedata/BlockTable.h"

// (index, rows, used bytes per row, row stride, user data)
using TileGeometryCallback = void (*)(uint16_t index, int16_t& rows, int32_t& width,
                                      int32_t& stride, void* userData);

class TTileTable final : public TRefCounted, public VMBlockOwner {
 public:
  ~TTileTable() override;

  // Grows (new blocks get ids, empty) or shrinks (blocks are disposed).
  void SetCount(uint16_t n);
  uint16_t Count() const { return count_; }
  bool SingleBlock() const { return singleBlock_; }
  // The id at an index (every index reads block 0 of a single-block table).
  VMBlockId Id(uint16_t index) const { return ids_[singleBlock_ ? 0 : index]; }
  VMBlockRecord& Block(uint16_t index) const { return GetVMBlockRecord(Id(index)); }

  void Geometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) override;
  void SetBlockId(uint16_t index, VMBlockId id) override;

  void Discard(uint16_t index) { Block(index).Discard(); }
  bool IsResidentAndReadable(uint16_t index) const { return Block(index).IsResidentAndReadable(); }
  bool HoldsData(uint16_t index) const { return Block(index).HoldsData(); }
  uint8_t UniformValue(uint16_t index) const { return Block(index).UniformValue(); }
  void SetUniform(uint16_t index, uint8_t value) { Block(index).SetUniform(value); }
  // Touches a block that is in memory (or being read) and lists it as
  // recently used.
  void NoteUse(uint16_t index);

  void DiscardAll();
  void SetAllUniform(uint8_t value);
  // Every block that holds no data becomes uniform with the value.
  void FillEmpty(uint8_t value);
  void ReleaseDiskPagesOfEmpty();
  // While the scratch disk is not ready, loads every block into memory.
  void MakeAllResidentWithoutDisk();
  // Gives every block its scratch page now, consecutive in index order.
  void AssignDiskPages();
  // Maps every byte through a 256-byte table; uniform blocks change only
  // their value.
  void ApplyTable(const uint8_t table[256]);
  void Invert();
  // Block i becomes a copy of the source's block i (block 0 of a
  // single-block source), complemented when asked.
  void CopyBlockFrom(TTileTable& source, uint16_t index, bool invert);
  void CopyAllFrom(TTileTable& source, bool invert);

 private:
  friend TRef<TTileTable> NewTileTable(uint16_t, bool, bool, TileGeometryCallback, void*);
  TTileTable(bool singleBlock, TileGeometryCallback callback, void* userData);
  void Grow(uint16_t n);
  void Shrink(uint16_t n);
  void ResizeIds(uint16_t n);

  bool singleBlock_;
  std::vector<VMBlockId> ids_;  // charged to the VM budget
  uint16_t count_ = 0;
  TileGeometryCallback callback_;
  void* userData_;
  bool growing_ = false;
};

// A table of `count` blocks. With `reservePages` every block gets its scratch
// page at once and, while the scratch disk is not ready, memory. A table that
// cannot be made is undone completely, the VM clean-up is requested and the
// failure passes on.
TRef<TTileTable> NewTileTable(uint16_t count, bool singleBlock, bool reservePages,
                              TileGeometryCallback callback, void* userData);

// The recently used blocks (at most 70; later pushes are ignored).
constexpr int kRecentBlockCapacity = 70;
void EmptyRecentBlocks();
int RecentBlockCount();
int PinnedRecentBlockCount();
void PushRecentBlock(VMBlockId id);
// Pins the listed blocks that are in memory, then loads and pins the others
// in order until no buffer can be found.
void PinRecentBlocks();
// Adds the pinned blocks that are on disk to the open read batch.
void AddPinnedToReadBatch();
// Unpins the pinned blocks, touching them so the first ends most recently
// used; empties the list.
void UnpinRecentBlocks();

// The tile shape of a plane: `height` x `width` pixels of `depth` bits (1, 8
// or 16) in pages of `pageBytes`.
struct TileShape {
  int16_t rows;
  int16_t columns;
  int16_t rowBytes;
};
TileShape TileGeometry(int32_t height, int32_t width, int16_t depth, int32_t pageBytes);
