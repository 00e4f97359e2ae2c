/*
 * Allocates, resizes and frees memory while keeping the page store's reserve in step with the
 * sizes. Each request is charged before the memory is asked for, then retried while RoomMaker
 * frees space. A try ends in success or in a raise; on a raise the FailureFrame code undoes the
 * partial work and returns the charge before the frame is popped.
 */
#include "toolbox/BudgetedBlocks.h"

#include <cstring>

#include "toolbox/Failure.h"
#include "toolbox/PageStoreInterface.h"

namespace {

// Makes room for another try: the first time through the low-memory routine
// (when the caller uses it), every later time by having the page store give
// up a buffer, which raises once it has none left.
class RoomMaker {
 public:
  // Make a new one for each request, since it remembers whether the low-memory routine has had its
  // turn.
  explicit RoomMaker(bool lowMemoryRoutineFirst) : routineFirst_(lowMemoryRoutineFirst) {}
  void MakeRoom() {
    if (routineFirst_ && !triedRoutine_) {
      triedRoutine_ = true;
      CallLowMemoryRoutine();
      return;
    }
    CurrentPageStore().ReleaseOneBuffer();
  }

 private:
  bool routineFirst_;
  bool triedRoutine_ = false;
};

}  // namespace

MemoryHandle NewBudgetedHandle(int32_t size) {
  PageStoreInterface& store = CurrentPageStore();
  store.AdjustReserve(size);
  MemoryHandle handle = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        RoomMaker room(true);
        while ((handle = NewMemoryHandle(size)) == nullptr) room.MakeRoom();
      })) {
    handle = DisposeMemoryHandleIfAny(handle);
    store.AdjustReserve(-size);
  }
  frame.Pop();
  return handle;
}

// Only the difference is charged: growing from 100 to 160 adds 60, and shrinking back gives 60 up.
// A failed shrink is not retried.
void SetBudgetedHandleSize(MemoryHandle handle, int32_t size) {
  int32_t oldSize = GetHandleLogicalSize(handle);
  int32_t difference = size - oldSize;
  PageStoreInterface& store = CurrentPageStore();
  store.AdjustReserve(difference);
  FailureFrame frame;
  if (!frame.Try([&] {
        SetMemoryHandleSize(handle, size);
        if (difference > 0) {
          RoomMaker room(true);
          // The error belongs to the latest resize, so each pass resizes again before testing it.
          while (GetMemoryError() != 0) {
            room.MakeRoom();
            SetMemoryHandleSize(handle, size);
          }
        } else {
          FailOnMemoryError();
        }
      })) {
    if (handle != nullptr && GetHandleLogicalSize(handle) != oldSize)
      SetMemoryHandleSize(handle, oldSize);
    store.AdjustReserve(-difference);
  }
  frame.Pop();
}

void DisposeBudgetedHandle(MemoryHandle handle) {
  if (handle == nullptr) return;
  CurrentPageStore().AdjustReserve(-GetHandleLogicalSize(handle));
  DisposeMemoryHandle(handle);
}

// The caller must hold another reference to the old handle, because the argument is overwritten
// with the copy.
void DuplicateBudgetedHandle(MemoryHandle& handle) {
  int32_t size = GetHandleLogicalSize(handle);
  if (size < 0) size = 0;
  MemoryHandle copy = NewBudgetedHandle(size);
  if (size > 0) std::memcpy(copy->data, handle->data, size_t(size));
  handle = copy;
}

// Goes straight to the page store's buffers, without trying the low-memory routine.
void* NewBudgetedBlock(int32_t size) {
  PageStoreInterface& store = CurrentPageStore();
  store.AdjustReserve(size);
  void* block = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        RoomMaker room(false);
        while ((block = NewMemoryBlock(size)) == nullptr) room.MakeRoom();
      })) {
    block = DisposeMemoryBlockIfAny(block);
    store.AdjustReserve(-size);
  }
  frame.Pop();
  return block;
}

void DisposeBudgetedBlock(void* block) {
  if (block == nullptr) return;
  // The size must be read while the block still exists.
  CurrentPageStore().AdjustReserve(-GetMemoryBlockSize(block));
  DisposeMemoryBlock(block);
}
