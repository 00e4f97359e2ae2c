#include "pixels/MemorySuite.h"

#include "pixels/CoreSuite.h"

namespace {
const uint8_t* gLookupTable = nullptr;
const uint8_t* gRamp8 = nullptr;
const uint16_t* gRamp16 = nullptr;

void SetLookupTable(const uint8_t* table) { gLookupTable = table; }
void SetGradientRamp8(const uint8_t* ramp) { gRamp8 = ramp; }
void SetGradientRamp16(const uint16_t* ramp) { gRamp16 = ramp; }
}  // namespace

const uint8_t* CurrentLookupTable() { return gLookupTable; }
const uint8_t* CurrentGradientRamp8() { return gRamp8; }
const uint16_t* CurrentGradientRamp16() { return gRamp16; }

void InstallMemoryRoutines() {
  memo::SetLookupTable::Install(&SetLookupTable);
  memo::SetGradientRamp8::Install(&SetGradientRamp8);
  memo::SetGradientRamp16::Install(&SetGradientRamp16);
}
