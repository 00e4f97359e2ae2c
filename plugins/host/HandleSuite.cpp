// The handle suite: relocatable blocks charged to the image-cache budget.
#include <algorithm>

#include "imagedata/MemoryBudget.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostSuites.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// A negative size is no size: refused before the budget is touched.
MemoryHandleRecord* NewHandle(int32_t size) {
  PlugInCallbackGuard guard;
  // Stays null when the allocation raises a failure, so null is the module's only sign that no
  // block was made.
  MemoryHandle handle = nullptr;
  if (size < 0) return nullptr;
  RunGuarded([&] { handle = NewBudgetedHandle(size); });
  return handle;
}

void DisposeHandle(MemoryHandleRecord* handle) {
  PlugInCallbackGuard guard;
  // There is no result to carry an error, so a failure raised here is dropped.
  RunGuarded([&] { DisposeBudgetedHandle(handle); });
}

int32_t GetSize(MemoryHandleRecord* handle) {
  PlugInCallbackGuard guard;
  int32_t size = 0;
  RunGuarded([&] { size = handle != nullptr ? GetHandleLogicalSize(handle) : 0; });
  return size;
}

int16_t SetSize(MemoryHandleRecord* handle, int32_t size) {
  PlugInCallbackGuard guard;
  // Refused before the handle is touched, so the block keeps its size.
  if (size < 0) return kMemFullErr;
  return RunGuarded([&] { SetBudgetedHandleSize(handle, size); });
}

void* Lock(MemoryHandleRecord* handle, uint8_t) {
  HostCodeScope hostCode;
  // The block can move while unlocked, so its address is read only after the lock. The handle is
  // dereferenced and must not be null; the flag in the second parameter is ignored.
  LockMemoryHandle(handle);
  return handle->data;
}

void Unlock(MemoryHandleRecord* handle) {
  HostCodeScope hostCode;
  UnlockMemoryHandle(handle);
}

void RecoverSpace(int32_t size) {
  PlugInCallbackGuard guard;
  // A negative request counts as 0, so the adjustment is never positive: 500 passes -500, and -500
  // passes 0.
  RunGuarded([&] { VMAdjustReserve(-std::max(size, 0)); });
}

}  // namespace

void FillHandleSuite() {
  HostSuite& suite = HandleSuite();
  suite.SetProcedure(1, AddressOf(&NewHandle));
  suite.SetProcedure(2, AddressOf(&DisposeHandle));
  suite.SetProcedure(3, AddressOf(&GetSize));
  suite.SetProcedure(4, AddressOf(&SetSize));
  suite.SetProcedure(5, AddressOf(&Lock));
  suite.SetProcedure(6, AddressOf(&Unlock));
  suite.SetProcedure(7, AddressOf(&RecoverSpace));
}
