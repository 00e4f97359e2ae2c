/*
 * Fills the path suite's cells and supplies the arithmetic that sizes a mask before memory is
 * taken for it. A rectangle is padded and aligned first, so that its rows are whole 32-bit words;
 * its bytes can then be counted, or its rows cut to a byte budget.
 */
#include "pixels/PathSuite.h"

#include <algorithm>

#include "pixels/CoreSuite.h"

void InstallPathTracingRoutines();
void InstallMaskBufferRoutines();
void InstallMaskStrokingRoutines();
void InstallEdgeTableRoutines();
void InstallEdgeTableRegionRoutines();
void InstallBezierFlatteningRoutines();
void InstallBezierFittingRoutines();

namespace {

// The step must be a power of two; negatives also go down, so -1 with step 32 gives -32.
int32_t RoundDown(int32_t value, int32_t step) { return value & ~(step - 1); }
int32_t RoundUp(int32_t value, int32_t step) {
  return int32_t((int64_t(value) + step - 1) & ~int64_t(step - 1));
}

// The sizing routines that the outline caches use before they take buffer memory.

void AlignMaskRectH(LongRect* rect) {
  rect->left = RoundDown(rect->left, 32);
  rect->right = RoundUp(rect->right, 32);
}

void PadMaskRect(LongRect* rect) {
  RoutineEntry();
  rect->left -= 16;
  rect->right += 16;
  rect->top = RoundDown(rect->top - 8, 16);
  rect->bottom = RoundUp(rect->bottom + 8, 16);
  path::AlignMaskRectH::Call(rect);
}

int32_t MaskBufferSizeFor(LongPoint size) {
  RoutineEntry();
  // Adds the 32 columns and 16 rows of padding plus the worst alignment loss, 62 and 30. A size of
  // 100 by 100 gives 6 words, or 24 bytes, by 144 rows: 3456 bytes.
  return ((size.h + 94) >> 5) * 4 * ((size.v + 46) & ~15);
}

int32_t MaskRectBytes(const LongRect* rect) {
  return ((rect->right - rect->left) >> 3) * (rect->bottom - rect->top);
}

int32_t LimitMaskRectRows(LongRect* rect, int32_t budget) {
  // With 64 columns a row takes 8 bytes, so a budget of 100 keeps at most 12 rows.
  const int32_t rowBytes = (rect->right - rect->left) >> 3;
  const int32_t rows = rect->bottom - rect->top;
  // Rows narrower than a byte cost nothing.
  rect->bottom = rect->top + (rowBytes > 0 ? std::min(budget / rowBytes, rows) : rows);
  return rect->bottom;
}

int32_t NoPathOperation() { return 0; }

}  // namespace

void InstallPathRoutines() {
  InstallPathTracingRoutines();
  InstallMaskBufferRoutines();
  InstallMaskStrokingRoutines();
  InstallEdgeTableRoutines();
  InstallEdgeTableRegionRoutines();
  InstallBezierFlatteningRoutines();
  InstallBezierFittingRoutines();
  path::PadMaskRect::Install(&PadMaskRect);
  path::MaskBufferSizeFor::Install(&MaskBufferSizeFor);
  path::NoPathOperation::Install(&NoPathOperation);
  path::AlignMaskRectH::Install(&AlignMaskRectH);
  path::MaskRectBytes::Install(&MaskRectBytes);
  path::LimitMaskRectRows::Install(&LimitMaskRectRows);
}
