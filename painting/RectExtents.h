#pragma once
// Rows and columns of a pixel rectangle.
#include "toolbox/LongRect.h"

inline int32_t RectRows(const LongRect& r) { return r.bottom - r.top; }
inline int32_t RectColumns(const LongRect& r) { return r.right - r.left; }
