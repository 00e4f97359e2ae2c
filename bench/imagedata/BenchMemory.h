#pragma once
// The virtual memory for the image-data benchmarks, started once: scratch
// files, a 1 GiB budget so that the benchmark's planes stay in memory, the
// shared buffers and the compositing tables.
#include "bench/ThreadClock.h"
#include "bench/pixels/BenchStartup.h"
#include "framework/objects/RowBuffer.h"
#include "imagedata/BlockTable.h"
#include "imagedata/CompositeChannels.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"

inline bool StartMemoryForBenchmarks() {
  static const bool started = [] {
    if (!StartRoutinesForBenchmarks()) return false;
    static uint8_t rowBuffer[65536];
    FailureFrame frame;
    const bool ok = frame.Try([] {
      InstallScratchFileRoutines();
      StartBlockTable();
      OpenScratchMemory();
      VMSetUpMemory(int64_t(1) << 30, 65536);
      SetRowBuffer(rowBuffer, sizeof rowBuffer);
      InstallVMCleanUpCommands();
      InitSharedBufferPool();
      InitCompositing();
    });
    frame.Catch();
    frame.Pop();
    return ok;
  }();
  return started;
}
