/*
 * Keeps page-buffer records and decides how many may have memory under a byte budget. Init must
 * run first; it lays out the list heads and reserves the records. Memory then comes in through
 * Grow and AddBufferMemory and goes out through ReleaseOneBuffer, with allocated_ and
 * buffersWithMemory_ following along. AdjustReserve is where other allocations press on the
 * buffers: a larger reserve lowers what they may occupy, and the excess is evicted. Failures
 * travel as raised errors, except in Grow, which swallows them, so its callers must look at the
 * resulting count.
 */
#include "imagedata/PageStore.h"

#include <algorithm>

#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/VMRegion.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

constexpr int32_t kLargestMaximum = 99988;
constexpr int32_t kListHeads = kBufferStateCount;

}  // namespace

// ---------------------------------------------------------------------------
// TVMPageStore

TVMPageStore::~TVMPageStore() {
  ForgetBuffersWithMemory(buffersWithMemory_);
  if (pool_ != nullptr) pool_->RemoveStore(this);
}

void TVMPageStore::Init(TVMBufferPool& pool, bool bounce, int32_t maximum, ErrorCode error) {
  pool_ = &pool;
  bounce_ = bounce;
  maximum_ = maximum;
  error_ = error;
  // Eleven list heads, then maximum + 1 buffer records, room for all of them
  // taken at once so that they never move. A record is made when it first
  // takes memory: until then it is counted as waiting for memory but not
  // written, and most records of a large budget never are (a gigabyte's
  // sixteen thousand records are a megabyte of fresh pages at every start).
  records_.clear();
  // 11 heads plus maximum + 1 records make maximum + 12. The lists link records by pointer, so
  // growing past this capacity would move them and break the links.
  records_.reserve(size_t(maximum) + 12);
  records_.resize(kListHeads);
  spareRecords_ = maximum + 1;
  unmadeRecords_ = maximum + 1;
  // One past the last possible record, so that the first record given to NoteFree compares lower.
  lowestFree_ = records_.data() + records_.capacity();
  pool.AddStore(this);
  for (int s = 0; s < kListHeads; ++s) records_[s].InitAsListHead();
  AddToCount(BufferState::kNoMemory, unmadeRecords_);
  pool.AddToCount(BufferState::kNoMemory, unmadeRecords_);
}

PageBuffer* TVMPageStore::RecordWithoutMemory() {
  // The records never made come first, in order, as they stood first on the
  // list of records waiting for memory; then those that gave theirs back.
  if (unmadeRecords_ == 0) return FirstInState(BufferState::kNoMemory);
  // The record leaves both counts as an unmade one before InitBuffer enters it in state 10;
  // otherwise it would be counted as waiting twice.
  --unmadeRecords_;
  AddToCount(BufferState::kNoMemory, -1);
  pool_->AddToCount(BufferState::kNoMemory, -1);
  PageBuffer& record = records_.emplace_back();
  InitBuffer(record);
  return &record;
}

int64_t TVMPageStore::FreeBytes() const {
  return budget_ - int64_t(minimum_) * VMPageSize() - softShortfall_;
}

int64_t TVMPageStore::AvailableBytes() const { return FreeBytes() - reserve_; }

void TVMPageStore::Grow(int32_t n) {
  if (moving_ > 0) return;
  IgnoreFailure([&] {
    // AddBufferMemory charges allocated_, but the buffer count is raised here, after it returns. A
    // failed attempt therefore leaves the count alone and ends the loop.
    while (n > 0 && buffersWithMemory_ < maximum_ && CanGrow()) {
      AddBufferMemory(0);
      ++buffersWithMemory_;
      --n;
    }
  });
}

std::unique_ptr<TVMRegion> TVMPageStore::NewRegion(int32_t) { RaiseFailure(kMemFullErr); }

bool TVMPageStore::CanGrow() const { return true; }

void TVMPageStore::InitBuffer(PageBuffer& record) { record.Init(this); }

void TVMPageStore::ReleaseBufferMemory(PageBuffer&) { --buffersWithMemory_; }

void TVMPageStore::NoteFree(PageBuffer& record) {
  if (&record < lowestFree_) lowestFree_ = &record;
}

