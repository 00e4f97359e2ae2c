/*
 * Runs the crop tool's options panel, which ties a fixed width, height and resolution to the crop
 * settings. Sizes are also kept in pixels beside the fields, so that a change of unit can show the
 * same size again and a change of resolution can work the pixels out anew. Edits arrive as events,
 * update the kept pixels and are then stored in the settings; showing goes the other way, from
 * settings to fields. Settings hold 16.16 fixed-point values, with 0 for an empty field.
 */
#include "tools/CropOptions.h"

#include <algorithm>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/UnitEditText.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/CropCommand.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kPixelsUnit = 1;

// A field is edited by its number field or its unit popup, which report
// through it.
bool IsFromField(THandlerNode* source, TUnitEditText* field) {
  if (field == nullptr || source == nullptr) return false;
  if (source == field) return true;
  auto* view = dynamic_cast<TView*>(source);
  return view != nullptr && view->GetSuperview() == field;
}

// A crop side is at least one pixel, so a zero or negative size becomes 1.
double ClampPixels(double pixels) { return std::clamp(pixels, 1.0, double(kMaxCropSide)); }

TImageDocument* FrontDocument() {
  TRasterView* view = ActiveImageView();
  return view != nullptr ? view->Document() : nullptr;
}

}  // namespace

void TCropOptions::FinishBuild(TBaseDocument* document) {
  TToolOptions::FinishBuild(document);
  fixed_ = Control<TMiniCheckBox>("fixt");
  front_ = Control<TControl>("frnt");
  width_ = Control<TUnitEditText>("colU");
  height_ = Control<TUnitEditText>("rowU");
  resolution_ = Control<TUnitEditText>("resU");
  // The width and height list pixels first.
  for (TUnitEditText* field : {width_, height_})
    if (auto* size = dynamic_cast<TImageSizeUnit*>(field)) size->SetLeadingItems(1, 0);
  for (TUnitEditText* field : {width_, height_, resolution_})
    if (field != nullptr && field->GetNumberField() != nullptr) field->GetNumberField()->SetActive(true);
}

// A pixel field gives its value as it is; for other units the base value is multiplied by the
// resolution, so 2 at 300 gives 600. The answer is 0 for an empty field or when the resolution
// needed is unknown.
double TCropOptions::PixelsOf(TUnitEditText* field) {
  if (field == nullptr || field->GetNumberField() == nullptr || field->GetNumberField()->IsBlank()) return 0;
  const double value = field->GetValueInBaseUnit(nullptr);
  if (field->GetUnit() == kPixelsUnit) return value;
  return resolutionValue_ > 0 ? value * resolutionValue_ : 0;
}

// The reverse of PixelsOf: 600 pixels at 300 are shown as 2. With no size or no resolution to
// divide by, the field keeps what it shows.
void TCropOptions::ShowPixels(TUnitEditText* field, double pixels, bool redraw) {
  if (field == nullptr || pixels <= 0) return;
  if (field->GetUnit() == kPixelsUnit)
    field->SetValueInBaseUnit(nullptr, pixels, redraw);
  else if (resolutionValue_ > 0)
    field->SetValueInBaseUnit(nullptr, pixels / resolutionValue_, redraw);
}

void TCropOptions::ShowFields(bool redraw) {
  const CropSettings& settings = GetCropSettings();
  const bool enabled = CropFixedSize();
  struct Shown {
    TUnitEditText* field;
    int16_t unit;
    int32_t value;
  };
  for (const Shown& s : {Shown{width_, settings.widthUnit, settings.width},
                         Shown{height_, settings.heightUnit, settings.height},
                         Shown{resolution_, settings.resolutionUnit, settings.resolution}}) {
    if (s.field == nullptr) continue;
    s.field->SetActive(enabled, redraw);
    // Fields that are switched off keep their old contents and are only made inactive.
    if (!enabled) continue;
    // The unit goes in before the value, which is given in the base unit.
    s.field->SetUnit(s.unit, redraw);
    if (s.value != 0)
      s.field->SetFixedValue(nullptr, s.value, redraw);
    else if (TFixedPoint* number = s.field->GetNumberField())
      number->Clear(redraw);
  }
  // Set before the two sizes below, whose conversion reads it. A stored 4718592 divided by 65536
  // is 72.
  resolutionValue_ = settings.resolution / 65536.0;
  const auto pixels = [&](int32_t value, int16_t unit) {
    const double v = value / 65536.0;
    return unit == kPixelsUnit || resolutionValue_ <= 0 ? v : v * resolutionValue_;
  };
  widthPixels_ = pixels(settings.width, settings.widthUnit);
  heightPixels_ = pixels(settings.height, settings.heightUnit);
}

// Each field's unit and 16.16 value in its base unit (0 when empty).
void TCropOptions::StoreSettings() {
  CropSettings& settings = GetCropSettings();
  const auto store = [](TUnitEditText* field, int32_t& value, int16_t& unit) {
    if (field == nullptr) return;
    unit = field->GetUnit();
    TFixedPoint* number = field->GetNumberField();
    value = number == nullptr || number->IsBlank() ? 0 : field->GetFixedValue(nullptr);
  };
  store(width_, settings.width, settings.widthUnit);
  store(height_, settings.height, settings.heightUnit);
  store(resolution_, settings.resolution, settings.resolutionUnit);
}

