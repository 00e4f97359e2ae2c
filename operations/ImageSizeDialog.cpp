/*
 * Runs the Image Size dialog and posts the resize command it leads to. The dialog holds both sides
 * in pixels and the resolution as real numbers, and shows them in fields whose units may be
 * pixels, percent or lengths. DoEvent sends each change to the routine for that field, box or
 * unit, which updates the numbers and rewrites dependent fields, and then refreshes the displayed
 * size. What depends on what is set by link_: at 1 the sides are independent, at 2 they keep their
 * proportions, at 3 the pixels stay fixed and length trades against resolution. Setup must run
 * before the dialog is posed, and GetRequest turns the final numbers into a request.
 */
#include "operations/ImageSizeDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SizeDialogCounter.h"
#include "imagedata/document/SizeDialogFields.h"
#include "appframe/MenuManager.h"
#include "toolbox/DateAndMeasure.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/SizeText.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

// ---------------------------------------------------------------------------
// The link indicator

void TLinkIndicator::SetState(int16_t state, bool redraw) {
  state_ = std::clamp<int16_t>(state, 1, 3);
  if (redraw) ForceRedraw();
}

void TLinkIndicator::Draw(const LongRect&) {
  const ShortRect r = GetExtentInWindow();
  // Erasing comes before the test for state 1, so that unlinking removes the bracket drawn
  // earlier.
  FillShortRectWithPattern(r, kSolidBackPattern);
  if (state_ == 1) return;
  SetPortPenSize(2, 2);
  // A bracket from the first field down to the second (state 2: the upper
  // half only), and for state 3 a second one reaching the third.
  const int16_t bottom = state_ == 3 ? r.bottom : int16_t((r.top + r.bottom) / 2);
  // Half the bracket's height, less 2 for the thickness of the pen. With top 0 and bottom 82 in
  // state 3 the drop is 40: the second bracket starts at 40 and ends at 80, and the pen fills down
  // to 82.
  const int16_t drop = int16_t((r.top + bottom - 2) / 2 - r.top);
  auto bracket = [&](int16_t h, int16_t v) {
    MovePenTo(h, v);
    DrawLineBy(8, 0);
    DrawLineBy(0, drop);
    DrawLineBy(-8, 0);
  };
  bracket(r.left, r.top);
  if (state_ == 3) bracket(int16_t(r.left + 8), int16_t(r.top + drop));
  // The link: two rings across the bracket's middle.
  const int16_t middle = int16_t((r.top + bottom - 17) / 2);
  const int16_t h = int16_t(r.right - 8);
  MovePenTo(h, middle);
  DrawLineBy(0, 17);
  SetPortPenSize(1, 1);
  // Two rings of 8 pixels with a gap of 1 make up the 17 used for centring and for the line above.
  FrameShortRect({middle, int16_t(h - 3), int16_t(middle + 8), int16_t(h + 5)});
  FrameShortRect({int16_t(middle + 9), int16_t(h - 3), int16_t(middle + 17), int16_t(h + 5)});
}

// ---------------------------------------------------------------------------
// The Image Size dialog

void TImageSizeDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  SetUpSizeItems();
  resolutionUnit_ = SizeDialogItem<TImageResUnit>(*this, FourCC("resU"));
  resolutionField_ = SizeDialogItem<TFixedPoint>(*this, FourCC("res "));
  currentResolution_ = SizeDialogItem<TStaticText>(*this, FourCC("cres"));
  proportions_ = SizeDialogItem<TCheckBox>(*this, FourCC("prop"));
  fileSize_ = SizeDialogItem<TCheckBox>(*this, FourCC("fsiz"));
  auto_ = SizeDialogItem<TButton>(*this, FourCC("auto"));
  indicator_ = SizeDialogItem<TLinkIndicator>(*this, FourCC("link"));
  resolutionField_->SetActive(true);
}

// These units give a pixel count without the resolution: 50 percent means the same at 72 as at
// 300. The length units need it.
bool TImageSizeDialog::UsesPercentOrPixels(TImageSizeUnit* unit) const {
  return unit->GetUnit() == kPercentUnit || unit->GetUnit() == kPixelUnit;
}

