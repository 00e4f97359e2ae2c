#pragma once
// The brush cursor: the outline of the tool's brush at the view's zoom as a
// 1-bit software cursor. Shapes smaller than 4 x 4 pixels sit in a 16-pixel
// box with a mark at the middle of each edge, so that they can be found.
#include <cstdint>
#include <vector>

#include "toolbox/LongRect.h"

class TBrush;

struct BrushCursorBits {
  std::vector<uint8_t> bits;  // 1 bit a pixel, the first pixel in the high bit
  int32_t rowBytes = 0;
  LongRect bounds;  // relative to the brush's centre
  bool Empty() const { return bits.empty(); }
  bool At(int32_t v, int32_t h) const;
};

// The cursor image of a brush; empty when it is larger than the cursor
// routines can show.
BrushCursorBits BuildBrushCursor(TBrush& brush, bool soft, int16_t zoom);

// Shows the cursor of the brush with the id at the zoom; false when none
// can be shown. Rebuilt only when the id, softness or zoom changed.
bool SetBrushCursor(int32_t id, bool soft, int16_t zoom);
// Back to the arrow; forgets the cached image.
void ResetBrushCursor();
void ClearBrushCursorShown();
bool BrushCursorShown();
const BrushCursorBits& CurrentBrushCursor();
