/*
 * Keeps count of scratch pages claimed but not yet handed out, and of those that have an owner.
 * Reserving raises the page limit, assigning moves one page from the first count to the second,
 * and releasing moves it back. The limit falls again only in ReleaseReservedScratchPages.
 */
#include "imagedata/VMRoutines.h"
#include "toolbox/Failure.h"

namespace {

int32_t gReservedUnassigned = 0;
int32_t gAssigned = 0;

}  // namespace

void ReserveScratchPages(int32_t count) {
  if (gReservedUnassigned >= count) return;
  // `count` is a total, not an addition: with 3 reserved, asking for 5 claims 2 more.
  const int32_t difference = count - gReservedUnassigned;
  if (!vm::IsScratchReady::Call())
    if (ErrorCode error = vm::MakeScratchReady::Call()) RaiseFailure(error);
  if (ErrorCode error = vm::GrowPageLimit::Call(0, difference)) RaiseFailure(error);
  // Reached only when the claim succeeded, so a failure leaves the count unchanged.
  gReservedUnassigned += difference;
}

void ReleaseReservedScratchPages() {
  if (gReservedUnassigned <= 0) return;
  vm::ShrinkPageLimit::Call(0, gReservedUnassigned);
  gReservedUnassigned = 0;
}

int32_t AssignScratchPage(VMBlockId owner, int32_t hint) {
  ReserveScratchPages(1);
  const int32_t page = vm::AllocatePageAfter::Call(owner, hint, 1);
  if (page == 0) RaiseFailure(kMemFullErr);
  --gReservedUnassigned;
  ++gAssigned;
  return page;
}

void ReleaseScratchPage(int32_t page) {
  if (page == 0) return;
  vm::FreePage::Call(page);
  ++gReservedUnassigned;
  --gAssigned;
}

int32_t AssignedScratchPages() { return gAssigned; }

void ResetScratchReservation() {
  gReservedUnassigned = 0;
  gAssigned = 0;
}
