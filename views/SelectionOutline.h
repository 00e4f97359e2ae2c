#pragma once
// The animated outline of the selection on the active image view: two sets
// of eight 8 x 8 patterns (set A for ordinary selections, set B for those
// with no pixel at or above 128), each followed by what changes between one
// phase and the next, so that advancing the ants XORs only that difference.
// The 1-bit edge bitmap of a mask selection is shared by all views and
// computed again only when the document, the selection, the zoom or the
// visible area change.
#include <array>
#include <cstdint>

class TRasterView;

constexpr int16_t kOutlinePhases = 8;
constexpr uint32_t kOutlinePeriodTicks = 6;
constexpr int16_t kOrdinaryOutlinePatterns = 1000;
constexpr int16_t kWeakOutlinePatterns = 1001;

using AntsPattern = std::array<uint8_t, 8>;
// Entry i < 8: phase i; entry 8 + i: phase i XOR phase i - 1 (modulo 8).
using AntsPatternSet = std::array<AntsPattern, 16>;

// Reads patterns 1 to 8 of 'PAT#' 1000 and 1001 (at start).
void LoadOutlinePatterns();
const AntsPatternSet& OutlinePatterns(bool weak);
// The shared edge bitmap is computed again at the next drawing.
void ForgetOutlineEdges();
// The views' answers to the document's outline requests.
void InstallSelectionOutlineServices();
