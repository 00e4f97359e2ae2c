/*
 * Builds the table of routine cells and the suite descriptors that point into it, both as
 * constants computed at compile time, so they are valid before any initialiser runs. A static
 * initialiser then has this library's suites overwrite their cells with the default routines. The
 * descriptors point at the live cells, so a routine installed later shows through them without an
 * update. Lookups by suite code search the descriptors in turn.
 */
#include "pixels/RoutineTable.h"

#include "pixels/BlendSuite.h"
#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "pixels/DisplaySuite.h"
#include "pixels/FileSuite.h"
#include "pixels/FilterSuite.h"
#include "pixels/MemorySuite.h"
#include "pixels/PaintingSuite.h"
#include "pixels/PathSuite.h"
#include "pixels/PrintSuite.h"
#include "pixels/RasterSuite.h"
#include "pixels/ResampleSuite.h"
#include "pixels/SelectionSuite.h"
#include "pixels/VideoSuite.h"

void RoutineNotImplemented() { FailUnimplemented(); }

namespace {

// Cells that hold 0: routines this system does not provide.
struct ZeroRun {
  Suite suite;
  uint16_t first, last;
};
constexpr ZeroRun kZeroCells[] = {
    {Suite::kConversion, 1, 2},   {Suite::kConversion, 8, 20},  {Suite::kConversion, 42, 43},
    {Suite::kConversion, 45, 45}, {Suite::kConversion, 51, 52}, {Suite::kDisplay, 39, 39},
    {Suite::kDisplay, 41, 41},    {Suite::kDisplay, 43, 43},    {Suite::kPressure, 3, 3},
    {Suite::kColorManagement, 1, 4}, {Suite::kHighLevel, 7, 7}, {Suite::kHighLevel, 14, 19},
};

constexpr std::array<RoutineCell, kRoutineCellCount> LoadTimeCells() {
  std::array<RoutineCell, kRoutineCellCount> cells{};
  // The order matters: the default goes into every cell first, then the zero runs replace theirs.
  // Both ends of a run count: the conversion suite starts at cell 124 + 8 = 132, so its run 8 to
  // 20 clears cells 140 to 152.
  for (RoutineCell& cell : cells) cell = &RoutineNotImplemented;
  for (const ZeroRun& run : kZeroCells)
    for (int slot = run.first; slot <= run.last; ++slot) cells[FirstCellOf(run.suite) + slot] = nullptr;
  return cells;
}

}  // namespace

namespace routine_table_detail {
// Constant initialisation matters: if the table were filled at run time, that could happen after
// another file's initialiser had installed a routine, and wipe it out.
constinit std::array<RoutineCell, kRoutineCellCount> cells = LoadTimeCells();
}

namespace {

constexpr std::array<SuiteDescriptor, kSuiteCount> MakeDescriptors() {
  std::array<SuiteDescriptor, kSuiteCount> descriptors{};
  for (int s = 0; s < kSuiteCount; ++s) {
    const SuiteInfo& info = kSuiteInfo[s];
    descriptors[s] = {info.code, info.version, info.slotCount,
                      routine_table_detail::cells.data() + FirstCellOf(Suite(s)), 0};
  }
  return descriptors;
}
constinit const std::array<SuiteDescriptor, kSuiteCount> gDescriptors = MakeDescriptors();

// The defaults of this library's suites are in place before main runs.
const bool gDefaultsInstalled = (InstallDefaultRoutines(), true);

}  // namespace

const SuiteDescriptor* FindSuiteDescriptor(FourCharCode code) {
  for (const SuiteDescriptor& descriptor : gDescriptors)
    if (descriptor.code == code) return &descriptor;
  return nullptr;
}

const SuiteDescriptor& DescriptorOf(Suite suite) { return gDescriptors[size_t(suite)]; }

void InstallDefaultRoutines() {
  InstallCoreRoutines();
  InstallMemoryRoutines();
  InstallBlendRoutines();
  InstallPathRoutines();
  InstallFilterRoutines();
  InstallPaintingRoutines();
  InstallPrintRoutines();
  InstallResampleRoutines();
  InstallFileRoutines();
  InstallSelectionRoutines();
  InstallConversionRoutines();
  InstallDisplayRoutines();
  InstallRasterRoutines();
  InstallVideoRoutines();
}
