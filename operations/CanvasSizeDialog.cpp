/*
 * Lets the user choose a new canvas size and the grid cell where the old image sits, then posts a
 * command for it. The size is held in pixels as width_ and height_; the two fields are views of it
 * in their current units. Field events turn typed numbers into pixels, while unit changes, Reset
 * and picking another open document write the pixels back into the fields. RunCanvasSizeDialog
 * fills the dialog through Setup, repeats it while the user declines a cut, and reads the result
 * with GetRequest.
 */
#include "operations/CanvasSizeDialog.h"

#include <algorithm>
#include <cmath>

#include "framework/commands/ApplicationServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/TrackingCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/SizeDialogCounter.h"
#include "imagedata/document/SizeDialogFields.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/SizeText.h"

// ---------------------------------------------------------------------------
// The placement grid

int16_t TPlacementIndicator::CellSize() const {
  // Neighbouring cells share a frame line, so one pixel is taken off before dividing by three. A
  // 40 pixel view gives (40 - 1) / 3 = 13. The minimum of 1 keeps CellAt from dividing by zero in
  // a tiny view.
  const LongRect r = GetExtent();
  return int16_t(std::max<int32_t>(1, std::min((r.right - r.left - 1) / 3, (r.bottom - r.top - 1) / 3)));
}

ShortRect TPlacementIndicator::CellRect(int16_t row, int16_t column) const {
  const ShortRect r = GetExtentInWindow();
  const int16_t s = CellSize();
  // Each cell is one pixel larger than the step, so frames overlap: with a step of 13 the columns
  // span 0..14, 13..27 and 26..40.
  const int16_t top = int16_t(r.top + s * (row - 1)), left = int16_t(r.left + s * (column - 1));
  return {top, left, int16_t(top + s + 1), int16_t(left + s + 1)};
}

void TPlacementIndicator::Draw(const LongRect&) {
  for (int16_t row = 1; row <= 3; ++row)
    for (int16_t column = 1; column <= 3; ++column) {
      const ShortRect cell = CellRect(row, column);
      FrameShortRect(cell);
      const ShortRect inside{int16_t(cell.top + 1), int16_t(cell.left + 1), int16_t(cell.bottom - 1),
                             int16_t(cell.right - 1)};
      if (row == row_ && column == column_)
        FillShortRectWithPattern(inside, kGreyPattern);
      else
        FillShortRectWithPattern(inside, kSolidBackPattern);
    }
}

void TPlacementIndicator::SetPlacement(int32_t value, bool redraw) {
  // The low half is read as signed, so 0xFFFF counts as -1 and gives row 1.
  const int32_t row = int16_t(value & 0xFFFF);
  row_ = int16_t(row <= 0 ? 1 : row > 3 ? 3 : row);
  // Compared as unsigned, a negative value lands in column 3. 0x20002 gives row 2, column 2, and 0
  // gives row 1, column 1.
  const uint32_t high = uint32_t(value);
  column_ = int16_t(high < 0x10000 ? 1 : high < 0x30000 ? int16_t(high >> 16) : 3);
  if (redraw) ForceRedraw();
}

void TPlacementIndicator::CellAt(LongPoint point, int16_t& row, int16_t& column) const {
  const LongRect r = GetExtent();
  const int16_t s = CellSize();
  // The clamp keeps a drag outside the grid on the nearest cell, and also takes in the last pixel:
  // with cells of 13, offset 39 gives 39 / 13 + 1 = 4, which becomes 3.
  row = int16_t(std::clamp((point.v - r.top) / s + 1, 1, 3));
  column = int16_t(std::clamp((point.h - r.left) / s + 1, 1, 3));
}

void TPlacementIndicator::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  TControl::MakeMouseCommand(point, event, extra);
}

void TPlacementIndicator::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  if (phase != kTrackBegin && phase != kTrackContinue && phase != kTrackEnd) return;
  int16_t row = 0, column = 0;
  CellAt(current, row, column);
  // Redrawing just when the cell changes avoids flicker while the mouse moves within one cell.
  if (row == row_ && column == column_) return;
  SetPlacement(int32_t(row) | (int32_t(column) << 16), true);
}

// ---------------------------------------------------------------------------
// The dialog

void TCanvasSizeDialog::SetUpItems() {
  TTGDialog::SetUpItems();
  SetUpSizeItems();
  // Setup and GetRequest use placement_ without a null test, so both must come after this.
  placement_ = SizeDialogItem<TPlacementIndicator>(*this, FourCC("plac"));
}

void TCanvasSizeDialog::Setup(TImageDocument* document) {
  SetUpSizes(document);
  ShowCurrentLengths();
  ShowSide(widthUnit_, width_);
  ShowSide(heightUnit_, height_);
  // Row 2, column 2: the old image starts centred.
  placement_->SetPlacement(2 | (2 << 16), false);
  UpdateSize();
  // Cleared last, so nothing done while the fields are filled leaves the dialog marked as changed.
  dirty_ = false;
}

void TCanvasSizeDialog::ShowSide(TImageSizeUnit* unit, double pixels) {
  // The resolution is 16.16 fixed point: 72 is stored as 4718592.
  ShowSideAt(unit, pixels, double(resolution0_) / 65536);
}

