#pragma once
// Scratch pages kept in memory: the back end of the 'vm  ' suite until the
// scratch files exist. It keeps the page table, page limit and batches as the
// files will, and transfers every page at once.
#include <cstdint>

#include "toolbox/ErrorCodes.h"

// Installs the back-end cells and empties every page (the scratch disk is
// not ready until pages are first needed).
void OpenScratchMemory();
// Drops every page and the reservation counters.
void CloseScratchMemory();

struct ScratchMemoryCounters {
  int32_t pagesWritten = 0;
  int32_t pagesRead = 0;
};
ScratchMemoryCounters& ScratchMemoryStats();

// The disk holds at most this many pages (-1: no limit); claiming more fails
// as a full primary disk without a secondary one does.
void SetScratchMemoryCapacity(int32_t pages);
// Making the scratch disk ready answers this error (0: it succeeds).
void SetScratchMemoryReadyError(ErrorCode error);

int32_t ScratchPageLimit();
int32_t ScratchPageOwner(int32_t page);
