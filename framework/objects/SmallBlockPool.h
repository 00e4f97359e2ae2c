#pragma once
// The small-block pool behind the object allocator: 77 size classes of free
// blocks cut from large chunks, for blocks of up to 1,024 bytes; larger blocks
// come from the memory manager with the virtual-memory reserve charged.
// Install it with
//   InitSmallBlockPool();
//   InstallObjectAllocator(SmallBlockPoolAllocate, SmallBlockPoolRelease, 0);
#include <cstdint>

#include "toolbox/ErrorCodes.h"

constexpr int kSmallBlockClassCount = 77;  // class 0 is not used
constexpr int32_t kLargestPoolBlock = 1024;

// Empties the free lists and takes the first chunk; -108 when it cannot.
ErrorCode InitSmallBlockPool();
// Whether the program serves its objects from the pool: not in builds that
// hand object memory to the memory checkers (sanitizer and fuzz builds).
bool SmallBlockPoolServesObjects();

void* SmallBlockPoolAllocate(int32_t blockSize, int16_t* poolWord, intptr_t userValue);
void SmallBlockPoolRelease(void* block, int32_t blockSize, int16_t poolWord, intptr_t userValue);

// Size classes: class n holds blocks of 4 x n bytes up to n = 64, then
// 64 x (n - 60) bytes (320 to 1,024).
int SmallBlockClassFor(int32_t bytes);
int32_t SmallBlockClassSize(int sizeClass);
int SmallBlockFreeCount(int sizeClass);
// Bytes handed out beyond what was asked.
int64_t SmallBlockSlack();

// A block from the memory manager with the reserve raised in growing steps up
// to the ceiling; answers none (and returns the reserve) when none can be had.
struct ChunkAllocation {
  void* block = nullptr;
  int32_t reserveTaken = 0;
};
ChunkAllocation ChunkAlloc(int32_t size, int32_t ceiling);
