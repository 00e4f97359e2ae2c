#pragma once
// The global allocator: GlobalAlloc and its family. A moveable block is
// reached through its HGLOBAL and gets an address while locked; a fixed block's
// HGLOBAL is its address. Addresses are aligned to 16 bytes.
#include "platform/kernel/Win32Types.h"

using HGLOBAL = HANDLE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Resizes; a moveable block may move even while locked (it keeps its lock
// count, and the caller locks it again to learn the new address).
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL memory);  // null on success, else the block
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);   // FALSE once the lock count is 0
SIZE_T GlobalSize(HGLOBAL memory);
// The HGLOBAL of a block from its address (as GlobalLock gave it).
HGLOBAL GlobalHandle(LPCVOID address);
// Tells the allocator that many blocks of `bytes` will be alive at once (the
// pages of large pictures): they share huge-page regions from the first one,
// not only once many are alive.
void GlobalExpectManyBlocks(SIZE_T bytes);
