/*
 * Fills the units template from a copy of the preferences, runs it modally, and writes the items
 * back only when the run ends with OK. The two field classes bound the range of each unit and
 * carry the length across a change of unit. The results are applied in two passes, because the
 * point size must be in force before the lengths are read back.
 */
#include "framework/dialogs/UnitsDialog.h"

#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/prefs/GeneralPreferences.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kRulerItem = FourCC("rule");
constexpr FourCharCode kPointSizeCluster = FourCC("ppsz");
constexpr FourCharCode kWidthField = FourCC("widT");
constexpr FourCharCode kWidthUnit = FourCC("widU");
constexpr FourCharCode kGutterUnit = FourCC("gutU");

// Largest column widths in field units for inches, centimetres, points, picas.
constexpr int32_t kColumnMaxima[] = {8000, 2000, 6000, 5000};

TDialogPosition& UnitsPosition() {
  static TDialogPosition position(FourCC("unit"));
  return position;
}

}  // namespace

// Only the maximum is replaced; decimals and minimum stay as the base class gives them. Unit 2
// takes kColumnMaxima[1] = 2000, meaning 20 cm, so the table depends on the base class's decimals.
void TColumnWidUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  TImageSizeUnit::GetUnitRange(unit, decimals, minimum, maximum);
  if (unit >= 1 && unit <= 4) maximum = kColumnMaxima[unit - 1];
}

int32_t TColumnWidUnit::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code != kPopupChoiceEvent) return TImageSizeUnit::DoEvent(code, source, data);
  TFixedPoint* field = GetNumberField();
  const bool filled = field != nullptr && !field->IsBlank();
  // Read before the base class handles the choice, while the digits still belong to the old unit.
  const Fixed length = filled ? GetFixedValue(nullptr) : 0;
  const int16_t unit = GetUnit();
  const int32_t result = TImageSizeUnit::DoEvent(code, source, data);
  // A blank field stays blank, and choosing the same unit again leaves the typed digits alone.
  if (filled && GetUnit() != unit) SetFixedValue(nullptr, length, true);
  return result;
}

void TColumnGutUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  TColumnWidUnit::GetUnitRange(unit, decimals, minimum, maximum);
  minimum = 0;
}

void RunUnitsDialog() {
  PreferencesRecord copy = CurrentPreferences();
  TTemplateWindow window(kUnitsDialogTemplate);
  TTGDialog* dialog = TemplateDialogAs(window);
  auto* ruler = DialogItemAs<TPopup>(*dialog, kRulerItem);
  auto* width = DialogItemAs<TUnitEditText>(*dialog, kWidthUnit);
  auto* gutter = DialogItemAs<TUnitEditText>(*dialog, kGutterUnit);
  // Popup items count from 1 and the stored units from 0, so a stored 2 selects item 3.
  ruler->SetCurrentItem(int16_t(copy.rulerUnits + 1), false);
  dialog->SelectRadioByKey(kPointSizeCluster, int16_t(copy.traditionalPoints + 1), false);
  dialog->SetFixedPointActive(kWidthField, true);
  width->SetUnit(copy.columnWidthUnit, false);
  width->SetFixedValue(nullptr, copy.columnWidth, false);
  gutter->SetUnit(copy.gutterUnit, false);
  gutter->SetFixedValue(nullptr, copy.gutter, false);

  // Raises unless the dialog ended with OK, so nothing below runs on Cancel. The window lives
  // until the function returns, so its items can still be read.
  UnitsPosition().PoseModalExpectOK(dialog);

  copy.rulerUnits = int16_t(ruler->GetCurrentItem() - 1);
  copy.traditionalPoints = dialog->GetRadioIndexByKey(kPointSizeCluster) == 2 ? 1 : 0;
  ApplyPreferences(copy);
  // Points and picas are read at the size of a point just chosen.
  copy.columnWidthUnit = width->GetUnit();
  copy.columnWidth = width->GetFixedValue(nullptr);
  copy.gutterUnit = gutter->GetUnit();
  copy.gutter = gutter->GetFixedValue(nullptr);
  ApplyPreferences(copy);
}
