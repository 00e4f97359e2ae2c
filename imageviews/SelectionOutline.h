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
#include <functional>

#include "toolbox/LongRect.h"

class TRasterView;
class TTiledPlane;
struct PortPixelRecord;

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
// One pass of a mask selection's outline onto the current port: the shared
// edge bitmap of the plane sampled at the zoom over the visible view
// rectangle (made again only when asked), then the ants of the phase, or
// only their change from the phase before, in bands of the row buffer.
struct MaskOutlinePass {
  const TTiledPlane* plane = nullptr;
  LongRect source;  // the plane's area that counts (within the image)
  bool weak = false;
  ZoomFactor zoom = 1;
  LongRect visible;       // view coordinates
  LongPoint portOffset;   // view = port + offset
  int16_t phase = 0;
  bool advance = false;
  bool remake = true;
};
// After a full pass the edge record (its bounds where it lies in the port)
// goes to `drawn`. False when the memory for the pass was not there.
bool DrawMaskOutline(const MaskOutlinePass& pass, const std::function<void(const PortPixelRecord& edges)>& drawn);

// Bytes of a 1-bit buffer over a rectangle: rows padded to 32 bits, one row
// to spare.
int32_t MaskBufferBytes(const ShortRect& rect);
// The same over the largest screen device (the mask the virtual memory keeps
// for the screen).
int32_t LargestScreenMaskBytes();

// The views' answers to the document's outline requests, and the screen
// mask's size to the virtual memory.
void InstallSelectionOutlineServices();
