#pragma once
// The colour tables reach the pixel routines through cells of the routine
// table that only keep the pointers. A cell with no routine yet is passed by.
#include <utility>

template <class Cell, class... Args>
void HandToPixelRoutines(Args&&... args) {
  if (auto routine = Cell::Current()) routine(std::forward<Args>(args)...);
}
