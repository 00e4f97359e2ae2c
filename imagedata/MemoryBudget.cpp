/*
 * Owns the buffer pool and the scratch store and answers the program's questions about memory from
 * them. Set-up builds both, then registers a small adapter through which the toolbox's budgeted
 * blocks adjust the store's reserve or ask it to release a buffer. Before set-up and after
 * shut-down the queries still answer, falling back on the plain budget or on 0, while a new region
 * or a forced release raises a memory-full failure. Sums are made in 64 bits and clamped on the
 * way out.
 */
#include "imagedata/MemoryBudget.h"

#include <algorithm>

#include "imagedata/BufferPool.h"
#include "imagedata/PageStore.h"
#include "imagedata/VMRegion.h"
#include "imagedata/VMRoutines.h"
#include "toolbox/Failure.h"
#include "toolbox/PageStoreInterface.h"

namespace {

// The least budget the memory settings ever give.
constexpr int64_t kLeastBudget = 1048576;
constexpr int64_t kFirstStoreFreeCap = 0xFEFC00;

int32_t gPageSize = 16384;
int64_t gBudget = kLeastBudget;
std::unique_ptr<TVMBufferPool> gPool;
std::unique_ptr<TVMScratchStore> gScratchStore;
bool gSetUp = false;
bool gGrowing = false;
// Set while the low-memory hook is at work, so that a memory shortage arising inside it does not
// start it again.
bool gReleasingForLowMemory = false;

int32_t Clamp32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, -kLargest32BitFigure - 1, kLargest32BitFigure));
}

// How the toolbox's budgeted blocks reach the scratch store.
class ScratchStoreBudget final : public PageStoreInterface {
 public:
  int32_t AdjustReserve(int32_t delta) override { return VMAdjustReserve(delta); }
  void ReleaseOneBuffer() override {
    if (gScratchStore == nullptr) RaiseFailure(kMemFullErr);
    gScratchStore->ReleaseOneBuffer();
  }
};

ScratchStoreBudget gBudgetInterface;

}  // namespace

void VMSetUpMemory(int64_t memoryBudget, int32_t pageSize, int32_t minimumBuffers) {
  // Any earlier pool and store go first, so a set-up that then fails leaves none at all.
  VMShutDownMemory();
  gBudget = std::clamp<int64_t>(memoryBudget, 0, kLargest32BitFigure);
  gPageSize = (pageSize + 3) & ~3;
  // Both stay in locals until Init has succeeded. If it raises, they are freed, the store before
  // the pool it was given, and the globals stay empty.
  auto pool = std::make_unique<TVMBufferPool>();
  auto store = std::make_unique<TVMScratchStore>();
  store->Init(*pool, gBudget, minimumBuffers);
  gPool = std::move(pool);
  gScratchStore = std::move(store);
  RegisterPageStore(&gBudgetInterface);
}

void VMShutDownMemory() {
  // Only this adapter is unregistered; a page store that someone else has registered since stays
  // in place.
  if (&CurrentPageStore() == &gBudgetInterface) RegisterPageStore(nullptr);
  // The store goes before the pool, since it was initialised on that pool.
  gScratchStore.reset();
  gPool.reset();
}

int32_t VMPageSize() { return gPageSize; }
TVMBufferPool* VMBufferPool() { return gPool.get(); }
TVMScratchStore* VMScratchStore() { return gScratchStore.get(); }
TVMPageStore* VMFirstStore() {
  return gPool != nullptr && !gPool->Stores().empty() ? gPool->Stores().front() : nullptr;
}

bool VMIsSetUp() { return gSetUp; }
void SetVMSetUp(bool setUp) { gSetUp = setUp; }
bool VMIsGrowing() { return gGrowing; }
void SetVMGrowing(bool growing) { gGrowing = growing; }

int32_t VMAdjustReserve(int32_t delta) {
  if (gScratchStore == nullptr) return 0;
  gScratchStore->AdjustReserve(delta);
  return delta;
}

int32_t VMStoreFreeBytes() {
  if (gScratchStore == nullptr) return Clamp32(gBudget);
  return Clamp32(gScratchStore->AvailableBytes());
}

int32_t VMFirstStoreFreeBytes() {
  TVMPageStore* store = VMFirstStore();
  const int64_t bytes = store != nullptr ? store->FreeBytes() : gBudget;
  return Clamp32(std::min(bytes, kFirstStoreFreeCap));
}

std::unique_ptr<TVMRegion> VMNewRegion(int32_t size) {
  TVMPageStore* store = VMFirstStore();
  if (store == nullptr) RaiseFailure(kMemFullErr);
  return store->NewRegion(size);
}

void VMTotalBytes(int32_t& total, int32_t& usable) {
  // Widened before the multiplication: 200,000 pages of 16,384 bytes are 3,276,800,000 bytes, more
  // than 32 signed bits hold. The clamp then reports 2^31 - 1.
  int64_t t = int64_t(AssignedScratchPages()) * gPageSize;
  if (gScratchStore != nullptr) t += gScratchStore->Reserve();
  int64_t u = 0;
  if (gPool != nullptr)
    for (const TVMPageStore* store : gPool->Stores())
      u += store->Budget() - store->SoftShortfall();
  total = Clamp32(t);
  usable = Clamp32(u);
}

int VMFreeOneBuffer() {
  TVMScratchStore* store = gScratchStore.get();
  // The hook declines before set-up is complete, while a handle is being resized, when it is
  // already running, at the store's minimum of buffers, and while scratch is not ready.
  if (!gSetUp || store == nullptr || gGrowing || gReleasingForLowMemory ||
      store->BuffersWithMemory() <= store->Minimum() || !vm::IsScratchReady::Call())
    return 0;
  gReleasingForLowMemory = true;
  const int32_t before = store->BuffersWithMemory();
  // A failure must not leave through the hook, and the flag below has to be cleared in any case.
  IgnoreFailure([&] {
    gPool->DropCheapBuffers();
    store->ReleaseOneBuffer();
  });
  gReleasingForLowMemory = false;
  // The answer comes from comparing the counts, so an attempt that freed nothing reports 0.
  return store->BuffersWithMemory() < before ? 1 : 0;
}
