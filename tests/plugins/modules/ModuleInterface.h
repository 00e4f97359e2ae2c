#pragma once
// What the test modules know of the host, as a module author would write it
// down: the entry, the host record and suites in their 64-bit layout, and the
// parameter block the plug-in tests hand the probe module. Modules see the
// host through these offsets alone.
#include <cstdint>
#include <cstring>

#define MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace module {

// The host record: word 0 the signature, then 8-byte addresses.
constexpr size_t kHostSignature = 0;
constexpr size_t kHostProcedure = 8;
constexpr size_t kBufferSuite = 16;
constexpr size_t kPseudoResourceSuite = 24;
constexpr size_t kHandleSuite = 32;
constexpr size_t kHostRecordSize = 104;

// A suite: 16-bit version, 16-bit count, procedures from offset 8.
inline uint16_t SuiteVersion(const void* suite) {
  uint16_t v;
  std::memcpy(&v, suite, 2);
  return v;
}
inline uint16_t SuiteCount(const void* suite) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(suite) + 2, 2);
  return v;
}
template <class Procedure>
Procedure SuiteProcedure(const void* suite, int number) {
  Procedure p;
  std::memcpy(&p, static_cast<const uint8_t*>(suite) + 8 * number, sizeof p);
  return p;
}
template <class T>
T Field(const void* record, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}

using HostProcedure = void (*)(int16_t selector, void* parameters);
struct HostParameters {  // value and word 1, pointer-wide
  intptr_t value;
  intptr_t word1;
};
using Handle = void*;
using NewHandle = Handle (*)(int32_t);
using DisposeHandle = void (*)(Handle);
using GetSize = int32_t (*)(Handle);
using SetSize = int16_t (*)(Handle, int32_t);
using LockHandle = void* (*)(Handle, uint8_t);
using UnlockHandle = void (*)(Handle);
using AllocateBuffer = int16_t (*)(int32_t, void**);
using LockBuffer = void* (*)(void*, uint8_t);
using FreeBuffer = void (*)(void*);
using AddResource = int16_t (*)(uint32_t, Handle);
using CountResources = int16_t (*)(uint32_t);

// The probe module's parameter block (the tests' own protocol).
enum ProbeCommand : int32_t {
  kAnswer = 0,        // *result = block.answer
  kCount = 1,         // *data += 1; the counts reported
  kUseHost = 2,       // the host record's services tried, results reported
  kQueryDownward = 3  // rounding set downward, host selector 20 asked; rounding reported
};

struct ProbeBlock {
  int32_t command = kAnswer;
  int16_t answer = 0;
  int16_t selector = -1;       // out: the selector of the call
  intptr_t data = 0;           // out: *data after the call
  int32_t callsSinceLoad = 0;  // out: the module's own count (starts again when reloaded)
  uint8_t host[kHostRecordSize] = {};
  // kUseHost results
  uint32_t challengeAnswer = 0;
  int32_t handleSize = 0;
  int16_t setSizeResult = 0;
  uint8_t handleByte = 0;
  int16_t bufferResult = 0;
  uint8_t bufferByte = 0;
  int16_t addResult = 0;
  int16_t resourceCount = 0;
  uint16_t handleSuiteVersion = 0, handleSuiteCount = 0;
  // kQueryDownward results
  int32_t queryResult = -1;
  bool roundingKept = false;
};

}  // namespace module
