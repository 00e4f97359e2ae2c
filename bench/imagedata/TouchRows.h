#pragma once
// The memory traffic of a composite of four planes with nothing computed:
// each of `bytes` bytes of the four destination rows is read and overwritten
// with the layer's byte (kept where `keep` has bits, never in the benchmark,
// so that the destination must be read), all eight rows fetched 1 KiB
// ahead as the composite fetches its own, in the widest vectors the
// processor has.
#include <cstddef>
#include <cstdint>

void TouchRows(const uint8_t* const from[4], uint8_t* const to[4], size_t bytes, uint8_t keep);