PageBuffer* TVMPageStore::FirstFree() {
  if (moving_ > 0) return nullptr;
  return FirstInState(BufferState::kFree);
}

PageBuffer* TVMPageStore::FirstInState(BufferState s) {
  PageBuffer& head = ListHead(s);
  return head.stateNext != &head ? head.stateNext : nullptr;
}

void TVMPageStore::SetMinimum(int32_t minimum) {
  if (buffersWithMemory_ < minimum) Grow(minimum - buffersWithMemory_);
  // Grow reports no failure, so the count is tested again. When this raises, the old minimum
  // stays, though buffers gained on the way keep their memory.
  if (buffersWithMemory_ < minimum) RaiseFailure(error_);
  minimum_ = minimum;
}

void TVMPageStore::AdjustReserve(int64_t delta) {
  if (delta == 0) return;
  const int64_t oldReserve = reserve_;
  FailureFrame frame;
  if (!frame.Try([&] {
        const int64_t page = VMPageSize();
        reserve_ = std::max<int64_t>(reserve_ + delta, 0);
        // Reserve and headroom overlap: only the larger is taken off. With a budget of 100 pages,
        // headroom 8 and no shortfall, a reserve of 5 allows 92 pages of buffers and a reserve of
        // 20 allows 80. With 90 allocated, the latter leaves an excess of 10.
        const int64_t allowed =
            budget_ - std::max(headroom_, reserve_) - (softShortfall_ + hardShortfall_) / 2;
        const int64_t buffers = allowed / page;
        // Refused before any buffer is evicted, since the loop below could not get within the
        // limit without going under the minimum.
        if (minimum_ > buffers) RaiseFailure(kMemFullErr);
        if (allocated_ > allowed) {
          const int64_t excess = buffersWithMemory_ - buffers;
          if (excess > 0) {
            pool_->DropCheapBuffers();
            if (Count(BufferState::kFree) < excess) pool_->GrowOtherStores(int32_t(excess), this);
            EnsureFree(int32_t(excess));
            if (Count(BufferState::kFree) < excess) {
              if (ErrorCode error = vm::MakeScratchReady::Call()) RaiseFailure(error);
              EnsureFree(int32_t(excess));
            }
          }
          Compact();
          while (allocated_ > allowed) {
            ReleaseOneBuffer();
            Compact();
          }
        }
        SetCapacity(int32_t(std::min<int64_t>(buffers, kLargest32BitFigure)));
      })) {
    // Only the reserve is put back; buffers evicted or released before the failure stay that way.
    reserve_ = oldReserve;
  }
  frame.Pop();
}

// Goes from cheap to costly steps and stops once n buffers are free. It promises nothing, so
// callers check the count or FirstFree afterwards.
void TVMPageStore::EnsureFree(int32_t n) {
  if (Count(BufferState::kFree) >= n) return;
  pool_->EnsureFree(n);
  const bool ready = vm::IsScratchReady::Call();
  if (ready && Count(BufferState::kFree) < n) {
    pool_->DropCheapBuffers();
    while (Count(BufferState::kFree) < n) {
      PageBuffer* buffer = FirstInState(BufferState::kUniformFilled);
      if (buffer == nullptr) break;
      buffer->Detach();
    }
    // A changed buffer may turn out to hold one repeated byte, and then it can be detached without
    // a disk write. The loop relies on Examine taking the buffer out of kChanged; otherwise it
    // would meet the same one again.
    while (Count(BufferState::kFree) < n) {
      PageBuffer* buffer = FirstInState(BufferState::kChanged);
      if (buffer == nullptr) break;
      buffer->Examine();
      if (buffer->state == BufferState::kUniformFilled) buffer->Detach();
    }
  }
  if (ready && Count(BufferState::kFree) < n) {
    vm::WaitAllTransfers::Call();
    pool_->DropCheapBuffers();
  }
}

