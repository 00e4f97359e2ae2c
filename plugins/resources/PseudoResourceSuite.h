#pragma once
// The pseudo-resource suite (version 3, four procedures) works on the list
// of the run's current document; without a current document nothing is
// counted, found or stored (an add answers 0).
#include <cstdint>

#include "toolbox/FourCharCode.h"

struct MemoryHandleRecord;

namespace pseudo_resource_suite {
using Count = int16_t (*)(FourCharCode type);
using Get = MemoryHandleRecord* (*)(FourCharCode type, int16_t index);
using Delete = void (*)(FourCharCode type, int16_t index);
using Add = int16_t (*)(FourCharCode type, MemoryHandleRecord* handle);
}  // namespace pseudo_resource_suite

void FillPseudoResourceSuite();