void TCropOptions::UpdateFrontButton(bool redraw) {
  if (front_ != nullptr) front_->SetDimmed(!(CropFixedSize() && ActiveImageView() != nullptr), redraw);
}

void TCropOptions::ShowSettings(bool redraw) {
  ShowBox(fixed_, CropFixedSize(), redraw);
  ShowFields(redraw);
  UpdateFrontButton(redraw);
}

void TCropOptions::TakeFrontImage() {
  TImageDocument* document = FrontDocument();
  if (document == nullptr) return;
  CropSettings& settings = GetCropSettings();
  // Comes first, because the units tested below are those the settings have after it.
  settings.Init(true);
  const LongRect& bounds = document->BoundsRef();
  // The value is shifted by 16 here and again before the division, which would not fit in 32 bits.
  int64_t width = int64_t(bounds.right - bounds.left) << 16;
  int64_t height = int64_t(bounds.bottom - bounds.top) << 16;
  settings.resolution = document->Resolution();
  if (settings.widthUnit != kPixelsUnit && settings.resolution > 0) {
    // The second shift keeps the quotient in 16.16: 600 pixels at 300 give 131072, which is 2.0.
    width = (width << 16) / settings.resolution;
    height = (height << 16) / settings.resolution;
  }
  settings.width = int32_t(width);
  settings.height = int32_t(height);
  CropFixedSize() = true;
  ShowSettings(true);
}

int32_t TCropOptions::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kCheckBoxClickedEvent && IsFrom(source, fixed_)) {
    const bool on = fixed_->IsChecked();
    // Stored while the fields still hold what was typed, so that checking the box again brings the
    // same values back.
    if (!on) StoreSettings();
    CropFixedSize() = on;
    ShowFields(true);
    // No branch here handles this event, so it passes through to the base class.
    DoEvent(kOptionsClickedEvent, this, nullptr);
    UpdateFrontButton(true);
    return 1;
  }
  if (code == kButtonHitEvent && IsFrom(source, front_)) {
    TakeFrontImage();
    return 1;
  }
  if (code == kUnitChangedEvent && (IsFrom(source, width_) || IsFrom(source, height_))) {
    auto* field = static_cast<TUnitEditText*>(source);
    double& kept = field == width_ ? widthPixels_ : heightPixels_;
    // An untouched number keeps its size and is converted: 600 kept pixels at 300 turn into 2.
    if (field->GetNumberField() != nullptr && field->GetNumberField()->WasEdited()) {
      // What was typed counts in the new unit.
      const double pixels = PixelsOf(field);
      if (pixels > 0) kept = ClampPixels(pixels);
    } else {
      ShowPixels(field, kept, true);
    }
    StoreSettings();
    return 1;
  }
  if (code == kUnitChangedEvent && IsFrom(source, resolution_)) {
    TFixedPoint* number = resolution_->GetNumberField();
    if (number != nullptr && !number->IsBlank()) {
      // Works like the sizes: a typed number is read in the new unit, an untouched one is
      // rewritten so that the resolution stays the same.
      if (number->WasEdited())
        resolutionValue_ = resolution_->GetValueInBaseUnit(nullptr);
      else if (resolutionValue_ > 0)
        resolution_->SetValueInBaseUnit(nullptr, resolutionValue_, true);
    }
    StoreSettings();
    return 1;
  }
  if (code == kFieldEditedEvent && IsFromField(source, resolution_)) {
    TFixedPoint* number = resolution_->GetNumberField();
    resolutionValue_ = number == nullptr || number->IsBlank() ? 0 : resolution_->GetValueInBaseUnit(nullptr);
    if (resolutionValue_ > 0) {
      // A size in pixels stays as it is, while 2 at 300 goes from 600 to 300 pixels when the
      // resolution becomes 150. The test leaves out a size that was not set, which the clamp would
      // raise to 1.
      if (widthPixels_ > 0) widthPixels_ = ClampPixels(PixelsOf(width_));
      if (heightPixels_ > 0) heightPixels_ = ClampPixels(PixelsOf(height_));
    }
    StoreSettings();
  } else if (code == kFieldEditedEvent && (IsFromField(source, width_) || IsFromField(source, height_))) {
    TUnitEditText* field = IsFromField(source, width_) ? width_ : height_;
    double& kept = field == width_ ? widthPixels_ : heightPixels_;
    const double pixels = PixelsOf(field);
    // In other units 0 can mean an empty field or a missing resolution, so the kept size stays. An
    // emptied pixel field makes it 1.
    if (pixels > 0 || field->GetUnit() == kPixelsUnit) kept = ClampPixels(pixels);
    StoreSettings();
  }
  // Field edits come here as well after being stored, so the base class sees them too; the
  // branches above that return 1 end the event.
  return TToolOptions::DoEvent(code, source, data);
}

void RegisterCropOptions() { RegisterObjectClass<TCropOptions>("TCropOptions"); }
