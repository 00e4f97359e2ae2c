#pragma once
// The memory manager: relocatable blocks reached through a handle, and
// non-relocatable blocks with a 4-byte header. Small blocks (up to 8,192
// bytes) come from private heaps that appear on demand; larger ones from the
// global allocator. A failed allocation purges purgeable blocks and tries once
// more.
//
// Nothing here raises: operations answer none and keep a last error (0, -108,
// -109 or -111) that callers turn into a raise (FailOnMemoryError, FailIfNull).
// One thread at a time (the user-interface thread).
#include <cstdint>

#include "toolbox/ErrorCodes.h"

struct HeapNode;

// The record a handle points at. The block's address is `data` (none while
// the handle is empty or purged); it stays put while the handle is locked.
struct MemoryHandleRecord {
  void* data;
  HeapNode* node;                  // source of the block (owned by the manager)
  int32_t size;                    // bytes of the block
  MemoryHandleRecord* next;        // the node's list of handles
  MemoryHandleRecord* previous;
  uint16_t flags;
};
using MemoryHandle = MemoryHandleRecord*;

constexpr uint16_t kHandlePurgeable = 0x0001;
constexpr uint16_t kHandleLocked = 0x0002;
constexpr uint16_t kHandleResource = 0x0004;

// A resource handle keeps this many bytes of trailer behind its data.
constexpr int32_t kResourceTrailerBytes = 10;
// Blocks up to this many bytes come from the private heaps.
constexpr int32_t kLargestSmallBlock = 8192;
// On Win32s no handle may hold this many bytes or more.
constexpr int32_t kWin32sHandleLimit = 16646144;

template <class T = uint8_t>
T* HandleData(MemoryHandle handle) {
  return static_cast<T*>(handle->data);
}

// Relocatable blocks. Each clears the last error first.
MemoryHandle NewMemoryHandle(int32_t size);
MemoryHandle NewLockedMemoryHandle(int32_t size);
void DisposeMemoryHandle(MemoryHandle handle);
MemoryHandle DisposeMemoryHandleIfAny(MemoryHandle handle);  // answers none
void SetMemoryHandleSize(MemoryHandle handle, int32_t size);
void EmptyMemoryHandle(MemoryHandle handle);
// Many handles of this size will hold memory at once (the virtual memory's
// pages): their blocks are placed to be filled quickly.
void ExpectManyMemoryHandles(int32_t size);
int32_t GetHandleLogicalSize(MemoryHandle handle);
void LockMemoryHandle(MemoryHandle handle);
void UnlockMemoryHandle(MemoryHandle handle);
void MakeHandlePurgeable(MemoryHandle handle);
uint16_t MakeHandleUnpurgeable(MemoryHandle handle);  // answers the old flags
bool GetMemoryHandleState(MemoryHandle handle);       // the locked flag
ErrorCode CopyMemoryHandle(MemoryHandle& handle);     // the old handle is kept
void ExchangeMemoryHandles(MemoryHandle a, MemoryHandle b);
ErrorCode GetMemoryError();

// For the resource layer: marks a handle as holding a resource, or makes it a
// plain handle again (also clearing its purgeable flag).
void MarkHandleAsResource(MemoryHandle handle);
void ClearHandleResourceFlag(MemoryHandle handle);
// Called when a resource handle is disposed, before its block goes, so that
// the resource layer can forget it.
using ResourceHandleReleaser = void (*)(MemoryHandle handle);
ResourceHandleReleaser SetResourceHandleReleaser(ResourceHandleReleaser releaser);

// Non-relocatable blocks; the address given out lies behind the header.
void* NewMemoryBlock(int32_t size);
void DisposeMemoryBlock(void* block);
void* DisposeMemoryBlockIfAny(void* block);  // answers none
int32_t GetMemoryBlockSize(const void* block);

// Byte moves, correct for overlapping ranges in either direction.
void MoveMemoryBytes(const void* source, void* destination, int32_t count);
void CopyMemoryRange(const void* source, void* destination, int32_t count);

// At quit: purges every node and has the run-time heap compact itself.
void ShutdownMemory();

// The program entry tells the manager when it runs on Win32s, whose handles
// cannot reach kWin32sHandleLimit bytes.
void SetMemoryManagerOnWin32s(bool onWin32s);

// Raises the last error when it is not 0.
void FailOnMemoryError();
// Raises -108 when the handle's block was purged. The purge test cannot tell a
// purged handle from an empty one and answers no, so this never raises.
void FailIfHandlePurged(MemoryHandle handle);

// Calls kept for code written against a toolbox that had them.
inline int32_t ZeroMemoryStub() { return 0; }
inline bool AlwaysFalse(MemoryHandle) { return false; }  // the saved state of a handle
inline void EmptyHandleHook(MemoryHandle, bool) {}        // restoring that state
inline void EmptyHandleHookAlt(MemoryHandle, bool) {}
inline void* PointerIdentity(void* pointer) { return pointer; }
inline bool LockHandleReturningTrue(MemoryHandle handle) {
  LockMemoryHandle(handle);
  return true;
}
inline bool AlwaysTruePtr(const void*) { return true; }
inline void* NewMemoryBlockAlt(int32_t size) { return NewMemoryBlock(size); }
inline void LockMemoryHandleAlt(MemoryHandle handle) { LockMemoryHandle(handle); }
inline void SetMemoryHandleSizeAltA(MemoryHandle handle, int32_t size) {
  SetMemoryHandleSize(handle, size);
}
inline void SetMemoryHandleSizeAltB(MemoryHandle handle, int32_t size) {
  SetMemoryHandleSize(handle, size);
}
