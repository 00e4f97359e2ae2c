// Three extension modules in one file: each tells the engine's property
// query (through the "core" suite it is handed at start) that it started
// or stopped; the third answers -108 when asked to start.
#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

EngineQuery gQuery = nullptr;  // kept from start to stop

EngineQuery CoreQuery(const void* suites) {
  const int32_t count = Field<int32_t>(suites, kSuitesCount);
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = kFirstSuite + size_t(i) * kSuiteEntrySize;
    if (Field<uint32_t>(suites, at) != 0x636F7265) continue;  // "core"
    const auto* cells = Field<void* const*>(suites, at + 8);
    EngineQuery query;
    std::memcpy(&query, &cells[7], sizeof query);
    return query;
  }
  return nullptr;
}

void Run(int16_t selector, void* parameters, intptr_t id, int16_t* result, int16_t startResult) {
  if (selector == 1) {
    gQuery = CoreQuery(parameters);
    if (gQuery == nullptr) {
      *result = -1;
      return;
    }
  }
  intptr_t value = id;
  if (gQuery != nullptr) gQuery(kExtensionLogSignature, selector == 1 ? kStartedKey : kStoppedKey, &value);
  *result = selector == 1 ? startResult : 0;
}

}  // namespace

MODULE_ENTRY void AlphaEntry(int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  Run(selector, parameters, 1, result, 0);
}
MODULE_ENTRY void BetaEntry(int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  Run(selector, parameters, 2, result, 0);
}
MODULE_ENTRY void FailingEntry(int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  Run(selector, parameters, 3, result, -108);
}