void TVMPageStore::ReleaseOneBuffer() {
  if (buffersWithMemory_ <= minimum_) RaiseFailure(error_);
  EnsureFree(1);
  PageBuffer* buffer = FirstFree();
  // FirstFree also answers null while moving_ is above 0, even if free buffers exist, and then
  // this ends in the store's error.
  if (buffer == nullptr) {
    if (ErrorCode error = vm::MakeScratchReady::Call()) RaiseFailure(error);
    EnsureFree(1);
    buffer = FirstFree();
    if (buffer == nullptr) RaiseFailure(error_);
  }
  buffer->ReleaseMemory();
}

// ---------------------------------------------------------------------------
// TVMScratchStore

TVMScratchStore::~TVMScratchStore() {
  for (PageBuffer& r : records_) {
    if (r.handle != nullptr) DisposeMemoryHandle(r.handle);
    r.handle = nullptr;
  }
}

void TVMScratchStore::Init(TVMBufferPool& pool, int64_t memoryBudget, int32_t minimum) {
  const int64_t page = VMPageSize();
  const int32_t n = VMBufferEstimate(memoryBudget, int32_t(page));
  budget_ = n * page;
  // With n = 100 and minimum = 10, d is 8 and 92 buffers are possible. With n = 11, d is 2, which
  // leaves 9, and SetMinimum below raises.
  const int32_t d = std::clamp(n - minimum, 2, 8);
  headroom_ = d * page;
  int32_t count = std::max(n - d, 0);
  if (count > kLargestMaximum) {
    // Pages above the cap move to the headroom, so that buffers and headroom still add up to the
    // budget.
    headroom_ += int64_t(count - kLargestMaximum) * page;
    count = kLargestMaximum;
  }
  TVMPageStore::Init(pool, false, count, kMemFullErr);
  SetMinimum(minimum);
}

std::unique_ptr<TVMRegion> TVMScratchStore::NewRegion(int32_t size) {
  return std::make_unique<TVMHandleRegion>(size);
}

bool TVMScratchStore::CanGrow() const {
  return budget_ - std::max(reserve_, headroom_) - hardShortfall_ >= allocated_ + VMPageSize();
}

void TVMScratchStore::AddBufferMemory(int32_t) {
  if (!CanGrow()) RaiseFailure(error_);
  const int64_t page = VMPageSize();
  PageBuffer* record = RecordWithoutMemory();
  if (record == nullptr) RaiseFailure(error_);
  // A record's handle is made when it first gets memory: most records of a
  // large budget never do.
  if (record->handle == nullptr) {
    record->handle = NewMemoryHandle(0);
    if (record->handle == nullptr) RaiseFailure(error_);
  }
  SetVMGrowing(true);
  SetMemoryHandleSize(record->handle, int32_t(page));
  SetVMGrowing(false);
  if (GetMemoryError() == 0) {
    record->AttachMemory(MemoryKind::kHandle, record->handle);
    allocated_ += page;
    // Memory was granted, so the soft shortfall shrinks until the figures fit, but not below the
    // hard one. In pages: budget 100, headroom 8, soft 10, hard 4 and 85 allocated add up to 103,
    // so soft drops to 7.
    while (budget_ < std::max(headroom_, reserve_) + softShortfall_ + allocated_) {
      if (softShortfall_ - page < hardShortfall_) break;
      softShortfall_ -= page;
    }
    return;
  }
  // The system gave less than the budget claims: take what it refused off
  // the budget until the idle reset, keeping room for the minimum.
  const int64_t available = budget_ - std::max(headroom_, reserve_) - hardShortfall_;
  // With 88 pages available and 60 allocated, the hard shortfall grows by 28. CanGrow then answers
  // false until the shortfall is reset or other figures change.
  const int64_t need = std::max(int64_t(minimum_) * page, allocated_);
  if (available - page >= need) {
    hardShortfall_ += page * ((available - need) / page);
    if (softShortfall_ < hardShortfall_) softShortfall_ = hardShortfall_;
  }
  RaiseFailure(error_);
}

void TVMScratchStore::ReleaseBufferMemory(PageBuffer& record) {
  if (record.handle == nullptr) RaiseFailure(kMemFullErr);
  // The handle itself stays with the record, and AddBufferMemory resizes it the next time.
  EmptyMemoryHandle(record.handle);
  allocated_ -= VMPageSize();
  TVMPageStore::ReleaseBufferMemory(record);
}
