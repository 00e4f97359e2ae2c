/*
 * Runs the dialog that asks for a new image's size, resolution, mode and name, using the caller's
 * document as its working model. Sizes are kept in pixels as doubles, while the fields show them
 * in the chosen unit, so a physical unit is converted through the current resolution in both
 * directions. An event first updates the kept numbers, then the resolution limits, then the
 * document and its byte-size readout. SetUp must run before events or results are handled, because
 * it supplies the document; later calls reload the values. When the dialog is accepted, the result
 * becomes the preference that fills the next one.
 */
#include "imagedata/document/NewImageDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/document/DocumentViews.h"
#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SizeDialogCounter.h"
#include "imagedata/document/SizeDialogFields.h"
#include "toolbox/Failure.h"
#include "toolbox/SizeText.h"

namespace {

// The unit item of pixels in the size units.
constexpr int16_t kPixelsItem = 1;

// The fields of this dialog take an empty entry as the number it parses as.
bool FieldInBaseUnit(TUnitEditText* unit, TFixedPoint* field, double& value) {
  return FieldInBaseUnit(unit, field, value, BlankField::kParsed);
}

}  // namespace

// Item 3 and unknown items both give RGB, matching NewImageItemOfMode, which shows item 3 for
// modes it does not list.
int32_t NewImageModeOfItem(int16_t item) {
  switch (item) {
    case 1: return kModeBitmap;
    case 2: return kModeGrayscale;
    case 4: return kModeCMYK;
    case 5: return kModeLab;
    default: return kModeRGB;
  }
}

int16_t NewImageItemOfMode(int32_t mode) {
  switch (mode) {
    case kModeBitmap: return 1;
    case kModeGrayscale: return 2;
    case kModeCMYK: return 4;
    case kModeLab: return 5;
    default: return 3;
  }
}

// The number drawn here is given back in the destructor, and DoSetupMenus compares it with the
// shared counter.
TNewImageDialog::TNewImageDialog() : number_(NextSizeDialogNumber()) {}

TNewImageDialog::~TNewImageDialog() { ReleaseSizeDialogNumber(); }

void TNewImageDialog::DoSetupMenus() {
  TTGDialog::DoSetupMenus();
  const ImageViewServices& services = GetImageViewServices();
  if (GetSizeDialogCounter() == number_ && services.buildWindowMenu) services.buildWindowMenu(nullptr);
}

int32_t TNewImageDialog::DoMenuCommand(CommandNumber command) {
  // Negative commands are looked up as window ids of open documents; the rest belong to the base
  // dialog.
  if (command >= 0) return TTGDialog::DoMenuCommand(command);
  const ImageViewServices& services = GetImageViewServices();
  const TImageDocument* open = services.findDocumentByWindowId ? services.findDocumentByWindowId(command) : nullptr;
  if (open == nullptr || document_ == nullptr) return TTGDialog::DoMenuCommand(command);
  // The open document's pixels in the units of the rulers.
  const LongRect& bounds = open->BoundsRef();
  NewImageRecord record;
  // The ruler preference counts from 0 and the unit items from 1, so preference 0 becomes item 1,
  // pixels.
  record.widthUnit = record.heightUnit = int16_t(CurrentPreferences().rulerUnits + 1);
  record.resolutionUnit = ImageDocPrefs().newImage.resolutionUnit;
  record.mode = open->Mode();
  record.resolution = open->Resolution();
  // Sizes in the record are 16.16 fixed point: 640 pixels are stored as 41943040, which SetUp
  // divides by 65536 again.
  record.width = (bounds.right - bounds.left) << 16;
  record.height = (bounds.bottom - bounds.top) << 16;
  record.contents = kNewImageTransparent;
  // The dialog is already set up here, so the name and the record kept for reset survive; just the
  // size, resolution and mode are taken from the open document.
  SetUp(document_, record, true);
  return 1;
}

void TNewImageDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  widthUnit_ = SizeDialogItem<TImageSizeUnit>(*this, FourCC("colU"));
  widthField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("cols"));
  heightUnit_ = SizeDialogItem<TImageSizeUnit>(*this, FourCC("rowU"));
  heightField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("rows"));
  resolutionUnit_ = SizeDialogItem<TImageResUnit>(*this, FourCC("resU"));
  resolutionField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("res "));
  modePopup_ = SizeDialogItem<TPopup>(*this, FourCC("mode"));
  size_ = SizeDialogItem<TStaticText>(*this, FourCC("size"));
  for (TFixedPoint* field : {widthField_, heightField_, resolutionField_}) field->SetActive(true);
  // The size units start with pixels.
  for (TImageSizeUnit* unit : {widthUnit_, heightUnit_}) {
    unit->SetLeadingItems(0, 1);
    unit->SetMaximumPixels(int32_t(kMaximumImageSide));
  }
  setUp_ = false;
}

void TNewImageDialog::SetUp(TImageDocument* document, const NewImageRecord& record, bool redraw) {
  // The first call binds the document, shows its name and keeps the record that DoReset returns
  // to. Later calls must not replace these.
  if (!setUp_) {
    setUp_ = true;
    document_ = document;
    name_ = SizeDialogItem<TEditText>(*this, FourCC("name"));
    CountedString title;
    document->GetName(title);
    name_->SetText(title, redraw);
    working_ = record;
  } else {
    // The limits were derived from the previous sizes, so they are cleared before the new
    // resolution is entered; UpdateLimits sets them again below.
    resolutionUnit_->SetLimits(0, 0, 0);
    changed_ = false;
  }
  mode_ = record.mode;
  width_ = double(record.width) / 65536;
  height_ = double(record.height) / 65536;
  resolution_ = double(record.resolution) / 65536;
  modePopup_->SetCurrentItem(NewImageItemOfMode(mode_), redraw);
  widthUnit_->SetUnit(record.widthUnit, redraw);
  heightUnit_->SetUnit(record.heightUnit, redraw);
  resolutionUnit_->SetUnit(record.resolutionUnit, redraw);
  resolutionUnit_->SetValueInBaseUnit(nullptr, resolution_, redraw);
  resolutionUnit_->StoreValue();
  // Read back from the field so that the sides shown next are divided by the resolution the field
  // now gives, not by the raw record value.
  resolution_ = resolutionUnit_->GetValueInBaseUnit(nullptr);
  contents_ = record.contents;
  ShowWidth();
  ShowHeight();
  UpdateLimits();
  UpdateSize();
  if (redraw) HandleItem(name_);
}

void TNewImageDialog::ShowSide(TImageSizeUnit* unit, double value) {
  // Units after pixels are physical: 1440 pixels at resolution 72 are shown from the base value
  // 20.
  unit->SetValueInBaseUnit(nullptr, unit->GetUnit() > kPixelsItem ? value / resolution_ : value, true);
}

void TNewImageDialog::ShowWidth() { ShowSide(widthUnit_, width_); }
void TNewImageDialog::ShowHeight() { ShowSide(heightUnit_, height_); }

// The reverse of ShowSide: 20 in a physical unit at resolution 72 gives 1440 pixels. An entry that
// gives no number leaves the kept value alone and answers false; others are clamped, so 0 becomes
// 1.
bool TNewImageDialog::SideChanged(TImageSizeUnit* unit, double& value) {
  double entered = 0;
  if (!FieldInBaseUnit(unit, unit->GetNumberField(), entered)) return false;
  if (unit->GetUnit() > kPixelsItem) entered *= resolution_;
  value = std::clamp(entered, 1.0, kMaximumImageSide);
  changed_ = true;
  return true;
}

void TNewImageDialog::WidthChanged() { SideChanged(widthUnit_, width_); }
void TNewImageDialog::HeightChanged() { SideChanged(heightUnit_, height_); }

