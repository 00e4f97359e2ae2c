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
constexpr size_t kProcessEvent = 40;
constexpr size_t kDisplayPixels = 48;
constexpr size_t kAdvanceState = 56;
constexpr size_t kPropertySuite = 80;
constexpr size_t kColourServices = 88;
constexpr size_t kImageServicesSuite = 96;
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

// Extension modules get the suites record: 0 zero, 4 count, then per suite
// (16 bytes) the identifier, version, cell count and first cell.
constexpr size_t kSuitesCount = 4;
constexpr size_t kFirstSuite = 8;
constexpr size_t kSuiteEntrySize = 16;
// The engine's property query, cell 7 of "core": (signature, key, answer).
using EngineQuery = bool (*)(uint32_t, uint32_t, intptr_t*);
constexpr uint32_t kExtensionLogSignature = 0x4C554D54;  // "LUMT": what the extensions tell the tests
constexpr uint32_t kStartedKey = 0x73747274;             // "strt"
constexpr uint32_t kStoppedKey = 0x73746F70;             // "stop"

// The port-inverting module's block: the host record and the procedures
// beside it, the ports (addresses of the engine's plane references), the
// rows done between progress reports, and a call the test makes between
// bands (it may press Escape there).
using AbortProcedure = uint8_t (*)();
using ProgressProcedure = void (*)(int32_t done, int32_t total);
struct PortInvertBlock {
  uint8_t host[kHostRecordSize] = {};
  AbortProcedure abort = nullptr;
  ProgressProcedure progress = nullptr;
  const void* ports[4] = {};
  int32_t portCount = 0;
  int32_t bandRows = 16;
  void (*betweenBands)(void* context, int32_t band) = nullptr;
  void* context = nullptr;
  // out
  int16_t hostResult = 0;  // the first error a host call answered
  int32_t bands = 0;
  int32_t rowsInverted = 0;
};

}  // namespace module
