/*
 * Gives a VM block its memory through a budgeted handle, taken in the constructor and given back
 * in the destructor. Lock and Unlock pass on to the handle.
 */
#include "imagedata/VMRegion.h"

#include "pixels/CoreSuite.h"
#include "toolbox/BudgetedBlocks.h"

// The base region holds no memory: locking does nothing and the address is null.
void TVMRegion::Lock(bool) {}
void TVMRegion::Unlock() {}
void* TVMRegion::Address() const { return nullptr; }
bool TVMRegion::IsForeign() const { return false; }

TVMHandleRegion::TVMHandleRegion(int32_t size) : handle_(NewBudgetedHandle(size)) {}

TVMHandleRegion::~TVMHandleRegion() { DisposeBudgetedHandle(handle_); }

void TVMHandleRegion::Lock(bool noLoad) {
  // The no-load flag goes to an empty hook: the memory is always there.
  EmptyHandleHook(handle_, noLoad);
  LockMemoryHandle(handle_);
}

void TVMHandleRegion::Unlock() {
  if (auto hook = core::RoutineEntryHook::Current()) hook();
  UnlockMemoryHandle(handle_);
}

void* TVMHandleRegion::Address() const { return HandleData<void>(handle_); }