void TNewImageDialog::ResolutionChanged() {
  double value = 0;
  // The resolution must be stored before the sides are read again: a physical side of 20 grows
  // from 1440 to 2880 pixels when the resolution goes from 72 to 144, while a side in pixels stays
  // as entered.
  if (FieldInBaseUnit(resolutionUnit_, resolutionField_, value)) resolution_ = value;
  WidthChanged();
  HeightChanged();
  changed_ = true;
}

// Works from the fields, not the kept sizes. Pixel sides contribute the larger count, and physical
// sides cap the resolution so that neither passes the largest side: for 10 by 20 the cap is
// kMaximumImageSide / 20.
void TNewImageDialog::UpdateLimits() {
  double width = 0, height = 0;
  if (!FieldInBaseUnit(widthUnit_, widthField_, width) || !FieldInBaseUnit(heightUnit_, heightField_, height))
    return;
  double pixels = 0, resolution = 0;
  bool physical = false;
  for (auto [unit, value] : {std::pair{widthUnit_, width}, std::pair{heightUnit_, height}}) {
    if (unit->GetUnit() == kPixelsItem) {
      pixels = std::max(pixels, value);
    } else if (value > 0) {
      const double limit = kMaximumImageSide / value;
      // The first physical side sets the cap outright, since taking the minimum with the initial 0
      // would always give 0.
      resolution = physical ? std::min(resolution, limit) : limit;
      physical = true;
    }
  }
  resolutionUnit_->SetLimits(int16_t(std::min(pixels, kMaximumImageSide)), 0, physical ? resolution : 0);
}

void TNewImageDialog::UpdateSize() {
  // Only numbers the fields take count: a number outside a field's range
  // clears the readout as an entry that is no number does (the sizes kept
  // are those of the last numbers taken).
  double width = 0, height = 0, resolution = 0;
  const bool taken = widthField_->ParseText() && heightField_->ParseText() && resolutionField_->ParseText();
  if (!taken || !FieldInBaseUnit(widthUnit_, widthField_, width) || !FieldInBaseUnit(heightUnit_, heightField_, height) ||
      !FieldInBaseUnit(resolutionUnit_, resolutionField_, resolution)) {
    size_->SetText(CountedString(), true);
    return;
  }
  const auto pixels = SidePixels;
  // The memory size and limit checks are asked of the document, so it must carry all the new
  // values first. The early return above leaves it as it was.
  document_->SetResolution(resolutionUnit_->GetFixedValue(nullptr));
  document_->SetBounds(LongRect{0, 0, pixels(height_), pixels(width_)});
  // Grayscale keeps these defaults, one channel of 8 bits; bitmap changes just the depth.
  int16_t depth = 8, channels = 1;
  if (mode_ == kModeBitmap) depth = 1;
  if (mode_ == kModeRGB || mode_ == kModeLab) channels = 3;
  if (mode_ == kModeCMYK) channels = 4;
  document_->SetMode(ImageMode(mode_));
  document_->SetDepth(depth);
  document_->SetChannelCount(channels);
  const int32_t bytes = int32_t(document_->GetMemorySize());
  size_->SetText(document_->CheckLimits() && bytes > 0 ? FormatByteSize(uint64_t(bytes)) : CountedString(), true);
}

