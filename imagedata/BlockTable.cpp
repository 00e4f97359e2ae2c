/*
 * Keeps the records of all VM blocks in one vector and moves each block between its states. Ids
 * are reserved first, which grows the table, and then handed out by NewBlockId, so handing one out
 * does not resize it. While a block is resident, its record passes questions and changes on to the
 * page buffer; otherwise it answers from its own fields. The scratch side knows blocks by id alone
 * and reaches their buffers through the cells that StartBlockTable installs. Growing the vector
 * can move it, so a record reference must not be kept across ReserveBlockIds or CompactVM.
 */
#include "imagedata/BlockTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "pixels/CoreSuite.h"
#include "pixels/PixelServices.h"
#include "toolbox/Failure.h"

namespace {

// What one record costs the budget, as the table is laid out in memory.
constexpr int32_t kRecordBytes = 16;

std::vector<VMBlockRecord> gTable;  // id i is gTable[i - 1]
// Ids promised to callers, in use or not; CompactVM does not trim the table below this number.
int32_t gReserved = 0;
int32_t gLive = 0;
// Where the search for an unused record starts.
VMBlockId gHint = 1;

int32_t TableSize() { return int32_t(gTable.size()); }

// Growth is charged before the vector grows and credited only after it shrinks, so the budget is
// not told of less than the table holds. Going from 100 to 150 entries charges 50 * 16 = 800
// bytes.
void ResizeTable(int32_t entries) {
  const int32_t old = TableSize();
  if (entries > old) VMAdjustReserve((entries - old) * kRecordBytes);
  gTable.resize(size_t(entries));
  if (entries < old) VMAdjustReserve((entries - old) * kRecordBytes);
}

// The cells below rely on the block being resident; a call for any other block stops the program.
PageBuffer& ResidentBuffer(VMBlockId id) {
  VMBlockRecord& record = GetVMBlockRecord(id);
  if (!record.IsResident()) VMReportFailure(-1, 0);
  return *record.buffer;
}

// Answers null when no buffer was found, and leaves it to the caller whether that is a failure.
PageBuffer* LoadIntoFreeBuffer(VMBlockId id) {
  PageBuffer* buffer = GetFreeBuffer();
  if (buffer != nullptr) buffer->Load(id, true);
  return buffer;
}

// The front end's cells of the 'vm  ' suite.
void MarkWritingCell(VMBlockId block, int16_t slot) { ResidentBuffer(block).MarkWriting(slot); }
void MarkReadingCell(VMBlockId block, int16_t slot) { ResidentBuffer(block).MarkReading(slot); }
void MarkTransferredCell(VMBlockId block, int32_t page) {
  ResidentBuffer(block).MarkTransferred(page);
}
void MarkWriteWithdrawnCell(VMBlockId block, int32_t page) {
  ResidentBuffer(block).MarkWriteWithdrawn(page);
}
void MarkReadWithdrawnCell(VMBlockId block, int32_t page) {
  ResidentBuffer(block).MarkReadWithdrawn(page);
}
void* LockBlockMemoryCell(VMBlockId block) {
  PageBuffer& buffer = ResidentBuffer(block);
  buffer.LockMemory();
  return buffer.Address();
}
void UnlockBlockMemoryCell(VMBlockId block) { ResidentBuffer(block).UnlockMemory(); }
void PinBlockCell(VMBlockId block) { ResidentBuffer(block).Pin(); }
void UnpinBlockCell(VMBlockId block) { ResidentBuffer(block).Unpin(); }
bool BlockNeedsBounceCell(VMBlockId block) { return ResidentBuffer(block).store->Bounce(); }
void BlockGeometryCell(VMBlockId block, int16_t* rows, int32_t* width, int32_t* stride) {
  GetVMBlockRecord(block).Geometry(*rows, *width, *stride);
}
int32_t BlockDiskPageCell(VMBlockId block) { return GetVMBlockRecord(block).DiskPage(); }
void SetBlockDiskPageCell(VMBlockId block, int32_t page) {
  GetVMBlockRecord(block).SetDiskPage(page);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

VMBlockRecord& GetVMBlockRecord(VMBlockId id) { return gTable[id - 1]; }

bool VMBlockRecord::IsResidentAndReadable() const {
  return IsResident() && buffer->IsReadableWithoutIO();
}

bool VMBlockRecord::IsBeingRead() const {
  return IsResident() && buffer->state == BufferState::kReading;
}

bool VMBlockRecord::HoldsData() const {
  return IsResident() ? buffer->HoldsData() : state != BlockState::kEmpty;
}

bool VMBlockRecord::IsUniform() {
  if (IsResident()) return buffer->IsUniform();
  return state == BlockState::kUniform;
}

uint8_t VMBlockRecord::UniformValue() const {
  return IsResident() ? buffer->UniformValue() : value;
}

int32_t VMBlockRecord::DiskPage() {
  switch (state) {
    case BlockState::kResident:
      // A write under way is finished first, so asking for the page can wait for I/O.
      buffer->FinishWrite();
      return buffer->diskPage;
    case BlockState::kUniform:
    case BlockState::kEmpty:
    case BlockState::kOnDisk: return diskPage;
    default: return 0;
  }
}

void VMBlockRecord::SetDiskPage(int32_t page) {
  if (IsResident()) buffer->diskPage = page;
  else diskPage = page;
}

void VMBlockRecord::Init(VMBlockOwner* newOwner, uint16_t newIndex, int32_t page) {
  owner = newOwner;
  index = newIndex;
  state = BlockState::kEmpty;
  value = 0;
  buffer = nullptr;
  diskPage = page;
}

void VMBlockRecord::Rebind(VMBlockOwner* newOwner, uint16_t newIndex) {
  owner = newOwner;
  index = newIndex;
}

void VMBlockRecord::Clear() { *this = VMBlockRecord{}; }

// The scratch page stays assigned to the block; only its contents are given up. A resident block
// stays resident here, and an empty or unused record is left as it is.
void VMBlockRecord::Discard() {
  switch (state) {
    case BlockState::kResident: buffer->Discard(); break;
    case BlockState::kUniform:
    case BlockState::kOnDisk:
      if (diskPage != 0) vm::ClearPageData::Call(diskPage);
      state = BlockState::kEmpty;
      break;
    default: break;
  }
}

// Discarding first leaves the record either resident or empty, the two cases handled here. A block
// on disk at page 7 set to 255 has page 7 cleared, becomes empty, then uniform with value 255, and
// still owns page 7.
void VMBlockRecord::SetUniform(uint8_t uniformValue) {
  Discard();
  if (IsResident()) {
    buffer->SetUniform(uniformValue);
  } else if (state == BlockState::kEmpty) {
    state = BlockState::kUniform;
    value = uniformValue;
  }
}

void VMBlockRecord::ReleaseDiskPage() {
  // Data that is not uniform may need its page, so the page is kept; a uniform or empty block can
  // do without one.
  if (HoldsData() && !IsUniform()) return;
  if (IsResident()) buffer->Detach();
  FreeDiskPage();
}

void VMBlockRecord::FreeDiskPage() {
  if (IsResident()) {
    // Transfers are settled before the page goes back, since another block may be given it next.
    buffer->CancelWrite();
    buffer->FinishRead();
  } else if (state == BlockState::kOnDisk) {
    // The page holds the only copy, so freeing it makes the block empty.
    Discard();
  }
  const int32_t page = DiskPage();
  if (page != 0) {
    // The number is cleared before the release, so the block never names a page it no longer owns.
    SetDiskPage(0);
    ReleaseScratchPage(page);
  }
}

int32_t VMBlockRecord::EnsureDiskPage(VMBlockId self, int32_t hint) {
  int32_t page = DiskPage();
  if (page == 0) {
    page = AssignScratchPage(self, hint);
    // Assigning a page can make room by moving buffers, so SetDiskPage checks again whether the
    // number belongs in the buffer or in the record.
    SetDiskPage(page);
  }
  return page;
}

void VMBlockRecord::MakeResidentWithoutDisk(VMBlockId self) {
  if (IsResident() || vm::IsScratchReady::Call()) return;
  if (LoadIntoFreeBuffer(self) == nullptr) RaiseFailure(kMemFullErr);
}

void VMBlockRecord::Geometry(int16_t& rows, int32_t& width, int32_t& stride) const {
  if (owner != nullptr) {
    owner->Geometry(index, rows, width, stride);
  } else {
    // Without an owner the whole page counts as used, in rows of 1024 bytes: a page of 65,536
    // bytes has 64 rows.
    rows = int16_t(VMPageSize() / 1024);
    width = stride = 1024;
  }
}

// ---------------------------------------------------------------------------
// The table

void ReserveBlockIds(int32_t n) {
  const int32_t reserved = gReserved + n;
  // With 100 entries and 90 reserved, asking for 20 more grows the table to 110. The new count is
  // stored only after the growth has succeeded.
  if (TableSize() < reserved) ResizeTable(reserved);
  gReserved = reserved;
}

// The table keeps its size; CompactVM trims it later.
void UnreserveBlockIds(int32_t n) { gReserved -= n; }

VMBlockId NewBlockId(VMBlockOwner* owner, uint16_t index) {
  const VMBlockId size = VMBlockId(TableSize());
  VMBlockId id = 0;
  for (VMBlockId i = std::max<VMBlockId>(gHint, 1); i <= size && id == 0; ++i)
    if (gTable[i - 1].state == BlockState::kNotInUse) id = i;
  // The second pass starts from id 1 and covers what the hint skipped. When the hint is past the
  // end, the first pass looks at nothing.
  for (VMBlockId i = 1; i <= size && id == 0; ++i)
    if (gTable[i - 1].state == BlockState::kNotInUse) id = i;
  // Callers reserve ids first: finding none means the books are wrong.
  if (id == 0) VMReportFailure(-1, 0);
  gTable[id - 1].Init(owner, index, 0);
  ++gLive;
  gHint = id + 1;
  return id;
}

void DisposeBlockId(VMBlockId id) {
  VMBlockRecord& record = GetVMBlockRecord(id);
  // The data goes first, because ReleaseDiskPage keeps the page of a block with data that is not
  // uniform. Clear comes last, as it forgets the buffer and page number the other two need.
  record.Discard();
  record.ReleaseDiskPage();
  GetVMBlockRecord(id).Clear();
  --gLive;
  gHint = std::min(gHint, id);
}

int32_t ReservedBlockIds() { return gReserved; }
int32_t LiveBlockCount() { return gLive; }
int32_t BlockTableSize() { return TableSize(); }

void CompactVM(bool compactPages) {
  if (compactPages) {
    // A transfer under way or queued names its block by id, and finishes
    // through that id: every one ends before a block is given a new one.
    vm::WaitAllTransfers::Call();
    int32_t i = 1;
    int32_t j = TableSize();
    // Blocks from the end move into the lowest gaps. With ids 1 and 4 in use and 2 reserved, block
    // 4 becomes 2 and the table shrinks from 4 entries to 2. The loop ends once j reaches the
    // reserved count, as moves below that would not shorten the table.
    while (i < j && gReserved < j) {
      VMBlockRecord& last = gTable[j - 1];
      VMBlockRecord& first = gTable[i - 1];
      if (last.state == BlockState::kNotInUse) {
        --j;
      } else if (first.state != BlockState::kNotInUse) {
        ++i;
      } else {
        first = last;
        last.Clear();
        // The buffer, the owner and the scratch page each hold the block's id, and all of them
        // must learn the new one.
        if (first.IsResident()) first.buffer->blockId = VMBlockId(i);
        if (first.owner != nullptr) first.owner->SetBlockId(first.index, VMBlockId(i));
        if (const int32_t page = first.DiskPage(); page != 0)
          vm::SetPageOwner::Call(VMBlockId(i), page);
      }
    }
  }
  // Without compactPages no block is renumbered, and only unused records at the end are trimmed.
  int32_t c = TableSize();
  while (gReserved < c && gTable[c - 1].state == BlockState::kNotInUse) --c;
  ResizeTable(c);
  gHint = std::min<VMBlockId>(gHint, VMBlockId(c) + 1);
  ReleaseReservedScratchPages();
  vm::CompactPages::Call(c, compactPages);
}

// ---------------------------------------------------------------------------
// Loading

PageBuffer* GetFreeBuffer() {
  TVMBufferPool& pool = *VMBufferPool();
  // The cheapest sources come first: buffers that can be given up without I/O, then new memory,
  // then eviction.
  pool.DropCheapBuffers();
  if (PageBuffer* buffer = pool.FirstFree()) return buffer;
  // While the scratch disk is not ready, growing is tried first, which can put off the need for
  // it.
  const bool grewFirst = !vm::IsScratchReady::Call();
  if (grewFirst) {
    pool.GrowOtherStores(1, nullptr);
    pool.EnsureFree(1);
    if (PageBuffer* buffer = pool.FirstFree()) return buffer;
  }
  // Eviction has to write changed data somewhere, so from here on the scratch disk must be ready.
  if (ErrorCode error = vm::MakeScratchReady::Call()) RaiseFailure(error);
  // Repeated because the pool drops no buffers until the scratch disk is ready, so the first call
  // may have done nothing.
  pool.DropCheapBuffers();
  if (PageBuffer* buffer = pool.FirstFree()) return buffer;
  if (!grewFirst) {
    pool.GrowOtherStores(1, nullptr);
    if (PageBuffer* buffer = pool.FirstFree()) return buffer;
  }
  pool.EnsureFree(1);
  return pool.FirstFree();
}

// This only attaches a buffer. Data on scratch is not read yet; that takes a read batch.
void VMLoadBlock(VMBlockId id) {
  if (GetVMBlockRecord(id).IsResident()) return;
  if (LoadIntoFreeBuffer(id) == nullptr) RaiseFailure(kMemFullErr);
}

// Unlike VMLoadBlock it answers false when there is no buffer, but a scratch error from
// GetFreeBuffer still passes to the caller.
bool MakeResidentIfPossible(VMBlockId id) {
  if (GetVMBlockRecord(id).IsResident()) return true;
  return LoadIntoFreeBuffer(id) != nullptr;
}

void PrepareBlockMemory(VMBlockId id) {
  VMBlockRecord& record = GetVMBlockRecord(id);
  if (!record.IsResident()) return;
  PageBuffer& buffer = *record.buffer;
  if (buffer.state == BufferState::kUniform) {
    buffer.FillUniform();
    if (auto hook = core::RoutineEntryHook::Current()) hook();
  } else if (buffer.state == BufferState::kReading) {
    buffer.FinishRead();
  }
}

void BeginBlockReadBatch() { vm::BeginReadBatch::Call(BuffersWithMemory()); }

bool AddBlockToReadBatch(VMBlockId id, bool urgent) {
  VMBlockRecord& record = GetVMBlockRecord(id);
  // A block with nothing to read from scratch answers true and leaves the batch alone.
  if (!record.IsResident() || record.buffer->state != BufferState::kOnDisk) return true;
  return vm::AddToReadBatch::Call(id, urgent);
}

void RunBlockReadBatch() { vm::RunReadBatch::Call(); }

// With 40 buffers the hint is 20, with 200 it is 64, and with a single one it is 0.
int32_t ReadBatchHint() { return std::min(BuffersWithMemory() / 2, 64); }

// ---------------------------------------------------------------------------
// Failure report and start-up

void VMReportFailure(ErrorCode code, int16_t alert) {
  // A code of zero or above stops the program without any message.
  if (code < 0) {
    const int16_t id = alert != 0 ? alert : 3012;
    const std::array<std::string, 4> params = {std::to_string(code), "", "", ""};
    std::fprintf(stderr, "Virtual memory failure %d (alert %d); the program stops.\n", code, id);
    if (FailureServices().showAlert) FailureServices().showAlert(id, params, code);
  }
  // Ends the process at once, running no destructors or exit handlers, which might touch the
  // inconsistent tables.
  std::_Exit(EXIT_FAILURE);
}

void StartBlockTable() {
  gTable.clear();
  gReserved = 0;
  gLive = 0;
  gHint = 1;
  vm::MarkWriting::Install(&MarkWritingCell);
  vm::MarkReading::Install(&MarkReadingCell);
  // Finished writes and finished reads share one cell; the buffer's MarkTransferred serves both.
  vm::MarkWritten::Install(&MarkTransferredCell);
  vm::MarkRead::Install(&MarkTransferredCell);
  vm::MarkWriteWithdrawn::Install(&MarkWriteWithdrawnCell);
  vm::MarkReadWithdrawn::Install(&MarkReadWithdrawnCell);
  vm::LockBlockMemory::Install(&LockBlockMemoryCell);
  vm::UnlockBlockMemory::Install(&UnlockBlockMemoryCell);
  vm::PinBlock::Install(&PinBlockCell);
  vm::UnpinBlock::Install(&UnpinBlockCell);
  vm::BlockNeedsBounce::Install(&BlockNeedsBounceCell);
  vm::BlockGeometry::Install(&BlockGeometryCell);
  vm::BlockDiskPage::Install(&BlockDiskPageCell);
  vm::SetBlockDiskPage::Install(&SetBlockDiskPageCell);
  PixelServices().reportVMFailure = [](ErrorCode error, int16_t alert) {
    VMReportFailure(error, alert);
  };
}

void StopBlockTable() {
  gTable.clear();
  // Clearing a vector keeps its capacity, so the memory is asked back separately.
  gTable.shrink_to_fit();
  gReserved = 0;
  gLive = 0;
  gHint = 1;
}
