#pragma once
// Inside the memory manager: the sources of blocks (one node per private heap,
// and the large-block node over the global allocator), the allocation
// algorithm, freeing and purging. Used by the handle and block operations only.
#include <cstdint>

#include "platform/kernel/Win32Types.h"
#include "toolbox/Memory.h"

struct HeapNode {
  HANDLE heap;                    // none for the large-block node
  int64_t freeBytes;              // private heap: what it may still hand out;
                                  // large-block node: the bytes it holds
  int64_t largestFree;            // private heap: estimate of the largest block
  MemoryHandleRecord* handles;    // handles whose blocks it holds
  uint32_t blockCount;             // live blocks
  HeapNode* next;
  uint32_t number;                // what a non-relocatable block's header holds
};

struct PlacedBlock {
  void* address = nullptr;
  HeapNode* node = nullptr;
};

constexpr int64_t kPrivateHeapMaximum = 261376;
constexpr int64_t kPrivateHeapFreeAtStart = 261080;
constexpr int64_t kPrivateHeapBlockOverhead = 16;

HeapNode& LargeBlockNode();
HeapNode* FirstPrivateHeapNode();
HeapNode* HeapNodeByNumber(uint32_t number);

// Allocates `bytes`, choosing between the private heaps and the large-block
// node as for a block of `choiceBytes`. Purges and tries again as needed;
// answers an empty place when no block can be had.
PlacedBlock AllocateBlock(int64_t bytes, int64_t choiceBytes);
// Gives a block back to its node. A private heap left without blocks is
// destroyed when asked. False when the heap refuses.
bool FreeBlock(void* address, HeapNode& node, bool destroyEmptyHeap);
// The size the node's heap gives for the block; -1 when it is not the node's.
int64_t BlockSizeInNode(const void* address, const HeapNode& node);
// Resizes the block in its own node (it may move); none when the node refuses.
void* ResizeBlockInNode(void* address, int64_t oldSize, int64_t newSize, HeapNode& node);
// Drops the blocks of the purgeable, unlocked handles of the node.
void PurgeHeapNode(HeapNode& node);
void PurgeAllHeapNodes();

// The node's doubly linked list of handles.
void LinkHandle(HeapNode& node, MemoryHandleRecord* record);
void UnlinkHandle(MemoryHandleRecord* record);
int CountPrivateHeaps();
