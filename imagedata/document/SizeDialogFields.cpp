/*
 * Turns the size dialogs' fields into base-unit values and pixel sides, and works out the memory a
 * size needs.
 */
#include "imagedata/document/SizeDialogFields.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ImageDocument.h"

bool FieldInBaseUnit(TUnitEditText* unit, TFixedPoint* field, double& value, BlankField blank) {
  field->ParseText();
  // On false the value is left as the caller had it.
  if (!field->WellFormed() || (blank == BlankField::kNoNumber && field->IsBlank())) return false;
  double scale = 1, offset = 0;
  unit->GetUnitFactors(unit->GetUnit(), scale, offset);
  // The parsed value is an integer without its decimal point: 1250 with 2 decimals is 12.5 before
  // the unit's scale and offset apply.
  value = double(field->ParsedValue()) / std::pow(10.0, field->Decimals()) * scale + offset;
  return true;
}

bool FieldInBaseUnit(TUnitEditText* unit, double& value) {
  return FieldInBaseUnit(unit, unit->GetNumberField(), value, BlankField::kNoNumber);
}

int32_t SidePixels(double value) { return std::clamp(RoundHalfAway(value), 1, int32_t(kMaximumImageSide)); }

int16_t DefaultLengthUnit() { return int16_t(CurrentPreferences().rulerUnits + 2); }

int64_t ImageBytesFor(const TImageDocument& document, int32_t width, int32_t height) {
  // Rows round up to whole bytes: 10 pixels at depth 1 take 2.
  const int64_t rowBytes = (int64_t(document.Depth()) * width + 7) / 8;
  const int64_t bytes = rowBytes * height * CountBits(ChannelMask(document.CompositeChannel()));
  return bytes > 2147483647 ? -1 : bytes;
}
