#pragma once
// The virtual memory's memory: its page size, the buffer pool and the scratch
// store, and the budget calls the rest of the program makes. The scratch store
// is registered with the toolbox as the page store that budgeted blocks are
// charged to.
#include <cstdint>
#include <memory>

class TVMBufferPool;
class TVMPageStore;
class TVMScratchStore;
class TVMRegion;

// Figures of this machine kept in 32-bit fields are clamped to this.
inline constexpr int64_t kLargest32BitFigure = 0x7FFFFFFF;

// Makes the buffer pool and the scratch store for a memory budget (clamped to
// 2^31-1 bytes) with pages of `pageSize` bytes (rounded up to a multiple of 4)
// and registers the store with the toolbox. Raises -108 when the budget
// cannot hold `minimumBuffers` page buffers; nothing is left made then.
void VMSetUpMemory(int64_t memoryBudget, int32_t pageSize, int32_t minimumBuffers = 16);
// Unregisters and frees the store and the pool.
void VMShutDownMemory();

int32_t VMPageSize();
TVMBufferPool* VMBufferPool();
TVMScratchStore* VMScratchStore();
TVMPageStore* VMFirstStore();

// The VM-set-up flag (set once the whole VM, scratch included, has started).
bool VMIsSetUp();
void SetVMSetUp(bool setUp);

// Set while a buffer handle is being resized: the low-memory hook holds off.
bool VMIsGrowing();
void SetVMGrowing(bool growing);

// AdjustReserve of the scratch store; answers delta, or 0 without a store.
int32_t VMAdjustReserve(int32_t delta);
// AvailableBytes of the scratch store (the budget when there is none).
int32_t VMStoreFreeBytes();
// FreeBytes of the first store, at most 16,710,656 bytes.
int32_t VMFirstStoreFreeBytes();
std::unique_ptr<TVMRegion> VMNewRegion(int32_t size);
// total: bytes of assigned scratch pages plus the reserve; usable: the
// budget the stores may use.
void VMTotalBytes(int32_t& total, int32_t& usable);
// The application's low-memory hook: gives up one page buffer when it can.
// Answers 1 when a buffer was released, else 0.
int VMFreeOneBuffer();
