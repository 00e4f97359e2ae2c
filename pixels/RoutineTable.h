#pragma once
// The pixel routine table. Every low-level routine of the engine sits in a
// cell of one writable table and is always called through its cell. The
// cells are grouped into twenty suites, each named by a four-character code;
// a routine is known everywhere by its suite and slot index, and the same
// suites are what plug-ins are handed (through their descriptors).
//
// Declaring a slot (in the suite's own header):
//   namespace memo {
//   using FillBytes = RoutineSlot<Suite::kMemory, 6, void(uint8_t*, int32_t, uint8_t)>;
//   }
// Calling it:      memo::FillBytes::Call(destination, count, value);
// Installing it:   memo::FillBytes::Install(&MyFillBytes);   (type-checked)
//
// From program load every cell answers "not implemented": calling it raises
// the failure 0x8001 (kUnimplemented). A few cells hold 0 instead: routines
// this system does not provide; they must not be called. The defaults of
// this library's suites are installed before main by InstallDefaultRoutines,
// which calls one Install<Suite>Routines() per suite (InstallCoreRoutines,
// InstallMemoryRoutines, InstallBlendRoutines ...), each defined with its suite;
// suites filled by higher layers (the virtual memory's 'vm  ', the JPEG
// codec's 'strm', the plug-in host's 'hilv', tablet pressure 'prss', parts of
// 'vide') are installed by those layers at their start-up.
#include <array>
#include <cstdint>

#include "toolbox/Failure.h"
#include "toolbox/FourCharCode.h"

// The twenty suites, in the order of their codes.
enum class Suite : uint8_t {
  kBlend,            // 'blnd'
  kColorManagement,  // 'cms '
  kConversion,       // 'conv'
  kCore,             // 'core'
  kCursor,           // 'curs'
  kDisplay,          // 'disp'
  kFile,             // 'file'
  kFilter,           // 'filt'
  kHighLevel,        // 'hilv'
  kMemory,           // 'memo'
  kPath,             // 'path'
  kPainting,         // 'pntg'
  kPrint,            // 'prnt'
  kPressure,         // 'prss'
  kRaster,           // 'rast'
  kResample,         // 'rsmp'
  kSelection,        // 'sele'
  kStream,           // 'strm'
  kVideo,            // 'vide'
  kVirtualMemory,    // 'vm  '
};
inline constexpr int kSuiteCount = 20;

struct SuiteInfo {
  FourCharCode code;
  uint16_t version;
  uint16_t slotCount;
};

inline constexpr std::array<SuiteInfo, kSuiteCount> kSuiteInfo = {{
    {FourCC("blnd"), 1, 124}, {FourCC("cms "), 1, 8},  {FourCC("conv"), 1, 53},
    {FourCC("core"), 1, 14},  {FourCC("curs"), 1, 2},  {FourCC("disp"), 1, 44},
    {FourCC("file"), 1, 31},  {FourCC("filt"), 1, 63}, {FourCC("hilv"), 1, 20},
    {FourCC("memo"), 1, 46},  {FourCC("path"), 1, 38}, {FourCC("pntg"), 1, 49},
    {FourCC("prnt"), 1, 5},   {FourCC("prss"), 1, 5},  {FourCC("rast"), 2, 4},
    {FourCC("rsmp"), 1, 14},  {FourCC("sele"), 1, 50}, {FourCC("strm"), 1, 8},
    {FourCC("vide"), 1, 16},  {FourCC("vm  "), 1, 68},
}};

constexpr const SuiteInfo& InfoOf(Suite suite) { return kSuiteInfo[size_t(suite)]; }
constexpr uint16_t SlotCount(Suite suite) { return InfoOf(suite).slotCount; }

// Index of a suite's first cell in the table.
constexpr uint16_t FirstCellOf(Suite suite) {
  uint16_t first = 0;
  for (int s = 0; s < int(suite); ++s) first += kSuiteInfo[s].slotCount;
  return first;
}
inline constexpr uint16_t kRoutineCellCount = FirstCellOf(Suite::kVirtualMemory) +
                                              SlotCount(Suite::kVirtualMemory);  // 662

// A cell as plug-ins see it: a routine pointer of no particular type. The
// routine's real type is given by its slot declaration.
using RoutineCell = void (*)();

// The value of every cell that no routine has been installed into yet.
void RoutineNotImplemented();

// One entry per suite: what plug-ins get for ('8BXM', suite code). On this
// machine the cell pointer is 64 bits wide, so the record is 24 bytes.
struct SuiteDescriptor {
  uint32_t code;        // four-character code, first character in the high byte
  uint16_t version;
  uint16_t slotCount;
  RoutineCell* firstCell;
  uint32_t reserved;    // always 0
};

// The descriptor of a suite code, or null for a code that names no suite.
const SuiteDescriptor* FindSuiteDescriptor(FourCharCode code);
const SuiteDescriptor& DescriptorOf(Suite suite);

namespace routine_table_detail {
extern std::array<RoutineCell, kRoutineCellCount> cells;
}

// The cell of (suite, slot): the live, writable cell.
inline RoutineCell& CellAt(Suite suite, uint16_t slot) {
  return routine_table_detail::cells[FirstCellOf(suite) + slot];
}

template <Suite S, uint16_t Index, class Signature>
struct RoutineSlot;

template <Suite S, uint16_t Index, class R, class... Args>
struct RoutineSlot<S, Index, R(Args...)> {
  static_assert(Index < SlotCount(S), "slot index beyond the suite's slot count");
  static constexpr Suite suite = S;
  static constexpr uint16_t index = Index;
  using Routine = R (*)(Args...);

  static RoutineCell& Cell() { return routine_table_detail::cells[FirstCellOf(S) + Index]; }

  // Calls whatever the cell holds; a cell still "not implemented" raises 0x8001.
  static R Call(Args... args) {
    RoutineCell cell = Cell();
    if (cell == &RoutineNotImplemented) [[unlikely]]
      FailUnimplemented();
    return reinterpret_cast<Routine>(cell)(args...);
  }

  static void Install(Routine routine) { Cell() = reinterpret_cast<RoutineCell>(routine); }

  // Puts the "not implemented" default back into the cell.
  static void Uninstall() { Cell() = &RoutineNotImplemented; }

  // The installed routine, or null when the cell is 0 or not implemented.
  static Routine Current() {
    RoutineCell cell = Cell();
    return cell == &RoutineNotImplemented ? nullptr : reinterpret_cast<Routine>(cell);
  }
};

// Installs the default routines of the suites this library fills. Runs once
// before main; calling it again puts the defaults back over any replacement.
void InstallDefaultRoutines();
