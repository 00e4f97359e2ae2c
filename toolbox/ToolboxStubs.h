#pragma once
// Toolbox calls that have no work to do on this system: they answer 0, do
// nothing, keep a flag nobody reads, or raise the unimplemented-call failure
// (0x8001, no message) for a caller that should never get here.
#include <cstdint>

int16_t ZeroResultStubA();
int16_t ZeroResultStubB(int32_t);
int16_t ZeroResultStubD(int32_t, int32_t);
// Answers 0 in the low word.
int32_t KeepHighWordStubB(int32_t);

void EmptyHookVoidC();
void EmptyHookTwoArgs(int32_t, int32_t);
void EmptyCompatHook(int32_t);
void EmptyMemoryHookA(void*);
void EmptyMemoryHookB(void*);

// Store the flag and answer its previous value.
uint8_t ExchangeAllocFlag(uint8_t flag);
uint8_t ExchangeMemoryOptionFlag(uint8_t flag);

[[noreturn]] void UnsupportedCallTwoArgs(int32_t, int32_t);
[[noreturn]] void UnsupportedCallOneArg(int32_t);
[[noreturn]] void UnsupportedListCallA(void*);
[[noreturn]] void UnsupportedCallPairA(int32_t, int32_t);
[[noreturn]] void UnsupportedCallPairB(int32_t, int32_t);
[[noreturn]] void UnsupportedRecordCallA(void*);
[[noreturn]] void UnsupportedRecordCallB(void*);
[[noreturn]] void UnsupportedRecordCallC(void*);
[[noreturn]] void UnsupportedCallRaw();
[[noreturn]] void UnsupportedPortCallB(void*);

// A place where a developer's debugger stops; nothing happens in normal running.
void DebugTrap();
