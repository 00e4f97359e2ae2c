#pragma once
// A consistency check of the virtual memory's books, for tests and for
// hunting faults: per-state counts equal list lengths, resident blocks and
// their buffers point at each other, every buffer is accounted for.
#include <string>
#include <vector>

// The problems found (empty when the books agree). With `idle` set, no
// buffer may be pinned or have its memory locked.
std::vector<std::string> CheckVMInvariants(bool idle = true);
