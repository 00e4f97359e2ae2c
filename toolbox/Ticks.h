#pragma once
#include <cstdint>

// A tick is the millisecond counter divided by 16.
uint32_t GetTicks();