void TImageSizeDialog::Setup(TImageDocument* document, bool fileSizeLock) {
  fileSizeLock_ = fileSizeLock;
  // This has to come first, as the lines below read the document's size and resolution that it
  // takes over.
  SetUpSizes(document);
  // The document's value is 16.16 fixed point, so 4718592 becomes 72.0.
  resolution_ = double(resolution0_) / 65536;
  resolutionUnit_->SetUnit(document->ResolutionUnit(), false);
  ShowCurrentSizes();
  ShowSide(widthUnit_, width_);
  ShowSide(heightUnit_, height_);
  ShowResolution(resolution_);
  link_ = setupLink_ = fileSizeLock ? 3 : 2;
  keptFileSize_ = fileSizeLock;
  proportions_->SetChecked(true, false);
  fileSize_->SetChecked(fileSizeLock, false);
  fileSize_->SetDimmed(false, false);
  indicator_->SetState(link_, false);
  UpdateResolutionRange();
  UpdateSize();
  // Cleared last, so that events from filling the fields do not count as edits.
  dirty_ = false;
}

void TImageSizeDialog::ShowCurrentSizes() {
  ShowCurrentLengths();
  CountedString text;
  FormatFixedForDisplay(text, resolution0_, resolutionUnit_->GetUnit(), 0);
  currentResolution_->SetText(text, IsVisibleInTree());
}

void TImageSizeDialog::ShowSide(TImageSizeUnit* unit, double pixels) { ShowSideAt(unit, pixels, resolution_); }

void TImageSizeDialog::ShowResolution(double resolution) {
  // While showing_ is on, DoEvent ignores value-set events, so a number written by the dialog
  // itself does not come back as a change of resolution.
  const TShowing showing(showing_);
  resolutionUnit_->SetValueInBaseUnit(nullptr, resolution, IsVisibleInTree());
  resolutionUnit_->StoreValue();
}

bool TImageSizeDialog::FieldValue(TImageSizeUnit* unit, double& value) { return FieldInBaseUnit(unit, value); }

void TImageSizeDialog::SideChanged(bool width) {
  TImageSizeUnit* unit = width ? widthUnit_ : heightUnit_;
  TImageSizeUnit* other = width ? heightUnit_ : widthUnit_;
  double& side = width ? width_ : height_;
  double& otherSide = width ? height_ : width_;
  const double reference = width ? width0_ : height0_;
  const double otherReference = width ? height0_ : width0_;
  double v = 0;
  // A field that cannot be read leaves the sides and the resolution as they were.
  if (!FieldValue(unit, v)) return;
  if (link_ == 3) {
    // The pixels stay: a physical length sets the resolution, and the other
    // side's length follows it, so that every field agrees with the pixels
    // (also after the field put the closest value in place of one out of
    // range). The range goes with the new lengths before the resolution is
    // shown in it.
    if (IsPhysical(unit) && v > 0) {
      // With 600 pixels and 2 inches entered, the resolution becomes 300.
      const double resolution = reference / v;
      // The tolerance keeps a value that merely comes back from the field from starting another
      // round of updates.
      if (std::abs(resolution - resolution_) > 1e-9) {
        resolution_ = resolution;
        if (IsPhysical(other)) ShowSide(other, otherSide);
        UpdateResolutionRange();
        ShowResolution(resolution_);
      }
    }
    return;
  }
  // For a document 800 pixels wide, 50 percent gives 400. A length is in inches, so 2 at a
  // resolution of 300 gives 600. The side stays a real number here and is made whole only in
  // GetRequest.
  if (unit->GetUnit() == kPercentUnit)
    side = v * reference / 100;
  else if (unit->GetUnit() == kPixelUnit)
    side = v;
  else
    side = v * resolution_;
  side = std::clamp(side, 1.0, kMaximumImageSide);
  dirty_ = true;
  if (link_ != 1) {
    // The ratio comes from the document's own size, not from the current fields, so repeated edits
    // do not pile up rounding: 800 by 600 with a new width of 400 gives 300. If the clamp takes
    // effect, the proportions give way to the limit.
    otherSide = std::clamp(otherReference / reference * side, 1.0, kMaximumImageSide);
    ShowSide(other, otherSide);
  }
}

