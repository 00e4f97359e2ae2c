#pragma once
// Private heaps and the process heap, as HeapCreate and its family offer them.
// A heap made with a maximum size refuses blocks once its blocks would take
// more than that; one made with maximum 0 grows as long as memory lasts.
// Every block is aligned to 16 bytes.
#include <functional>

#include "platform/kernel/Win32Types.h"

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;  // accepted, never raised
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;

// Bytes a heap spends on each block beyond its size, counted against the
// heap's maximum.
constexpr SIZE_T kHeapBlockOverhead = 16;

HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The block's size, or (SIZE_T)-1 when the block is not the heap's.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
// Answers the largest block the heap could hand out now.
SIZE_T HeapCompact(HANDLE heap, DWORD flags);
HANDLE GetProcessHeap();

// For tests: a filter asked before every heap and global allocation or
// growth with the bytes wanted; answering true makes that request fail as if
// memory were exhausted. An empty filter lets everything through.
using AllocationFailureFilter = std::function<bool(SIZE_T bytes)>;
AllocationFailureFilter SetAllocationFailureFilter(AllocationFailureFilter filter);
// Whether the filter refuses a request (the global memory calls ask it too).
bool AllocationRefused(SIZE_T bytes);
