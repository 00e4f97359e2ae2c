#pragma once
// Page stores own the page-buffer records and their memory and keep the VM
// memory budget: every budgeted allocation is charged here as a reserve, and
// page buffers are added or given back so that buffers plus reserve stay
// within the budget. The scratch store is the one kind this program makes.
//
// Budget figures (in bytes, 64-bit so that large machines cannot overflow):
//   B budget, R reserve, H headroom kept free of page buffers,
//   A page-buffer memory allocated, X soft and K hard shortfall (what the
//   system was found not to give; X >= K).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagedata/PageBuffer.h"
#include "toolbox/ErrorCodes.h"

class TVMBufferPool;
class TVMRegion;

class TVMPageStore {
 public:
  TVMPageStore() = default;
  virtual ~TVMPageStore();
  TVMPageStore(const TVMPageStore&) = delete;
  TVMPageStore& operator=(const TVMPageStore&) = delete;

  void Init(TVMBufferPool& pool, bool bounce, int32_t maximum, ErrorCode error);

  virtual int64_t FreeBytes() const;       // B - minimum x page size - X
  virtual int64_t AvailableBytes() const;  // FreeBytes - R
  // Adds memory to up to n buffers while the budget allows; never raises.
  virtual void Grow(int32_t n);
  virtual std::unique_ptr<TVMRegion> NewRegion(int32_t size);
  virtual bool CanGrow() const;
  virtual void InitBuffer(PageBuffer& record);
  virtual void AddBufferMemory(int32_t hint) = 0;
  virtual void ReleaseBufferMemory(PageBuffer& record);
  virtual void Compact() {}
  virtual void SetCapacity(int32_t) {}

  // Changes R by a signed count and brings the buffers within the budget;
  // raises -108 when it cannot, with R as it was.
  void AdjustReserve(int64_t delta);
  void SetMinimum(int32_t minimum);
  // Tries to have n free buffers (state 0).
  void EnsureFree(int32_t n);
  // Frees the memory of one buffer, evicting as needed; raises the store's
  // error code when none can be given up.
  void ReleaseOneBuffer();
  PageBuffer* FirstFree();
  PageBuffer* FirstInState(BufferState s);
  // The next record waiting for memory (made now if it never was); null when
  // every record has memory.
  PageBuffer* RecordWithoutMemory();

  // Bookkeeping of the buffer records.
  PageBuffer& ListHead(BufferState s) { return records_[size_t(s)]; }
  int32_t Count(BufferState s) const { return counts_[size_t(s)]; }
  void AddToCount(BufferState s, int32_t delta) { counts_[size_t(s)] += delta; }
  void NoteFree(PageBuffer& record);
  std::vector<PageBuffer>& Records() { return records_; }
  // The records made so far that serve as buffers (the list heads come
  // first).
  PageBuffer* FirstBufferRecord() { return records_.data() + kBufferStateCount; }
  PageBuffer* EndBufferRecords() { return records_.data() + records_.size(); }
  // Records not made yet: counted as waiting for memory (state 10), on no list.
  int32_t UnmadeRecords() const { return unmadeRecords_; }

  TVMBufferPool& Pool() const { return *pool_; }
  bool Bounce() const { return bounce_; }
  ErrorCode Error() const { return error_; }
  int32_t Maximum() const { return maximum_; }
  int32_t Minimum() const { return minimum_; }
  int32_t BuffersWithMemory() const { return buffersWithMemory_; }
  int64_t Budget() const { return budget_; }
  int64_t Reserve() const { return reserve_; }
  int64_t Headroom() const { return headroom_; }
  int64_t Allocated() const { return allocated_; }
  int64_t SoftShortfall() const { return softShortfall_; }
  int64_t HardShortfall() const { return hardShortfall_; }
  // The budget-reset idle work: the VM may try again to grow to its budget.
  void ResetHardShortfall() { hardShortfall_ = 0; }

 protected:
  void DropBuffersUntilFree(int32_t n);

  TVMBufferPool* pool_ = nullptr;
  int32_t spareRecords_ = 0;
  int32_t unmadeRecords_ = 0;
  int32_t maximum_ = 0;
  int32_t minimum_ = 0;
  int32_t buffersWithMemory_ = 0;
  std::vector<PageBuffer> records_;
  std::array<int32_t, kBufferStateCount> counts_{};
  PageBuffer* lowestFree_ = nullptr;
  bool bounce_ = false;
  int16_t moving_ = 0;  // while above 0: no free buffer is answered, no growth
  ErrorCode error_ = kMemFullErr;
  int64_t allocated_ = 0;
  int64_t reserve_ = 0;
  int64_t headroom_ = 0;
  int64_t softShortfall_ = 0;
  int64_t hardShortfall_ = 0;
  int64_t budget_ = 0;
};

// The store of the scratch disk: page buffers on memory handles.
class TVMScratchStore final : public TVMPageStore {
 public:
  ~TVMScratchStore() override;
  // Sizes the store from the budget (the buffer estimate) and gives it its
  // minimum of buffers; raises -108 when the budget cannot hold them.
  void Init(TVMBufferPool& pool, int64_t memoryBudget, int32_t minimum);

  std::unique_ptr<TVMRegion> NewRegion(int32_t size) override;
  bool CanGrow() const override;
  void AddBufferMemory(int32_t hint) override;
  void ReleaseBufferMemory(PageBuffer& record) override;
};
