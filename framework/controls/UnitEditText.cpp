/*
 * Converts between numbers shown in a chosen unit and values in a base unit. Subclasses supply
 * each unit's factors and range. The base class finds its parts among the subviews by class ID,
 * applies the range when the unit changes, and converts with shown = (base - offset) / scale. The
 * number field holds integers, so conversions also pass through a power of ten for its decimals. A
 * popup choice arrives in DoEvent, which sets the unit and then reports the change. The radio
 * cluster at the end is independent of this and numbers its buttons from 1.
 */
#include "framework/controls/UnitEditText.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/prefs/GeneralPreferences.h"

namespace {

constexpr double kCentimetresPerInch = 2.54;

double Power10(int16_t decimals) { return std::pow(10.0, decimals); }

}  // namespace

// The walk doesn't stop at a match: a later one replaces an earlier one, so of two subviews with
// the same ID the last visited wins. With no match the result is null, which the three getters
// below pass on to their callers.
TView* TUnitEditText::LastSubviewOfClass(FourCharCode id) {
  TView* found = nullptr;
  EachSubview([&](TView* sub) {
    if (sub->GetClassID() == id) found = sub;
  });
  return found;
}

TFixedPoint* TUnitEditText::GetNumberField() {
  return dynamic_cast<TFixedPoint*>(LastSubviewOfClass(kFixedPointClassID));
}
TPopup* TUnitEditText::GetUnitPopup() { return dynamic_cast<TPopup*>(LastSubviewOfClass(kPopupClassID)); }
TStaticText* TUnitEditText::GetLabel() {
  return dynamic_cast<TStaticText*>(LastSubviewOfClass(kStaticTextClassID));
}

void TUnitEditText::SetUnit(int16_t unit, bool redraw) {
  unit_ = unit;
  int16_t decimals = 0;
  int32_t minimum = 0, maximum = 0;
  // The field's present settings go in as defaults, so a GetUnitRange that leaves an argument
  // alone, as the base version does, keeps what the field had.
  if (TFixedPoint* field = GetNumberField()) {
    decimals = field->Decimals();
    minimum = field->Minimum();
    maximum = field->Maximum();
  }
  GetUnitRange(unit, decimals, minimum, maximum);
  if (TPopup* popup = GetUnitPopup()) popup->SetCurrentItem(unit, redraw);
  if (TFixedPoint* field = GetNumberField()) {
    field->SetDecimals(decimals);
    field->SetRange(minimum, maximum);
  }
}

void TUnitEditText::SetValueInBaseUnit(TFixedPoint* field, double value, bool redraw) {
  if (field == nullptr) field = GetNumberField();
  if (field == nullptr) return;
  double scale = 1, offset = 0;
  GetUnitFactors(unit_, scale, offset);
  // Undoes shown x scale + offset, then shifts to the field's integer units: 72 with scale 2.54
  // and 3 decimals is 28.346, held as 28346. Clamping before rounding keeps the rounded number
  // within the field's range.
  double x = (value - offset) / scale * Power10(field->Decimals());
  x = std::clamp(x, double(field->Minimum()), double(field->Maximum()));
  field->SetValue(RoundHalfAway(x), redraw);
}

double TUnitEditText::GetValueInBaseUnit(TFixedPoint* field) {
  if (field == nullptr) field = GetNumberField();
  if (field == nullptr) return 0;
  double scale = 1, offset = 0;
  GetUnitFactors(unit_, scale, offset);
  return double(field->GetValue()) / Power10(field->Decimals()) * scale + offset;
}

void TUnitEditText::SetFixedValue(TFixedPoint* field, Fixed value, bool redraw) {
  // Fixed has 16 fraction bits: 98304 / 65536 is 1.5.
  SetValueInBaseUnit(field, double(value) / 65536, redraw);
}

Fixed TUnitEditText::GetFixedValue(TFixedPoint* field) {
  // Held to the 32-bit range before rounding: 40000 x 65536 would not fit, so it ends as
  // 2147483647.
  const double v = std::clamp(GetValueInBaseUnit(field) * 65536, -2147483647.0, 2147483647.0);
  return RoundHalfAway(v);
}

void TUnitEditText::SetActive(bool active, bool redraw) {
  TFixedPoint* field = GetNumberField();
  if (!active && field != nullptr) field->Clear(redraw);
  for (TControl* part : {static_cast<TControl*>(GetLabel()), static_cast<TControl*>(field),
                         static_cast<TControl*>(GetUnitPopup())}) {
    if (part == nullptr) continue;
    part->SetDimmed(!active, redraw);
    part->EnableControlWindow(active);
  }
}

void TUnitEditText::StoreValue() {
  if (TFixedPoint* field = GetNumberField()) stored_ = field->GetValue();
}

