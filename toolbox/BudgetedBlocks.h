#pragma once
// Blocks charged to the page store's memory budget (see PageStoreInterface.h).
// These raise: when the block cannot be had even after the page store has
// given up what it can, the charge is returned and the failure passes on.
#include "toolbox/Memory.h"

MemoryHandle NewBudgetedHandle(int32_t size);
void SetBudgetedHandleSize(MemoryHandle handle, int32_t size);
void DisposeBudgetedHandle(MemoryHandle handle);       // none: nothing
void DuplicateBudgetedHandle(MemoryHandle& handle);    // the old handle is kept
void* NewBudgetedBlock(int32_t size);
void DisposeBudgetedBlock(void* block);                // none: nothing