void TImageSizeDialog::ResolutionChanged() {
  double value = 0;
  if (!FieldInBaseUnit(resolutionUnit_, value) || value <= 0) return;
  resolution_ = value;
  dirty_ = true;
  // The pixels are fixed, so only the fields that show lengths are rewritten.
  if (link_ == 3) {
    for (TImageSizeUnit* unit : {widthUnit_, heightUnit_})
      if (IsPhysical(unit)) ShowSide(unit, unit == widthUnit_ ? width_ : height_);
    return;
  }
  // With linked sides in mixed units, the side in pixels or percent holds and the other side's
  // length is shown anew. The next test is the mirror case.
  if (link_ == 2 && UsesPercentOrPixels(widthUnit_) && IsPhysical(heightUnit_)) {
    ShowSide(heightUnit_, height_);
    return;
  }
  if (link_ == 2 && UsesPercentOrPixels(heightUnit_) && IsPhysical(widthUnit_)) {
    ShowSide(widthUnit_, width_);
    return;
  }
  // Otherwise the lengths hold and the pixels follow: 2 inches going from 72 to 300 turns 144
  // pixels into 600. A side in pixels or percent is left alone.
  for (TImageSizeUnit* unit : {widthUnit_, heightUnit_}) {
    double length = 0;
    if (!IsPhysical(unit) || !FieldValue(unit, length)) continue;
    (unit == widthUnit_ ? width_ : height_) = SidePixels(length * resolution_);
  }
}

void TImageSizeDialog::SetLink(int16_t state) {
  const int16_t old = link_;
  link_ = state;
  // Sides edited freely may have lost the document's proportions, and edited pixels contradict a
  // fixed file size, so a tighter link starts again from the original size. The resolution is
  // kept, and loosening the link changes no value.
  if (link_ > old) {
    // More linked than before: back to the document's pixels.
    width_ = width0_;
    height_ = height0_;
    ShowSide(widthUnit_, width_);
    ShowSide(heightUnit_, height_);
    ShowResolution(resolution_);
    if (IsVisibleInTree()) HandleItem(resolutionField_);
  }
  indicator_->SetState(link_, IsVisibleInTree());
  // Must follow the change of link_, because the lower limit applies only in state 3.
  UpdateResolutionRange();
}

void TImageSizeDialog::LinkChanged(TCheckBox* box) {
  if (box == proportions_) {
    // The file size box can be on only while proportions are on. Its last setting waits in
    // keptFileSize_ and returns when proportions are checked again.
    if (proportions_->IsChecked()) {
      fileSize_->SetDimmed(false, IsVisibleInTree());
      fileSize_->SetChecked(keptFileSize_, IsVisibleInTree());
      SetLink(keptFileSize_ ? 3 : 2);
    } else {
      // Read before the box is cleared on the next line, or the setting would be lost.
      keptFileSize_ = fileSize_->IsChecked();
      fileSize_->SetChecked(false, IsVisibleInTree());
      fileSize_->SetDimmed(true, IsVisibleInTree());
      SetLink(1);
    }
  } else {
    keptFileSize_ = fileSize_->IsChecked();
    SetLink(fileSize_->IsChecked() ? 3 : 2);
  }
}

void TImageSizeDialog::ReleaseSizeLock() {
  if (link_ != 3) return;
  fileSize_->SetChecked(false, IsVisibleInTree());
  // Forgotten as well, so that switching proportions off and on does not bring the lock back.
  keptFileSize_ = false;
  link_ = 2;
  indicator_->SetState(link_, IsVisibleInTree());
}

void TImageSizeDialog::UnitChanged(TView* source) {
  if (source == resolutionUnit_) {
    CountedString text;
    FormatFixedForDisplay(text, resolution0_, resolutionUnit_->GetUnit(), 0);
    currentResolution_->SetText(text, IsVisibleInTree());
    // A number the user typed is kept and read in the new unit, while an untouched field is
    // converted to show the same resolution.
    if (resolutionField_->WasEdited())
      ResolutionChanged();
    else {
      ShowResolution(resolution_);
    }
    return;
  }
  auto* unit = static_cast<TImageSizeUnit*>(source);
  const bool width = unit == widthUnit_;
  ShowCurrentSizes();
  // The same choice for a side: a typed 2 stays 2 and now means the new unit, while an untouched 2
  // inches turns into 5.08 centimetres.
  if (unit->GetNumberField()->WasEdited())
    SideChanged(width);
  else
    ShowSide(unit, width ? width_ : height_);
  UpdateResolutionRange();
}