int32_t TUnitEditText::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent) {
    TPopup* popup = GetUnitPopup();
    const int16_t item = popup != nullptr ? popup->GetCurrentItem() : unit_;
    // Choosing the present unit again, or having no popup, changes nothing, and the event is
    // passed on as it came. A new unit goes out as kUnitChangedEvent instead, with this cluster as
    // the source.
    if (item != unit_) {
      SetUnit(item, false);
      return TCluster::DoEvent(kUnitChangedEvent, this, data);
    }
  } else if (code == kFieldValueChangedEvent) {
    StoreValue();
  }
  return TCluster::DoEvent(code, source, data);
}

// ---- Image resolution ----

void TImageResUnit::GetUnitFactors(int16_t unit, double& scale, double& offset) {
  scale = unit == 1 ? 1 : kCentimetresPerInch;
  offset = 0;
}

void TImageResUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  decimals = 3;
  // With a pixel count, the lowest resolution is the one at which the pixels just fill the longest
  // print. 30000 points are 416.67 inches, so 2048 pixels need 4.915 per inch, giving a minimum of
  // 4915, or 1935 per centimetre. Small counts stop at the floors of 1.000 and 0.400.
  if (pixels_ != 0) {
    const double inches = double(maximumPrintPoints_) / 72;
    if (unit == 1) {
      minimum = std::max<int32_t>(1000, int32_t(double(pixels_) / inches * 1000));
      maximum = 9999999;
    } else {
      minimum = std::max<int32_t>(400, int32_t(double(pixels_) / (inches * kCentimetresPerInch) * 1000));
      maximum = 4000000;
    }
    return;
  }
  // Without a pixel count the limits are those kept by SetLimits, in thousandths per inch; a
  // minimum of 72000 becomes 28346 per centimetre. The maximum is raised to the minimum before the
  // cap is applied.
  if (unit == 1) {
    minimum = std::max<int32_t>(1000, minimum_);
    maximum = std::max(maximum_, minimum);
    if (maximum > 9999998) maximum = 9999999;
  } else {
    minimum = std::max<int32_t>(400, int32_t(minimum_ / kCentimetresPerInch));
    maximum = std::max(int32_t(std::min(maximum_ / kCentimetresPerInch, 2147483647.0)), minimum);
    if (maximum > 3999999) maximum = 4000000;
  }
}

void TImageResUnit::SetLimits(int16_t pixels, double minimumResolution, double maximumResolution) {
  const int32_t low = int32_t(minimumResolution * 1000);
  // A maximum below 0.4 per inch means no upper limit.
  const int32_t high = maximumResolution < 0.4 ? INT_MAX : int32_t(std::min(maximumResolution * 1000, 2147483647.0));
  // An explicit limit takes precedence: the pixel count is used only when neither a minimum nor a
  // maximum is given.
  if (!(low <= 0 && high == INT_MAX)) pixels = 0;
  // With no constraint left, the remembered number is dropped, so it can't be brought back below.
  if (pixels == 0 && low == 0 && high == INT_MAX) SetStoredValue(INT32_MIN);
  if (pixels == pixels_ && low == minimum_ && high == maximum_) return;
  pixels_ = pixels;
  minimum_ = low;
  maximum_ = high;
  // Setting the same unit again makes the field take its range from the members just changed; the
  // clamping below reads that new range.
  SetUnit(GetUnit(), false);
  TFixedPoint* field = GetNumberField();
  if (field == nullptr) return;
  const int32_t value = field->GetValue();
  const int32_t clamped = std::clamp(value, field->Minimum(), field->Maximum());
  // A number outside the new range is moved to the nearest limit. Otherwise, a remembered number
  // that differs and fits again is brought back: 300000 remembered while the field shows 200000
  // returns once the maximum allows it.
  if (clamped != value) {
    field->SetValue(clamped, IsVisibleInTree());
  } else if (StoredValue() != INT32_MIN && StoredValue() >= field->Minimum() && StoredValue() <= field->Maximum() &&
             StoredValue() != value) {
    // Copied first and written back afterwards, so stored_ ends as the restored number whatever
    // happens to it during SetValue.
    const int32_t stored = StoredValue();
    field->SetValue(stored, IsVisibleInTree());
    SetStoredValue(stored);
  }
}

// ---- Printer resolution and screen frequency ----

void TPrinterResUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  decimals = 1;
  minimum = 1;
  // With one decimal these are 9999.9 per inch and 4000.0 per centimetre.
  maximum = unit == 1 ? 99999 : 40000;
}
void TPrinterResUnit::GetUnitFactors(int16_t unit, double& scale, double& offset) {
  scale = unit == 1 ? 1 : kCentimetresPerInch;
  offset = 0;
}

void TScreenFreqUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  decimals = 3;
  minimum = unit == 1 ? 1000 : 400;
  maximum = unit == 1 ? 999999 : 400000;
}
void TScreenFreqUnit::GetUnitFactors(int16_t unit, double& scale, double& offset) {
  scale = unit == 1 ? 1 : kCentimetresPerInch;
  offset = 0;
}

// ---- Image size ----

void TImageSizeUnit::GetUnitFactors(int16_t unit, double& scale, double& offset) {
  // The leading counts shift the popup's numbering. With none, item 1 gives k = 1; with both set
  // to 1, items 1, 2 and 3 give k = -1, 0 and 1, so the later cases keep their meaning.
  const int k = unit - leadingFirst_ - leadingSecond_;
  const PreferencesRecord& prefs = CurrentPreferences();
  offset = 0;
  switch (k) {
    case -1:
    case 0:
    case 1: scale = 1; break;
    case 2: scale = 1 / kCentimetresPerInch; break;
    case 3: scale = 1 / PointsPerInch(); break;
    case 4: scale = 12 / PointsPerInch(); break;
    case 5:
      // A run of n columns has n - 1 gutters, hence n x (width + gutter) - gutter. With a width of
      // 2 and a gutter of 0.25, 3 columns measure 3 x 2.25 - 0.25 = 6.5.
      scale = double(prefs.columnWidth + prefs.gutter) / 65536;
      offset = -double(prefs.gutter) / 65536;
      break;
    default: break;  // the caller's scale stands
  }
}

void TImageSizeUnit::GetUnitRange(int16_t unit, int16_t& decimals, int32_t& minimum, int32_t& maximum) {
  const int k = unit - leadingFirst_ - leadingSecond_;
  minimum = 1;
  switch (k) {
    case -1:
      decimals = 2;
      // Gives a percentage with two decimals: 30000 pixels against a reference of 1000 is 300000,
      // shown as 3000.00. A reference of zero or less is kept out of the division.
      maximum = referenceSize_ <= 0 ? 9999999 : RoundHalfAway(double(maximumPixels_) * 10000 / referenceSize_);
      break;
    case 0:
      decimals = 0;
      maximum = maximumPixels_;
      break;
    case 1:
      decimals = 3;
      // The maxima of cases 1 to 4 are one length: 416.667 inches, 1058.33 centimetres, 30000.0
      // points at 72 to the inch, and 2500.00 units of 12 points.
      maximum = 416667;
      break;
    case 2:
      decimals = 2;
      maximum = 105833;
      break;
    case 3:
      decimals = 1;
      maximum = 300000;
      break;
    case 4:
      decimals = 2;
      maximum = 250000;
      break;
    case 5: {
      double scale = 1, offset = 0;
      GetUnitFactors(unit, scale, offset);
      decimals = 3;
      // Whole columns in 400 inches, held in thousandths: 400 / 2.25 rounds to 178, giving 178000.
      // A scale that isn't positive leaves 1 as both minimum and maximum.
      maximum = scale > 0 ? RoundHalfAway(400 / scale) * 1000 : 1;
      break;
    }
    default: break;
  }
}

// ---- Radio cluster ----

void TRadioCluster::SelectIndex(int16_t n, bool redraw) {
  int16_t number = 0;
  EachSubview([&](TView* sub) {
    // The count advances only on radio buttons, so labels between them don't shift the numbering.
    // An n that matches no button turns them all off.
    if (auto* radio = dynamic_cast<TRadio*>(sub); radio != nullptr && sub->GetClassID() == kRadioClassID)
      radio->SetOn(++number == n, redraw);
  });
}

int16_t TRadioCluster::GetSelectedIndex() {
  int16_t number = 0, selected = 0;
  EachSubview([&](TView* sub) {
    if (auto* radio = dynamic_cast<TRadio*>(sub); radio != nullptr && sub->GetClassID() == kRadioClassID) {
      ++number;
      if (radio->IsOn()) selected = number;
    }
  });
  return selected;
}

TView* TRadioCluster::GetButton(int16_t n) {
  int16_t number = 0;
  TView* found = nullptr;
  EachSubview([&](TView* sub) {
    // An n below 1 or past the last button leaves the result null.
    if (sub->GetClassID() == kRadioClassID && ++number == n) found = sub;
  });
  return found;
}

void TRadioCluster::SetActive(bool active) {
  EachSubview([&](TView* sub) {
    auto* control = dynamic_cast<TControl*>(sub);
    if (control == nullptr) return;
    if (sub->GetClassID() == kRadioClassID) {
      sub->EnableControlWindow(active);
      control->SetDimmed(!active, true);
    } else if (sub->GetClassID() == kStaticTextClassID) {
      control->SetDimmed(!active, true);
    }
  });
}
