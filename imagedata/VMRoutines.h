#pragma once
// The 'vm  ' suite: the back end of the virtual memory. The page buffers and
// the block table reach the scratch pages only through these cells, and the
// back end reaches the page buffers through the cells the front end installs
// (the buffer state setters and block accessors). Plug-ins get the same cells
// from the suite's descriptor, so slot numbers never change.
#include <cstdint>

#include "pixels/RoutineTable.h"

// A VM block id: a 1-based index into the one block table; 0 is none.
using VMBlockId = uint32_t;

namespace vm {
template <uint16_t Index, class Signature>
using Slot = RoutineSlot<Suite::kVirtualMemory, Index, Signature>;

// Scratch state and the page table.
using MakeScratchReady = Slot<12, int16_t()>;                 // 0 or the error
using IsScratchReady = Slot<13, bool()>;
using GrowPageLimit = Slot<14, int16_t(int32_t unused, int32_t count)>;
using ShrinkPageLimit = Slot<15, void(int32_t unused, int32_t count)>;
using CompactPages = Slot<16, void(int32_t count, bool compact)>;
using AllocatePageAfter = Slot<20, int32_t(VMBlockId owner, int32_t hint, int32_t count)>;
using AllocatePage = Slot<21, int32_t(VMBlockId owner)>;
using FreePage = Slot<22, void(int32_t page)>;
using ClearPageData = Slot<23, void(int32_t page)>;
using SetPageStored = Slot<25, void(int32_t page, int32_t length)>;
using GetPageStored = Slot<26, int32_t(int32_t page)>;

// Batches and transfers.
using BeginWriteBatch = Slot<27, void(int32_t buffers)>;
using AddToWriteBatch = Slot<28, bool(VMBlockId block, bool urgent)>;  // room left
using RunWriteBatch = Slot<29, void()>;
using CancelTransfer = Slot<30, void(int16_t slot)>;
using WaitTransfer = Slot<31, void(int16_t slot)>;
using BeginReadBatch = Slot<32, void(int32_t buffers)>;
using AddToReadBatch = Slot<33, bool(VMBlockId block, bool urgent)>;
using RunReadBatch = Slot<34, void()>;
using WaitTransferToo = Slot<35, void(int16_t slot)>;
using WaitTransferAgain = Slot<36, void(int16_t slot)>;
using WaitAllTransfers = Slot<37, void()>;

// Installed by the front end: what the transfers do to a block's page buffer.
using MarkWriting = Slot<44, void(VMBlockId block, int16_t slot)>;
using MarkReading = Slot<45, void(VMBlockId block, int16_t slot)>;
using MarkWritten = Slot<46, void(VMBlockId block, int32_t page)>;
using MarkRead = Slot<47, void(VMBlockId block, int32_t page)>;
using MarkWriteWithdrawn = Slot<48, void(VMBlockId block, int32_t page)>;
using MarkReadWithdrawn = Slot<49, void(VMBlockId block, int32_t page)>;
using LockBlockMemory = Slot<58, void*(VMBlockId block)>;
using UnlockBlockMemory = Slot<59, void(VMBlockId block)>;
using PinBlock = Slot<60, void(VMBlockId block)>;
using UnpinBlock = Slot<61, void(VMBlockId block)>;
using BlockNeedsBounce = Slot<62, bool(VMBlockId block)>;
using BlockGeometry = Slot<63, void(VMBlockId block, int16_t* rows, int32_t* width,
                                    int32_t* stride)>;
using BlockDiskPage = Slot<64, int32_t(VMBlockId block)>;
using SetBlockDiskPage = Slot<65, void(VMBlockId block, int32_t page)>;

// Back end again.
using SetPageOwner = Slot<66, void(VMBlockId owner, int32_t page)>;
}  // namespace vm

// Scratch-page reservation, over the page-limit and page cells above.
// Reserves pages so that at least `count` are reserved but unassigned; makes
// the scratch disk ready first. Raises the scratch error.
void ReserveScratchPages(int32_t count);
// Gives the reserved but unassigned pages back.
void ReleaseReservedScratchPages();
// A page for `owner`, taken next after `hint`; raises when none can be had.
int32_t AssignScratchPage(VMBlockId owner, int32_t hint);
// Gives an assigned page back (0: nothing).
void ReleaseScratchPage(int32_t page);
int32_t AssignedScratchPages();
// Clears both counters (scratch start-up and shut-down).
void ResetScratchReservation();
