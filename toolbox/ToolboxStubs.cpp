/*
 * Calls with next to no work behind them, grouped by how they end: with a constant zero, with
 * nothing done, with a stored flag exchanged, or in FailUnimplemented. The header declares the
 * last group as not returning, so FailUnimplemented must never come back to them. The two flags
 * are separate, start at 0 and last as long as the program.
 */
#include "toolbox/ToolboxStubs.h"

#include "toolbox/Failure.h"

namespace {

uint8_t gAllocFlag = 0;
uint8_t gMemoryOptionFlag = 0;

// The old value is saved before the store: on a fresh flag, storing 1 answers 0, and storing 0
// after that answers 1.
uint8_t Exchange(uint8_t& stored, uint8_t flag) {
  const uint8_t previous = stored;
  stored = flag;
  return previous;
}

}  // namespace

int16_t ZeroResultStubA() { return 0; }
int16_t ZeroResultStubB(int32_t) { return 0; }
int16_t ZeroResultStubD(int32_t, int32_t) { return 0; }
// Despite its name the whole answer is 0, high word included, whatever the argument.
int32_t KeepHighWordStubB(int32_t) { return 0; }

void EmptyHookVoidC() {}
void EmptyHookTwoArgs(int32_t, int32_t) {}
void EmptyCompatHook(int32_t) {}
void EmptyMemoryHookA(void*) {}
void EmptyMemoryHookB(void*) {}

uint8_t ExchangeAllocFlag(uint8_t flag) { return Exchange(gAllocFlag, flag); }
uint8_t ExchangeMemoryOptionFlag(uint8_t flag) { return Exchange(gMemoryOptionFlag, flag); }

void UnsupportedCallTwoArgs(int32_t, int32_t) { FailUnimplemented(); }
void UnsupportedCallOneArg(int32_t) { FailUnimplemented(); }
void UnsupportedListCallA(void*) { FailUnimplemented(); }
void UnsupportedCallPairA(int32_t, int32_t) { FailUnimplemented(); }
void UnsupportedCallPairB(int32_t, int32_t) { FailUnimplemented(); }
void UnsupportedRecordCallA(void*) { FailUnimplemented(); }
void UnsupportedRecordCallB(void*) { FailUnimplemented(); }
void UnsupportedRecordCallC(void*) { FailUnimplemented(); }
void UnsupportedCallRaw() { FailUnimplemented(); }
void UnsupportedPortCallB(void*) { FailUnimplemented(); }

void DebugTrap() {}
