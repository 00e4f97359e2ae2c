#pragma once
// The VM block table: one record per VM block, addressed by a 32-bit block
// id. A block is resident (its data state is its page buffer's), uniform (one
// byte value, no memory), empty, or on the scratch disk. Tile tables hold
// block ids and reach a block's data only through its record.
#include <cstdint>

#include "imagedata/PageBuffer.h"
#include "imagedata/VMRoutines.h"
#include "toolbox/ErrorCodes.h"

// What holds block ids (a tile table): it describes each block's used
// rectangle and takes new ids when the table is compacted.
class VMBlockOwner {
 public:
  // Rows, used bytes per row and row stride of the block at `index`.
  virtual void Geometry(uint16_t index, int16_t& rows, int32_t& width, int32_t& stride) = 0;
  virtual void SetBlockId(uint16_t index, VMBlockId id) = 0;

 protected:
  ~VMBlockOwner() = default;
};

enum class BlockState : int32_t {
  kNotInUse = 0,
  kResident = 1,  // data in a page buffer
  kUniform = 2,   // every byte equals the value; no memory
  kEmpty = 3,     // no data
  kOnDisk = 4,    // data only on the scratch disk
};

struct VMBlockRecord {
  VMBlockOwner* owner = nullptr;
  uint16_t index = 0;
  BlockState state = BlockState::kNotInUse;
  uint8_t value = 0;
  PageBuffer* buffer = nullptr;  // while resident
  int32_t diskPage = 0;          // while not resident (0 = none)

  bool IsResident() const { return state == BlockState::kResident; }
  bool IsResidentAndReadable() const;
  bool IsBeingRead() const;
  bool HoldsData() const;
  bool IsUniform();
  uint8_t UniformValue() const;

  int32_t DiskPage();
  void SetDiskPage(int32_t page);
  void Init(VMBlockOwner* newOwner, uint16_t newIndex, int32_t page);
  void Rebind(VMBlockOwner* newOwner, uint16_t newIndex);
  void Clear();
  void Discard();
  void SetUniform(uint8_t uniformValue);
  void ReleaseDiskPage();
  void FreeDiskPage();
  // The block's disk page, assigned next to `hint` when it has none.
  int32_t EnsureDiskPage(VMBlockId self, int32_t hint);
  // While the scratch disk is not ready, loads the block into a buffer;
  // raises -108 when there is none.
  void MakeResidentWithoutDisk(VMBlockId self);
  void Geometry(int16_t& rows, int32_t& width, int32_t& stride) const;

  // Pass-throughs to the page buffer of a resident block.
  void Detach() { buffer->Detach(); }
  void MarkChanged() { buffer->MarkChanged(); }
  void CancelWrite() { buffer->CancelWrite(); }
  void FinishRead() { buffer->FinishRead(); }
  void Pin() { buffer->Pin(); }
  void Unpin() { buffer->Unpin(); }
  void LockMemory() { buffer->LockMemory(); }
  void UnlockMemory() { buffer->UnlockMemory(); }
  void* Address() const { return buffer->Address(); }
  void Touch() { buffer->Touch(); }
};

// The record of a block id (1-based; the id must be in the table).
VMBlockRecord& GetVMBlockRecord(VMBlockId id);

void ReserveBlockIds(int32_t n);
void UnreserveBlockIds(int32_t n);
// The first record not in use, made empty without a disk page.
VMBlockId NewBlockId(VMBlockOwner* owner, uint16_t index);
void DisposeBlockId(VMBlockId id);
// Renumbers blocks downwards so the table can shrink, then trims the table
// and the scratch pages.
void CompactVM(bool compactPages);

int32_t ReservedBlockIds();
int32_t LiveBlockCount();
int32_t BlockTableSize();

// Brings a block into a page buffer; raises -108 (or the scratch error) when
// no buffer can be found.
void VMLoadBlock(VMBlockId id);
// True when the block is, or could be made, resident.
bool MakeResidentIfPossible(VMBlockId id);
// Fills a uniform buffer with its value, or waits for a read in progress.
void PrepareBlockMemory(VMBlockId id);
void BeginBlockReadBatch();
bool AddBlockToReadBatch(VMBlockId id, bool urgent);
void RunBlockReadBatch();
// How many blocks a read-ahead may ask for: min(buffers with memory / 2, 64).
int32_t ReadBatchHint();

// A free page buffer for loading a block, freeing one when needed; makes the
// scratch disk ready at the latest when no free buffer can be found. Raises
// the scratch error when it cannot be made ready; may answer none.
PageBuffer* GetFreeBuffer();

// Reports an internal inconsistency of the virtual memory: alert `alert`
// (3012 when 0) with the code, then the program stops.
[[noreturn]] void VMReportFailure(ErrorCode code, int16_t alert);

// Installs the front end's cells of the 'vm  ' suite and clears the table.
void StartBlockTable();
void StopBlockTable();
