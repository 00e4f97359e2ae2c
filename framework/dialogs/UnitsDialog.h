#pragma once
// The units dialog (Preferences > Units): the ruler units, the size of a
// point, and the column width and gutter that the "columns" size unit uses.
// Its two length fields keep their length when their unit changes.
#include <cstdint>

#include "framework/controls/UnitEditText.h"

constexpr int16_t kUnitsDialogTemplate = 1220;

// A column width: inches, centimetres, points or picas, up to 8 inches,
// 20 cm, 600 points or 50 picas.
class TColumnWidUnit : public TImageSizeUnit {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
  // A new unit shows the same length in it.
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
};

// A gutter: as a column width, and it may be 0.
class TColumnGutUnit : public TColumnWidUnit {
 public:
  void GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) override;
};

// Command 2303: runs the dialog on a copy of the preferences; OK applies it,
// Cancel ends with the silent failure and changes nothing.
void RunUnitsDialog();
