#pragma once
// The per-pixel blend steps of the general kernel loop, on whole rows in SIMD
// where every column step is 1. The result is exactly the scalar loop's:
// m = mul1(opacity, mask) (the opacity alone without a mask), and a pixel
// whose m is 0 keeps its destination.
#include "pixels/BlendKernels.h"

enum class BlendStep : uint8_t {
  Normal,
  Multiply,
  Screen,
  Overlay,
  HardLight,
  Difference,
  Darken,
  Lighten,
  Dissolve,
  SoftLight,
  Desaturate,     // these read no source
  DodgeMidtones,
  BurnMidtones,
  DodgeHighlights,
  BurnShadows,
};

// The rows of p with step; a null source reads the constant colour.
void BlendStepRows(BlendStep step, const BlendParams& p);
// The scalar loop, with the column steps as given.
void BlendStepRowsReference(BlendStep step, const BlendParams& p);
