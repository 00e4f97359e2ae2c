/*
 * Serves zeroed object memory: blocks of up to 1,024 bytes from free lists filled by cutting up
 * chunks, larger ones straight from the memory manager. Both ways go through ChunkAlloc, which
 * charges the page store's reserve before it asks for a block. The free lists, the current chunk
 * and the slack count live in gPool. An allocation hands back a pool word that the caller must
 * keep and pass to the release with the block size, for the two give the block's class or the
 * reserve to return.
 */
#include "framework/objects/SmallBlockPool.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "framework/objects/ObjectMemoryChecks.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "toolbox/PageStoreInterface.h"

namespace {

constexpr int32_t kFirstChunkBytes = 112640;
constexpr int32_t kLaterChunkBytes = 65536;
constexpr int kLargestClass = 76;
// Block addresses sit 12 bytes past a 16-byte boundary, so that the object
// behind each 4-byte header is aligned to 16; every block takes a multiple of
// 16 bytes of its chunk.
constexpr int32_t kBlockOffset = 12;

struct Pool {
  std::array<char*, kSmallBlockClassCount> freeLists{};
  std::array<int, kSmallBlockClassCount> freeCounts{};
  char* chunk = nullptr;
  int32_t chunkLeft = 0;
  int64_t slack = 0;
  std::vector<void*> chunks;  // never given back
};
Pool gPool;

int32_t RoundUp16(int64_t bytes) { return int32_t((bytes + 15) & ~int64_t(15)); }
int32_t Footprint(int sizeClass) { return RoundUp16(SmallBlockClassSize(sizeClass)); }

char* NextFree(const char* block) {
  char* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

// The link to the next free block lies in the block's own first bytes. It fits even in class 1,
// whose blocks hold 4 bytes but take 16 of the chunk.
void Push(int sizeClass, char* block) {
  char* head = gPool.freeLists[sizeClass];
  std::memcpy(block, &head, sizeof head);
  gPool.freeLists[sizeClass] = block;
  ++gPool.freeCounts[sizeClass];
}

char* Pop(int sizeClass) {
  char* block = gPool.freeLists[sizeClass];
  gPool.freeLists[sizeClass] = NextFree(block);
  --gPool.freeCounts[sizeClass];
  return block;
}

// The class a block of exactly this many bytes belongs to.
int RemainderClass(int32_t bytes) {
  // Rounds down where SmallBlockClassFor rounds up, so the class never needs more than the bytes
  // given: 288 gives 60 + 4 = class 64, 256 bytes.
  if (bytes >= kLargestPoolBlock) return kLargestClass;
  if (bytes < 256) return bytes / 4;
  return 60 + bytes / 64;
}

char* CutFromChunk(int sizeClass) {
  char* block = gPool.chunk;
  gPool.chunk += Footprint(sizeClass);
  gPool.chunkLeft -= Footprint(sizeClass);
  return block;
}

// The rest of the chunk goes to the free lists of the largest classes that fit.
void ShareOutChunkRest() {
  // A rest of 300 bytes gives 288, cut as 256 (class 64); the 44 left give 32 (class 8), and the
  // last 12 are dropped.
  while (gPool.chunkLeft >= 16) {
    int sizeClass = RemainderClass(gPool.chunkLeft & ~15);
    Push(sizeClass, CutFromChunk(sizeClass));
  }
  gPool.chunk = nullptr;
  gPool.chunkLeft = 0;
}

bool TakeChunk(int32_t bytes) {
  ChunkAllocation chunk = ChunkAlloc(bytes, bytes + bytes / 2);
  if (chunk.block == nullptr) return false;
  gPool.chunks.push_back(chunk.block);
  gPool.chunk = static_cast<char*>(chunk.block) + kBlockOffset;
  gPool.chunkLeft = bytes - kBlockOffset;
  return true;
}

// Tries the wanted list, then the current chunk, then the nearest larger class with a free block,
// and takes a new chunk last. sizeClass 0 stands for nothing found, which works because class 0 is
// not used.
char* AllocateFromClasses(int32_t bytes, int16_t* poolWord) {
  int wanted = SmallBlockClassFor(bytes);
  int sizeClass = wanted;
  if (gPool.freeLists[wanted] == nullptr) {
    if (gPool.chunkLeft >= Footprint(wanted)) {
      Push(wanted, CutFromChunk(wanted));
    } else {
      sizeClass = 0;
      for (int larger = wanted + 1; larger <= kLargestClass; ++larger) {
        if (gPool.freeLists[larger] != nullptr) {
          sizeClass = larger;
          break;
        }
      }
      if (sizeClass == 0) {
        // The old chunk's rest is too short for this request but still serves smaller ones.
        ShareOutChunkRest();
        if (!TakeChunk(kLaterChunkBytes) || gPool.chunkLeft < Footprint(wanted)) return nullptr;
        sizeClass = wanted;
        Push(wanted, CutFromChunk(wanted));
      }
    }
  }
  // The word counts from the class taken, not the one wanted: 40 bytes out of a 64-byte block give
  // 24.
  char* block = Pop(sizeClass);
  *poolWord = int16_t(SmallBlockClassSize(sizeClass) - bytes);
  gPool.slack += *poolWord;
  return block;
}

// Blocks over 1,024 bytes. Like the objects in the pool, the block lies
// 12 bytes into what the memory manager gave; the pool word records in units
// of 16 bytes how much more reserve was taken than the block's size.
char* LargeBlockAlloc(int32_t bytes, int16_t* poolWord) {
  int32_t size = bytes + kBlockOffset;
  ChunkAllocation chunk = ChunkAlloc(size, RoundUp16(bytes) + 0x7FFF0);
  if (chunk.block == nullptr) return nullptr;
  // The ceiling allows 0x7FFF0 bytes of growth, which is 0x7FFF units of 16, so the count fits the
  // 16-bit word.
  int32_t extra = (chunk.reserveTaken - size) / 16;
  *poolWord = int16_t(std::clamp(extra, 0, 0x7FFF));
  return static_cast<char*>(chunk.block) + kBlockOffset;
}

void LargeBlockFree(void* block, int16_t poolWord) {
  void* start = static_cast<char*>(block) - kBlockOffset;
  int32_t size = GetMemoryBlockSize(start);
  DisposeMemoryBlock(start);
  CurrentPageStore().AdjustReserve(-(size + int32_t(poolWord) * 16));
}

}  // namespace

int SmallBlockClassFor(int32_t bytes) {
  if (bytes <= 256) return (bytes + 3) / 4;
  return 64 + (bytes - 256 + 63) / 64;
}

int32_t SmallBlockClassSize(int sizeClass) {
  return sizeClass <= 64 ? 4 * sizeClass : 64 * (sizeClass - 60);
}

int SmallBlockFreeCount(int sizeClass) { return gPool.freeCounts[sizeClass]; }
int64_t SmallBlockSlack() { return gPool.slack; }

bool SmallBlockPoolServesObjects() { return !kObjectsThroughMalloc; }

ErrorCode InitSmallBlockPool() {
  gPool.freeLists.fill(nullptr);
  gPool.freeCounts.fill(0);
  gPool.chunk = nullptr;
  gPool.chunkLeft = 0;
  return TakeChunk(kFirstChunkBytes) ? kNoErr : kMemFullErr;
}

void* SmallBlockPoolAllocate(int32_t blockSize, int16_t* poolWord, intptr_t) {
  *poolWord = 0;
  // Up to 0x7FFFFFFC, adding 3 cannot overflow.
  if (blockSize <= 0 || blockSize > 0x7FFFFFFC) return nullptr;
  int32_t rounded = (blockSize + 3) & ~3;
  char* block = rounded <= kLargestPoolBlock ? AllocateFromClasses(rounded, poolWord)
                                             : LargeBlockAlloc(rounded, poolWord);
  if (block == nullptr) return nullptr;
  std::memset(block, 0, size_t(blockSize));
  gPool.slack += rounded - blockSize;
  return block;
}

void SmallBlockPoolRelease(void* block, int32_t blockSize, int16_t poolWord, intptr_t) {
  if (blockSize > kLargestPoolBlock) {
    LargeBlockFree(block, poolWord);
    return;
  }
  gPool.slack -= poolWord;
  // 300 bytes with a word of 20 give 320, class 65, the same class the block came from.
  Push(RemainderClass(blockSize + poolWord), static_cast<char*>(block));
}

ChunkAllocation ChunkAlloc(int32_t size, int32_t ceiling) {
  PageStoreInterface& store = CurrentPageStore();
  ChunkAllocation result;
  FailureFrame frame;
  // Each try raises the amount by about a tenth and charges just the difference: 100,000, then
  // 110,000. Passing the ceiling raises a failure into this same frame, so both ways of failing
  // return the reserve below.
  if (!frame.Try([&] {
        for (int64_t amount = RoundUp16(size); amount <= ceiling;
             amount = RoundUp16(amount + amount / 10)) {
          result.reserveTaken += store.AdjustReserve(int32_t(amount - result.reserveTaken));
          result.block = NewMemoryBlock(size);
          if (result.block != nullptr) return;
        }
        RaiseFailure(kMemFullErr, 0);
      })) {
    store.AdjustReserve(-result.reserveTaken);
    result = ChunkAllocation{};
    frame.Catch();
  }
  frame.Pop();
  return result;
}