void TImageSizeDialog::UpdateResolutionRange() {
  double width = 0, height = 0;
  // If either side cannot be read, the previous limits stay in force.
  if (!FieldValue(widthUnit_, width) || !FieldValue(heightUnit_, height)) return;
  double pixels = 0, maximum = 0, minimum = 0;
  bool bounded = false;
  const double r0 = double(resolution0_) / 65536;
  for (auto [unit, value, reference] :
       {std::tuple{widthUnit_, width, double(width0_)}, std::tuple{heightUnit_, height, double(height0_)}}) {
    if (unit->GetUnit() == kPixelUnit) {
      pixels = std::max(pixels, value);
      continue;
    }
    // Percent is measured at the document's own resolution: 50 percent of 600 pixels at 300 is 1
    // inch.
    const double inches = unit->GetUnit() == kPercentUnit ? value / 100 * reference / r0 : value;
    if (inches <= 0) continue;
    // The resolution at which this length would reach the largest side allowed. The smaller result
    // of the two sides wins.
    const double most = kMaximumImageSide / inches;
    maximum = bounded ? std::min(maximum, most) : most;
    bounded = true;
    // With fixed pixels a lower resolution means a longer side. This bound stops the length at
    // what the largest side would measure at the document's resolution, cut to a whole number.
    if (link_ == 3) minimum = std::max(minimum, reference * std::floor(r0) / kMaximumImageSide);
  }
  // When neither side gives a length to bound the resolution, 0 is passed as the maximum.
  resolutionUnit_->SetLimits(int16_t(std::min(pixels, kMaximumImageSide)), minimum, bounded ? maximum : 0);
}

void TImageSizeDialog::UpdateSize() {
  double w = 0, h = 0, r = 0;
  // One unreadable field is enough to pass false, even though width_ and height_ still hold their
  // last good values.
  ShowNewSize(FieldValue(widthUnit_, w) && FieldValue(heightUnit_, h) && FieldInBaseUnit(resolutionUnit_, r));
}

void TImageSizeDialog::ApplyAutoResolution() {
  Fixed v = 0;
  if (!RunAutoResolution(v)) return;
  // In unit 1 the result is rounded to a whole number: 133.5 becomes 134. The sum is done in 64
  // bits so that adding the half cannot overflow, and the cap is 32767.
  if (resolutionUnit_->GetUnit() == 1) v = Fixed(std::min<int64_t>((int64_t(v) + 0x8000) & ~int64_t(0xFFFF), 0x7FFF0000));
  // The lock goes first; in state 3 ResolutionChanged would alter the lengths instead of the
  // pixels. The call is made directly because ShowResolution holds back the field's own event, and
  // it reads the field, so the value must already be shown.
  ReleaseSizeLock();
  ShowResolution(double(v) / 65536);
  ResolutionChanged();
  HandleItem(resolutionField_);
}

int32_t TImageSizeDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Until Setup has given the dialog a document, events go straight to the base class.
  if (document_ != nullptr) {
    const bool lengthField = source == widthField_ || source == heightField_;
    const bool percentOrPixels = UsesPercentOrPixels(widthUnit_) || UsesPercentOrPixels(heightUnit_);
    // Typing marks the dialog as changed and may release the lock, but the number itself is taken
    // up only when the field reports a new value.
    if (code == kTextChangedEvent) {
      dirty_ = true;
      if (lengthField && percentOrPixels) ReleaseSizeLock();
    } else if (code == kFieldValueChangedEvent || (code == kFieldValueSetEvent && !showing_)) {
      // A value typed, or one the field put in place of a value out of range.
      if (lengthField && percentOrPixels) ReleaseSizeLock();
      // The lock has been released by now where needed; in state 3 SideChanged would discard a
      // pixel or percent value.
      if (source == widthField_) SideChanged(true);
      if (source == heightField_) SideChanged(false);
      if (source == resolutionField_) ResolutionChanged();
      UpdateResolutionRange();
    } else if (code == kCheckBoxHitEvent && (source == proportions_ || source == fileSize_)) {
      LinkChanged(static_cast<TCheckBox*>(source));
    } else if (code == kButtonHitEvent && source == auto_) {
      ApplyAutoResolution();
    } else if (code == kUnitChangedEvent && (source == widthUnit_ || source == heightUnit_ || source == resolutionUnit_)) {
      UnitChanged(static_cast<TView*>(source));
    }
    UpdateSize();
  }
  return TTGDialog::DoEvent(code, source, data);
}