int32_t TNewImageDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && source == modePopup_) {
    const int32_t mode = NewImageModeOfItem(modePopup_->GetCurrentItem());
    if (mode != mode_) {
      mode_ = mode;
      changed_ = true;
      UpdateLimits();
    }
  } else if (code == kFieldValueChangedEvent) {
    if (source == widthField_) {
      WidthChanged();
      UpdateLimits();
    } else if (source == heightField_) {
      HeightChanged();
      UpdateLimits();
    } else if (source == resolutionField_) {
      ResolutionChanged();
    }
    changed_ = true;
  } else if (code == kTextChangedEvent) {
    changed_ = true;
  } else if (code == kUnitChangedEvent) {
    if (source == widthUnit_ || source == heightUnit_) {
      auto* unit = static_cast<TImageSizeUnit*>(source);
      // With a number in the field, the kept pixel size is shown again in the new unit, so the
      // image does not change: 1440 pixels at resolution 72 turn into 20. A blank field has
      // nothing to convert and is read as an entry instead.
      const bool blank = unit->GetNumberField()->IsBlank();
      if (source == widthUnit_) blank ? WidthChanged() : ShowWidth();
      else blank ? HeightChanged() : ShowHeight();
      UpdateLimits();
    } else if (source == resolutionUnit_) {
      if (resolutionField_->IsBlank()) ResolutionChanged();
      else resolutionUnit_->SetValueInBaseUnit(nullptr, resolution_, true);
    }
  }
  // The flag stays set until SetUp runs again, so after the first change later events refresh the
  // readout too.
  if (changed_) UpdateSize();
  return TTGDialog::DoEvent(code, source, data);
}

int TNewImageDialog::GetValidationError() {
  // Brings the document up to date with the fields before it is judged.
  UpdateSize();
  return document_->CheckLimits() && int32_t(document_->GetMemorySize()) > 0 ? 0 : kNewImageInvalid;
}

int TNewImageDialog::ReportValidationError(int error) {
  if (error != kNewImageInvalid) return error;
  const ApplicationServices& services = GetApplicationServices();
  if (services.showAlert) services.showAlert(kNewImageTooLargeAlert, {});
  HandleItem(widthField_);
  // The error has been reported here, so 0 is returned; errors of other kinds go back to the
  // caller unchanged.
  return 0;
}

// A name already typed stays, because SetUp fills the name field on its first call alone.
void TNewImageDialog::DoReset() { SetUp(document_, working_, true); }

void TNewImageDialog::GetResult(NewImageRecord& record) {
  UpdateSize();
  const LongRect& bounds = document_->BoundsRef();
  record.mode = mode_;
  // Taken from the document's bounds, so the record holds whole pixels even when the size was
  // entered in a physical unit.
  record.width = (bounds.right - bounds.left) << 16;
  record.widthUnit = widthUnit_->GetUnit();
  record.height = (bounds.bottom - bounds.top) << 16;
  record.heightUnit = heightUnit_->GetUnit();
  record.resolution = document_->Resolution();
  record.resolutionUnit = resolutionUnit_->GetUnit();
  record.contents = kNewImageTransparent;
  CountedString name;
  name_->GetText(name);
  // An empty entry leaves the document's present name in place.
  if (!name.IsEmpty()) document_->SetName(name);
}

TDialogPosition& NewImageDialogPosition() {
  static TDialogPosition position(FourCC("newL"));
  return position;
}

int16_t RunNewImageDialog(TImageDocument* document) {
  TTemplateWindow window(kNewImageDialogTemplate);
  auto* dialog = dynamic_cast<TNewImageDialog*>(window.Get());
  // The template must produce a TNewImageDialog, which depends on the class registration made in
  // InstallNewImageDialog.
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  TImageDocPrefsUnit& prefs = ImageDocPrefs();
  dialog->SetUp(document, prefs.newImage, false);
  NewImageDialogPosition().PoseModalExpectOK(dialog);
  NewImageRecord record;
  dialog->GetResult(record);
  // Stored after the modal run has returned, so leaving it by a failure keeps the old preference.
  prefs.newImage = record;
  return record.contents;
}

void InstallNewImageDialog() {
  RegisterObjectClass<TNewImageDialog>("TNewImageDialog");
  // Called for its side effect: the static position object is created now rather than when the
  // dialog first runs.
  NewImageDialogPosition();
  // An answer installed before (a script standing in for the user) stays.
  ImageViewServices& services = GetImageViewServices();
  if (!services.runNewImageDialog) services.runNewImageDialog = RunNewImageDialog;
}
