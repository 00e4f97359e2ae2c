/*
 * Keeps a new width and height in pixels while the fields show them in the unit the user picked. A
 * derived dialog calls SetUpSizeItems first, since SetUpSizes and the display methods use the item
 * pointers it finds. After that UpdateSize, supplied by the derived class, brings width_ and
 * height_ up to date, ShowNewSize judges them and sets valid_, and the validation methods turn
 * that flag into an alert.
 */
#include "operations/SizeDialog.h"

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SizeDialogCounter.h"
#include "imagedata/document/SizeDialogFields.h"
#include "toolbox/SizeText.h"

// The number is held for the dialog's lifetime and released by the destructor; DoSetupMenus
// compares it with the counter to decide whether this dialog builds the window menu.
TSizeDialog::TSizeDialog() : number_(NextSizeDialogNumber()) {}

TSizeDialog::~TSizeDialog() { ReleaseSizeDialogNumber(); }

void TSizeDialog::SetUpSizeItems() {
  widthUnit_ = SizeDialogItem<TImageSizeUnit>(*this, FourCC("colU"));
  widthField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("cols"));
  heightUnit_ = SizeDialogItem<TImageSizeUnit>(*this, FourCC("rowU"));
  heightField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("rows"));
  currentSize_ = SizeDialogItem<TStaticText>(*this, FourCC("csiz"));
  newSize_ = SizeDialogItem<TStaticText>(*this, FourCC("size"));
  currentWidth_ = SizeDialogItem<TStaticText>(*this, FourCC("cwid"));
  currentHeight_ = SizeDialogItem<TStaticText>(*this, FourCC("cht "));
  for (TFixedPoint* field : {widthField_, heightField_}) field->SetActive(true);
  for (TImageSizeUnit* unit : {widthUnit_, heightUnit_}) {
    unit->SetLeadingItems(1, 1);
    unit->SetMaximumPixels(int32_t(kMaximumImageSide));
  }
}

void TSizeDialog::SetUpSizes(TImageDocument* document) {
  document_ = document;
  const LongRect& bounds = document->BoundsRef();
  // The original sides are kept in 16 bits, so a document's side must not exceed 32767.
  width0_ = int16_t(bounds.right - bounds.left);
  height0_ = int16_t(bounds.bottom - bounds.top);
  resolution0_ = document->Resolution();
  width_ = width0_;
  height_ = height0_;
  widthUnit_->SetReferenceSize(width0_);
  heightUnit_->SetReferenceSize(height0_);
  widthUnit_->SetUnit(DefaultLengthUnit(), false);
  heightUnit_->SetUnit(DefaultLengthUnit(), false);
  const uint32_t bytes = document->GetMemorySize();
  // The text stays blank when the limits check fails or the size is zero or all ones. Both texts
  // start alike because the new size starts as the current one.
  const CountedString memory =
      document->CheckLimits() && bytes > 0 && bytes != 0xFFFFFFFFu ? FormatByteSize(bytes) : CountedString();
  currentSize_->SetText(memory, false);
  newSize_->SetText(memory, false);
}

void TSizeDialog::ShowCurrentLengths() {
  // The document's own sides, however long: no field's limit applies.
  CountedString text;
  // A percentage says nothing about the current size, so that text is left as it was. Otherwise
  // subtracting 2 turns the popup's code into the formatter's, with pixels becoming 0.
  if (widthUnit_->GetUnit() != kPercentUnit) {
    FormatLengthInUnit(text, width0_, int16_t(widthUnit_->GetUnit() - 2), resolution0_, LengthCap::kNone);
    currentWidth_->SetText(text, IsVisibleInTree());
  }
  if (heightUnit_->GetUnit() != kPercentUnit) {
    FormatLengthInUnit(text, height0_, int16_t(heightUnit_->GetUnit() - 2), resolution0_, LengthCap::kNone);
    currentHeight_->SetText(text, IsVisibleInTree());
  }
}

void TSizeDialog::ShowSideAt(TImageSizeUnit* unit, double pixels, double resolution) {
  // Holds showing_ for the whole call, so that setting the value is not mistaken for typing.
  const TShowing showing(showing_);
  const double reference = unit == widthUnit_ ? width0_ : height0_;
  double shown = pixels;
  // 300 pixels against an original 600 show as 50 percent, as 300 in pixels, and as a base value
  // of 2 inches at 150 pixels per inch. The resolution must not be zero for a physical unit.
  if (unit->GetUnit() == kPercentUnit)
    shown = 100 * pixels / reference;
  else if (unit->GetUnit() != kPixelUnit)
    shown = pixels / resolution;
  unit->SetValueInBaseUnit(nullptr, shown, IsVisibleInTree());
  unit->StoreValue();
}

void TSizeDialog::ShowNewSize(bool fieldsHoldNumbers) {
  if (!fieldsHoldNumbers) {
    newSize_->SetText(CountedString(), IsVisibleInTree());
    valid_ = true;
    return;
  }
  // The sides may be fractional, as from a percentage, so they are rounded to whole pixels first.
  // A result of zero or less marks a size that cannot be held: the text goes blank and valid_
  // false.
  const int64_t bytes = ImageBytesFor(*document_, RoundHalfAway(width_), RoundHalfAway(height_));
  newSize_->SetText(bytes > 0 ? FormatByteSize(uint64_t(bytes)) : CountedString(), IsVisibleInTree());
  valid_ = bytes > 0;
}

void TSizeDialog::DoSetupMenus() {
  TTGDialog::DoSetupMenus();
  const ImageViewServices& services = GetImageViewServices();
  if (GetSizeDialogCounter() == number_ && services.buildWindowMenu) services.buildWindowMenu(nullptr);
}

const TImageDocument* TSizeDialog::DocumentOfWindowCommand(CommandNumber command) const {
  // Window commands are the negative numbers; any other command gives null without a lookup.
  if (command >= 0 || document_ == nullptr) return nullptr;
  const ImageViewServices& services = GetImageViewServices();
  return services.findDocumentByWindowId ? services.findDocumentByWindowId(command) : nullptr;
}

void TSizeDialog::TakeSizeOf(const TImageDocument& document) {
  const LongRect& bounds = document.BoundsRef();
  // Only the pixels are taken over; resolution0_ stays that of the dialog's own document.
  width_ = bounds.right - bounds.left;
  height_ = bounds.bottom - bounds.top;
  widthUnit_->SetUnit(DefaultLengthUnit(), true);
  heightUnit_->SetUnit(DefaultLengthUnit(), true);
}

int TSizeDialog::GetValidationError() {
  // Recomputes first, because valid_ may still describe an earlier entry.
  UpdateSize();
  return valid_ ? 0 : kImageSizeInvalid;
}

int TSizeDialog::ReportValidationError(int error) {
  // Other codes go back unchanged for the caller to deal with. This one is answered here: the
  // alert, then the height field, and 0 in place of the code.
  if (error != kImageSizeInvalid) return error;
  const ApplicationServices& services = GetApplicationServices();
  if (services.showAlert) services.showAlert(kImageTooLargeAlert, {});
  HandleItem(heightField_);
  return 0;
}
