/*
 * Shows an angle as a line on a dial, turns mouse positions into whole degrees and keeps a number
 * field in step. While tracking, the picker stores the new angle and then sends an event from
 * itself; once that reaches the dialog, the link attached there copies the angle to the field. An
 * edit in the field takes the opposite way through the same link.
 */
#include "framework/controls/AnglePicker.h"

#include <cmath>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"

namespace {
constexpr double kDegreesPerRadian = 57.29577951471995;
}  // namespace

int16_t TAnglePicker::Wrapped(int16_t angle) const {
  int32_t a = angle;
  // Whole spans are added or taken off until the angle fits: in -180..180, 190 becomes -170 and
  // 270 becomes -90. Both ends are kept as they are. An empty or reversed range has no positive
  // span, and the loops would not end, so the angle is then returned unchanged.
  const int32_t span = int32_t(maximum_) - minimum_;
  if (span > 0) {
    while (a > maximum_) a -= span;
    while (a < minimum_) a += span;
  }
  return int16_t(a);
}

void TAnglePicker::SetFullLine(bool flag, bool redraw) {
  fullLine_ = flag;
  if (redraw) Redraw(kRedrawInvalidate);
}

void TAnglePicker::SetAngle(int16_t angle, bool redraw) {
  angle_ = Wrapped(angle);
  if (redraw) Redraw(kRedrawInvalidate);
}

int16_t TAnglePicker::TakeAngle() {
  // Reading the angle uses up the change: the previous angle is cleared until TrackStep records
  // another one.
  previous_ = kNoAngle;
  lastRead_ = angle_;
  return angle_;
}

int16_t TAnglePicker::GetAngle() {
  int16_t a = TakeAngle();
  // A line through the centre looks the same after half a turn, so 120 becomes -60 and -135
  // becomes 45, while 90 and -90 stay.
  if (fullLine_) {
    if (a < -90) a = int16_t(a + 180);
    if (a > 90) a = int16_t(a - 180);
  }
  return a;
}

TAnglePicker::DialGeometry TAnglePicker::GetDialGeometry() const {
  const ShortRect r = GetExtentInWindow();
  DialGeometry g{};
  g.centreV = int16_t(r.top + (r.bottom - r.top) / 2);
  g.centreH = int16_t(r.left + (r.right - r.left) / 2);
  // Taken from the width alone: a width of 41 puts the centre 20 from the left and gives a radius
  // of 19.
  g.radius = int16_t(g.centreH - r.left - 1);
  return g;
}

void TAnglePicker::Draw(const LongRect&) {
  const DialGeometry g = GetDialGeometry();
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  SetPortPenSize(2, 2);
  FrameOvalInRect(GetExtentInWindow());
  SetPortPenSize(3, 3);
  // Starting one pixel up and left centres the 3-pixel pen on the dial's centre, and the line of
  // no length leaves a dot.
  MovePenTo(int16_t(g.centreH - 1), int16_t(g.centreV - 1));
  DrawLineBy(0, 0);
  SetPortPenSize(1, 1);
  const double a = angle_ / kDegreesPerRadian;
  // With radius 20 and 60 degrees, dh is 10 and dv is 17. Vertical coordinates grow downwards, so
  // dv is subtracted below to make positive angles point up.
  const int16_t dh = int16_t(RoundHalfAway(g.radius * std::cos(a)));
  const int16_t dv = int16_t(RoundHalfAway(g.radius * std::sin(a)));
  if (fullLine_)
    MovePenTo(int16_t(g.centreH - dh), int16_t(g.centreV + dv));
  else
    MovePenTo(g.centreH, g.centreV);
  DrawLineTo(int16_t(g.centreH + dh), int16_t(g.centreV - dv));
  RestorePortPenState(saved);
}

void TAnglePicker::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  const DialGeometry g = GetDialGeometry();
  const ShortPoint p = LocalToWindowPoint(current);
  // The vertical difference is reversed for the same reason as in Draw: straight up gives 90,
  // straight left 180.
  double degrees = std::atan2(double(g.centreV - p.v), double(p.h - g.centreH)) * kDegreesPerRadian;
  int32_t angle = RoundHalfAway(degrees);
  // Shift snaps to multiples of 15: 52 becomes 45 and 53 becomes 60.
  if (QueryShiftKeyState()) angle = RoundHalfAway(angle / 15.0) * 15;
  const int16_t wrapped = Wrapped(int16_t(angle));
  if (wrapped != angle_) {
    previous_ = angle_;
    angle_ = wrapped;
    InvalidateRect(GetExtent());
    // Sent after angle_ is set, because the link reads the angle back from the picker.
    HandleEvent(kAngleTrackedEvent, this, nullptr);
  }
  if (phase == 2) HandleEvent(kAngleReleasedEvent, this, nullptr);
}

void TAnglePickerLink::SetAngle(int16_t angle, bool redraw) {
  picker_->SetAngle(angle, redraw);
  field_->SetValue(angle, redraw);
}

int16_t TAnglePickerLink::GetAngle() { return picker_->GetAngle(); }

int32_t TAnglePickerLink::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kFieldValueChangedEvent && source == field_) {
    // Set without a redraw; the dial is invalidated below only if it can take the drawing focus,
    // which then goes back to the field.
    picker_->SetAngle(int16_t(field_->GetValue()), false);
    if (picker_->FocusDrawing()) {
      picker_->InvalidateRect(picker_->GetExtent());
      field_->FocusDrawing();
    }
  } else if (code == kAngleTrackedEvent && source == picker_) {
    // GetAngle rather than Angle, so a full-line dial gives the field a value folded into -90..90.
    field_->SetValue(picker_->GetAngle(), true);
  } else if (code == kAngleReleasedEvent) {
    field_->SelectAll();
  }
  // Passed on in every case, so later behaviours and the dialog itself still get the event.
  return TAttachedHandler::HandleEvent(code, source, data);
}

TAnglePickerLink* NewAnglePickerLink(TView* dialog, FourCharCode pickerId, FourCharCode fieldId, bool axis) {
  auto* picker = dynamic_cast<TAnglePicker*>(dialog->FindSubView(pickerId));
  // The cast gives null for a missing view or another type; the class ID also turns away a derived
  // class that reports its own.
  if (picker == nullptr || picker->GetClassID() != kAnglePickerClassID) RaiseFailure(kGeneralErr, 0);
  auto* field = dynamic_cast<TFixedPoint*>(dialog->FindSubView(fieldId));
  if (field == nullptr || field->GetClassID() != kFixedPointClassID) RaiseFailure(kGeneralErr, 0);
  auto* link = new TAnglePickerLink(picker, field);
  link->SetIdentifier(kAngleLinkIdentifier);
  dialog->AttachHandler(link);
  field->SetDecimals(0);
  // Wider than the dial's range on purpose of entry: a typed 270 is accepted and the picker wraps
  // it.
  field->SetRange(-360, 360);
  field->SetActive(true);
  if (axis)
    picker->SetAngleRange(-90, 90);
  else
    picker->SetAngleRange(-180, 180);
  picker->SetFullLine(axis, false);
  return link;
}
