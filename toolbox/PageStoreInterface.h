#pragma once
// The memory budget that budgeted blocks are charged against.
//
// The budget belongs to the virtual-memory page store of the image-data layer,
// which sits above the toolbox. That layer registers its store here at
// start-up; until it does, a stand-in takes every charge (it only counts the
// reserve) and has no page buffer to give up.
#include <cstdint>

class PageStoreInterface {
 public:
  virtual ~PageStoreInterface() = default;

  // Changes the reserve by a signed byte count (never below 0) and brings the
  // page buffers within the budget; raises -108 when the budget cannot take
  // it (the reserve is then as it was). Answers the bytes actually charged:
  // the count, or 0 when no store takes charges yet.
  virtual int32_t AdjustReserve(int32_t delta) = 0;

  // Frees the memory of one page buffer, writing it out first when needed.
  // Raises the store's error code (-108) when none can be given up; the retry
  // loops of the budgeted allocations rely on that raise to end.
  virtual void ReleaseOneBuffer() = 0;
};

// Installs the store that takes the charges; nullptr puts the stand-in back.
// Answers the store that was installed before (nullptr for the stand-in).
PageStoreInterface* RegisterPageStore(PageStoreInterface* store);

// The registered store, or the stand-in.
PageStoreInterface& CurrentPageStore();

// The stand-in's reserve, for checks while no store is registered.
int64_t StandInPageStoreReserve();

// The pixel routine table's low-memory routine: called once, the first time a
// budgeted handle cannot be had, before the page store is asked for room. The
// pixel layer installs it at start-up; until then nothing is called.
using LowMemoryRoutine = void (*)();
LowMemoryRoutine SetLowMemoryRoutine(LowMemoryRoutine routine);
void CallLowMemoryRoutine();
