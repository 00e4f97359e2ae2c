#pragma once
// A view that shows a pixel pattern it owns (the preview of the transparency
// checkerboard), or the foreground colour while it has none.
#include <cstdint>

#include "framework/views/View.h"

struct PixelPatternRecord;

// The checkerboard of the transparency background: 32 x 32 pixels at 72 dpi,
// one bit deep, square cells of the grid size (4, 8 or 16) alternating the
// two colours (0, red, green, blue each). Null for any other size.
PixelPatternRecord* NewCheckerPattern(int16_t gridSize, const uint8_t (&first)[4], const uint8_t (&second)[4]);

class TPatternPreview : public TView {
 public:
  ~TPatternPreview() override;
  void Draw(const LongRect& rect) override;
  // Takes the pattern (null for none) and frees the one it had.
  void SetPattern(PixelPatternRecord* pattern, bool redraw);
  PixelPatternRecord* Pattern() const { return pattern_; }

 private:
  PixelPatternRecord* pattern_ = nullptr;
};
