#pragma once
// The suites of the host record: static records shared by every module,
// each a 16-bit version, a 16-bit count of procedures and the procedures'
// addresses in order (field table below). They are filled once, when the
// suites are set up at start-up.
//
//   suite            version  procedures
//   handle           1        7: new, dispose, size, set size, lock, unlock, recover space
//   buffer           2        5: allocate, lock, unlock, free, space
//   pseudo-resource  3        4: count, get, delete, add
//   property         1        2
//   image services   1        2
#include <array>
#include <cstdint>

#include "plugins/host/RecordLayout.h"

constexpr int16_t kLargestSuite = 7;

// Version, count, then kLargestSuite procedure slots (a suite uses the first
// `count` of them).
inline constexpr RecordField kHostSuiteFields[] = {
    {"version", FieldKind::kShort, 0},        {"count", FieldKind::kShort, 2},
    {"procedure 1", FieldKind::kPointer, 4},  {"procedure 2", FieldKind::kPointer, 8},
    {"procedure 3", FieldKind::kPointer, 12}, {"procedure 4", FieldKind::kPointer, 16},
    {"procedure 5", FieldKind::kPointer, 20}, {"procedure 6", FieldKind::kPointer, 24},
    {"procedure 7", FieldKind::kPointer, 28},
};
inline constexpr auto kHostSuiteLayout = MakeRecordLayout(kHostSuiteFields);

class HostSuite {
 public:
  HostSuite(int16_t version, int16_t procedures);
  HostSuite(const HostSuite&) = delete;
  HostSuite& operator=(const HostSuite&) = delete;

  // Procedures are numbered from 1.
  void SetProcedure(int16_t number, uintptr_t address);
  uintptr_t Procedure(int16_t number) const;
  int16_t Version() const;
  int16_t Count() const;
  // What the host record's word holds.
  uintptr_t Address() const { return reinterpret_cast<uintptr_t>(bytes_.data()); }

 private:
  alignas(8) std::array<uint8_t, kHostSuiteLayout.size> bytes_{};
};

HostSuite& HandleSuite();
HostSuite& BufferSuite();
HostSuite& PseudoResourceSuite();
HostSuite& PropertySuite();
HostSuite& ImageServicesSuite();

// Fill the handle and buffer suites (their procedures are in HandleSuite.cpp
// and BufferSuite.cpp).
void FillHandleSuite();
void FillBufferSuite();

// The procedures' types as modules call them. A handle is the address of the
// host's handle record, whose first word is the address of the data (valid
// while locked); a buffer is the address of an engine block.
struct MemoryHandleRecord;
class TVMBlock;
namespace handle_suite {
using NewHandle = MemoryHandleRecord* (*)(int32_t size);
using DisposeHandle = void (*)(MemoryHandleRecord* handle);
using GetSize = int32_t (*)(MemoryHandleRecord* handle);
using SetSize = int16_t (*)(MemoryHandleRecord* handle, int32_t size);
using Lock = void* (*)(MemoryHandleRecord* handle, uint8_t moveHigh);
using Unlock = void (*)(MemoryHandleRecord* handle);
using RecoverSpace = void (*)(int32_t size);
}  // namespace handle_suite
namespace buffer_suite {
using Allocate = int16_t (*)(int32_t size, TVMBlock** buffer);
using Lock = void* (*)(TVMBlock* buffer, uint8_t moveHigh);
using Unlock = void (*)(TVMBlock* buffer);
using Free = void (*)(TVMBlock* buffer);
using Space = int32_t (*)();
}  // namespace buffer_suite
// The most a module is told it can allocate.
constexpr int32_t kLargestBufferSpace = 16710656;