void TCanvasSizeDialog::SideChanged(TImageSizeUnit* unit) {
  double v = 0;
  // Text that does not read as a number leaves the last good size in place.
  if (!FieldInBaseUnit(unit, v)) return;
  // Percent refers to the size taken at Setup, not to the current one, so 50 with an original 640
  // gives 320 however often it is entered. For a physical unit, 2 at a resolution of 72 gives 144
  // pixels.
  const double reference = unit == widthUnit_ ? width0_ : height0_;
  double pixels = v;
  if (unit->GetUnit() == kPercentUnit)
    pixels = v * reference / 100;
  else if (unit->GetUnit() != kPixelUnit)
    pixels = v * double(resolution0_) / 65536;
  (unit == widthUnit_ ? width_ : height_) = std::clamp(pixels, 1.0, kMaximumImageSide);
}

void TCanvasSizeDialog::UpdateSize() {
  double w = 0, h = 0;
  // The two numbers are thrown away; what counts is whether both fields can be read.
  ShowNewSize(FieldInBaseUnit(widthUnit_, w) && FieldInBaseUnit(heightUnit_, h));
}

int32_t TCanvasSizeDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Events that arrive before Setup has supplied a document go straight to the base class.
  if (document_ != nullptr) {
    if (code == kTextChangedEvent) {
      // The text is not read yet; the size follows when the field reports its value.
      dirty_ = true;
    } else if ((code == kFieldValueChangedEvent || (code == kFieldValueSetEvent && !showing_)) &&
               (source == widthField_ || source == heightField_)) {
      // A value typed, or one the field put in place of a value out of range.
      SideChanged(source == widthField_ ? widthUnit_ : heightUnit_);
    } else if (code == kUnitChangedEvent && (source == widthUnit_ || source == heightUnit_)) {
      auto* unit = static_cast<TImageSizeUnit*>(source);
      ShowCurrentLengths();
      // A number the user typed keeps its digits and takes the new unit, so the size changes. An
      // untouched one keeps its size and is rewritten: 144 pixels at a resolution of 72 becomes 2
      // inches.
      if (unit->GetNumberField()->WasEdited())
        SideChanged(unit);
      else
        ShowSide(unit, unit == widthUnit_ ? width_ : height_);
    }
    UpdateSize();
  }
  // Events handled above still reach the base class.
  return TTGDialog::DoEvent(code, source, data);
}

int32_t TCanvasSizeDialog::DoMenuCommand(CommandNumber command) {
  // Null means the command does not stand for an open document, so it goes to the base class.
  const TImageDocument* open = DocumentOfWindowCommand(command);
  if (open == nullptr) return TTGDialog::DoMenuCommand(command);
  // That document's size in the ruler unit (its resolution is not taken).
  TakeSizeOf(*open);
  ShowCurrentLengths();
  ShowSide(widthUnit_, width_);
  ShowSide(heightUnit_, height_);
  UpdateSize();
  return 1;
}

void TCanvasSizeDialog::DoReset() {
  if (document_ == nullptr) return;
  // Reset covers sizes and units; the chosen grid cell stays.
  width_ = width0_;
  height_ = height0_;
  widthUnit_->SetUnit(DefaultLengthUnit(), true);
  heightUnit_->SetUnit(DefaultLengthUnit(), true);
  ShowCurrentLengths();
  ShowSide(widthUnit_, width_);
  ShowSide(heightUnit_, height_);
  HandleItem(widthField_);
  UpdateSize();
}

CanvasSizeRequest TCanvasSizeDialog::GetRequest() {
  CanvasSizeRequest request;
  request.width = int16_t(SidePixels(width_));
  request.height = int16_t(SidePixels(height_));
  request.verticalAnchor = placement_->Row();
  request.horizontalAnchor = placement_->Column();
  return request;
}

TDialogPosition& CanvasSizeDialogPosition() {
  // Made at the first call, which RegisterCanvasSizeDialog makes for that effect alone.
  static TDialogPosition position(FourCC("cszL"));
  return position;
}

void RunCanvasSizeDialog(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  CanvasSizeRequest request;
  {
    // The block ends the window's life before the command is posted; the request is declared
    // outside so that it survives.
    TTemplateWindow window(kCanvasSizeDialogTemplate);
    auto* dialog = dynamic_cast<TCanvasSizeDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->Setup(document);
    const LongRect& bounds = document->BoundsRef();
    // Setup is not run again, so a declined alert brings the dialog back with the values the user
    // entered.
    for (;;) {
      CanvasSizeDialogPosition().PoseModalExpectOK(dialog);
      request = dialog->GetRequest();
      // One side smaller than the image is enough to ask: 600 x 500 for a 640 x 480 image does.
      if (request.width >= bounds.right - bounds.left && request.height >= bounds.bottom - bounds.top) break;
      // Part of the image would be cut off: item 1 goes on, any other
      // shows the dialog again.
      const FailureAlertServices& alerts = FailureServices();
      // Without an alert service the cut is accepted as if item 1 had been chosen.
      if (!alerts.runAlert || alerts.runAlert(kCanvasCutsImageAlert) == 1) break;
    }
  }
  const LongRect& bounds = document->BoundsRef();
  // With the size unchanged the chosen cell has no effect, and no command is posted.
  if (request.width == bounds.right - bounds.left && request.height == bounds.bottom - bounds.top) return;
  PostImageCommand(NewCanvasSizeCommand(view, request));
}

void RegisterCanvasSizeDialog() {
  RegisterObjectClass<TCanvasSizeDialog>("TCanvasSizeDialog");
  RegisterObjectClass<TPlacementIndicator>("TPlacementIndicator");
  CanvasSizeDialogPosition();
}
