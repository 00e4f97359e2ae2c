#pragma once
// The batch of page transfers: up to 64 entries shared by reads and writes,
// sorted by disk page before they run, so the scratch files are written and
// read in ascending order.
#include <cstdint>

#include "imagedata/VMRoutines.h"

struct ScratchBatchEntry {
  VMBlockId block = 0;
  int32_t diskPage = 0;
  int16_t fileReference = 0;
  uint8_t asynchronous = 0;  // the file allows queued I/O
  uint8_t urgent = 0;
  int32_t position = 0;
  int32_t stored = 0;
};

constexpr int32_t kBatchCapacity = 64;

// Empties the batch; writes are capped at buffers / 6 (1..64) entries, reads
// at buffers / 2 (8..64).
void BeginWriteBatch(int32_t buffers);
void BeginReadBatch(int32_t buffers);
// Adds a block (a write gives it a disk page when it has none) and pins its
// buffer. Answers whether the batch has room left.
bool AddToWriteBatch(VMBlockId block, bool urgent);
bool AddToReadBatch(VMBlockId block, bool urgent);
// Sorts the entries by disk page and transfers them: queued for files that
// allow it, at once otherwise. A failed transfer raises its file error; the
// block keeps its data in memory (a write) or stays on disk (a read).
void RunWriteBatch();
void RunReadBatch();
int32_t BatchCount();

// -1, 0 or 1 by disk page.
int CompareByPage(const ScratchBatchEntry& a, const ScratchBatchEntry& b);
