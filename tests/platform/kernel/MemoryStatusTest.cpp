/*
 * Checks how 64-bit memory figures are squeezed into the 32-bit MEMORYSTATUS, first by calling
 * FillMemoryStatus on made-up figures, then through GlobalMemoryStatus, once with overridden
 * figures and once with the machine's own. The override is shared by the process, so it has to be
 * ended before the last test asks for real figures.
 */
#include <gtest/gtest.h>

#include "platform/kernel/MemoryStatus.h"

namespace {

TEST(MemoryStatus, FiguresAbove2GiBAreClampedSoThat32BitArithmeticHolds) {
  struct Case {
    uint64_t physical, available, swap, freeSwap;
    DWORD totalPhys, availPhys, totalPageFile, availPageFile;
  };
  constexpr uint64_t GiB = uint64_t(1) << 30;
  // The page file figures are physical memory plus swap: the small machine's 64 + 32 MiB give 96
  // in total, and its 16 + 32 give 48 available.
  const Case cases[] = {
      // 24 GiB with 8 GiB of swap: every figure is past 2^31 - 1.
      {24 * GiB, 20 * GiB, 8 * GiB, 8 * GiB, kMemoryFigureLimit, kMemoryFigureLimit,
       kMemoryFigureLimit, kMemoryFigureLimit},
      // A small machine passes through unchanged.
      {64 << 20, 16 << 20, 32 << 20, 32 << 20, 64 << 20, 16 << 20, 96 << 20, 48 << 20},
      // Exactly 2 GiB is one byte too many; 2 GiB - 1 fits.
      {2 * GiB, 2 * GiB - 1, 0, 0, kMemoryFigureLimit, kMemoryFigureLimit, kMemoryFigureLimit,
       kMemoryFigureLimit},
  };
  for (const Case& c : cases) {
    SystemMemoryFigures figures{c.physical, c.available, c.swap, c.freeSwap};
    MEMORYSTATUS status{};
    FillMemoryStatus(figures, &status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(status.dwTotalPhys, c.totalPhys);
    EXPECT_EQ(status.dwAvailPhys, c.availPhys);
    EXPECT_EQ(status.dwTotalPageFile, c.totalPageFile);
    EXPECT_EQ(status.dwAvailPageFile, c.availPageFile);
    EXPECT_LE(status.dwMemoryLoad, 100u);
  }
}

TEST(MemoryStatus, OverriddenFiguresReachGlobalMemoryStatus) {
  SystemMemoryFigures figures{uint64_t(24) << 30, uint64_t(12) << 30, 0, 0};
  OverrideSystemMemoryFigures(&figures);
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  OverrideSystemMemoryFigures(nullptr);
  EXPECT_EQ(status.dwTotalPhys, kMemoryFigureLimit);
  // 12 of 24 GiB in use is 50 percent. Both physical figures are clamped to the same limit, so a
  // load worked out from the clamped fields would come to 0.
  EXPECT_EQ(status.dwMemoryLoad, 50u);
}

TEST(MemoryStatus, TheMachinesOwnFiguresFitThe32BitFields) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwTotalPhys, kMemoryFigureLimit);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwTotalPageFile, kMemoryFigureLimit);
}

}  // namespace
