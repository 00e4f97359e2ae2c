/*
 * Keeps small switch fields in one atomic word, so reads and updates can come from several
 * threads.
 */
#include "toolbox/IniFlags.h"

#include <atomic>

namespace {
// VMASYNCIO, ASYNCIO and PRINTMODE 7 are on by default.
std::atomic<uint32_t> gFlagWord{(1u << 1) | (1u << 2) | (7u << 4)};

uint32_t MaskOf(int n) { return n == kIniFlagPrintMode ? 7u : 1u; }
}  // namespace

uint32_t GetIniFlag(int n) {
  if (n < 0 || n > 31) return 0;
  return (gFlagWord.load() >> n) & MaskOf(n);
}

void SetIniFlag(int n, uint32_t value) {
  if (n < 0 || n > 31) return;
  uint32_t mask = MaskOf(n) << n;
  uint32_t word = gFlagWord.load();
  // A failed exchange reloads word, so the retry keeps other fields changed meanwhile.
  while (!gFlagWord.compare_exchange_weak(word, (word & ~mask) | ((value << n) & mask))) {
  }
}
