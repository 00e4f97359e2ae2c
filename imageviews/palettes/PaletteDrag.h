#pragma once
// Dragging palettes and torn-off panels: an XOR outline follows the mouse
// over the whole desktop, snaps to the edges of other shown palettes and of
// the main frame's client area, and the result is applied once the button
// is released.
#include <cstdint>
#include <functional>

#include "toolbox/ShortRect.h"

class TFloatPalette;
struct PortRegion;

// "None" for offsets and points.
constexpr ShortPoint kNoOffset{-32768, -32768};
constexpr int16_t kSnapDistance = 16;

enum : int16_t { kNoSnap = 0, kPaletteSnap = 1, kEdgeSnap = 3 };

struct DragResult {
  ShortPoint offset = kNoOffset;
  TFloatPalette* target = nullptr;
};

// The shown floating palette under the screen point that can take a panel.
TFloatPalette* FindDropPalette(ShortPoint point);
// Draws (or, drawn twice, removes) the drop-target frame.
void HighlightDropTarget(TFloatPalette* palette);

// The shared drag loop. The window outline is the palette's outline (screen);
// the panel outline is given for a tab tear-off (null otherwise).
DragResult DragOutline(TFloatPalette* palette, ShortPoint start, PortRegion* windowOutline,
                       PortRegion* panelOutline, bool lookForDropTargets, bool selfIsSnapTarget,
                       bool topLimited);

struct SnapResult {
  ShortPoint offset = kNoOffset;
  int16_t kind = kNoSnap;
};
SnapResult ComputeSnap(TFloatPalette* palette, ShortPoint point, const ShortRect& candidate, bool selfCounts,
                       bool shiftHeld);
// The offset that puts the moving rectangle beside or above the fixed one.
ShortPoint SnapRectToRect(const ShortRect& moving, const ShortRect& fixed);
ShortPoint SnapToPalettes(TFloatPalette* palette, const ShortRect& candidate, bool selfCounts);

// A copy of the palette window's outline (frame included, screen); -108
// without memory.
PortRegion* NewWindowOutlineRegion(TFloatPalette* palette);

// Tests: a step run at every poll of the drag and tab-tracking loops.
void SetPaletteDragStep(std::function<void()> step);
void RunPaletteDragStep();