int32_t TImageSizeDialog::DoMenuCommand(CommandNumber command) {
  const TImageDocument* open = DocumentOfWindowCommand(command);
  if (open == nullptr) return TTGDialog::DoMenuCommand(command);
  // That document's resolution, and its size in the ruler unit; no links.
  resolution_ = double(open->Resolution()) / 65536;
  resolutionUnit_->SetUnit(open->ResolutionUnit(), true);
  ShowResolution(resolution_);
  TakeSizeOf(*open);
  ShowCurrentSizes();
  ShowSide(widthUnit_, width_);
  ShowSide(heightUnit_, height_);
  // Kept so that checking proportions again restores the choice. The links come off because the
  // other document's sides need not have this one's proportions.
  keptFileSize_ = fileSize_->IsChecked();
  proportions_->SetChecked(false, true);
  fileSize_->SetChecked(false, true);
  fileSize_->SetDimmed(true, true);
  link_ = 1;
  indicator_->SetState(1, true);
  UpdateResolutionRange();
  UpdateSize();
  return 1;
}

void TImageSizeDialog::DoReset() {
  if (document_ == nullptr) return;
  // Starts over with the lock setting the dialog was opened with, not the one now shown.
  Setup(document_, fileSizeLock_);
  if (IsVisibleInTree()) ForceRedraw();
}

ImageSizeRequest TImageSizeDialog::GetRequest() {
  ImageSizeRequest request;
  request.width = int16_t(SidePixels(width_));
  request.height = int16_t(SidePixels(height_));
  // Limited while still a real number, since converting a value beyond 32 bits would be undefined.
  // A resolution of 72.5 becomes 4751360.
  const double fixed = std::clamp(double(RoundHalfAway(resolution_ * 65536)), -2147483647.0, 2147483647.0);
  request.resolution = int32_t(fixed);
  request.resolutionUnit = resolutionUnit_->GetUnit();
  // Reading the request also stores the lock, which RunImageSizeDialog hands to the next Setup.
  ResizePrefsUnit().fileSizeLock = fileSize_->IsChecked();
  return request;
}

// ---------------------------------------------------------------------------
// Running Image Size

TDialogPosition& ImageSizeDialogPosition() {
  static TDialogPosition position(FourCC("iszL"));
  return position;
}

void DoResizeImage(TView* view, const ImageSizeRequest& request) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  const LongRect& bounds = document->BoundsRef();
  // A request that changes nothing posts no command. The resolution is compared in its 16.16 form,
  // and a different display unit alone counts as a change.
  if (request.height == bounds.bottom - bounds.top && request.width == bounds.right - bounds.left &&
      request.resolution == document->Resolution() && request.resolutionUnit == document->ResolutionUnit())
    return;
  PostImageCommand(NewResizeImageCommand(document, request));
}

void RunImageSizeDialog(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  TResizePrefsUnit& unit = ResizePrefsUnit();
  // Declared outside the block so that it outlives the window, which is gone before the command is
  // posted.
  ImageSizeRequest request;
  {
    TTemplateWindow window(kImageSizeDialogTemplate);
    auto* dialog = dynamic_cast<TImageSizeDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->Setup(document, unit.fileSizeLock);
    ImageSizeDialogPosition().PoseModalExpectOK(dialog);
    request = dialog->GetRequest();
  }
  DoResizeImage(view, request);
}
