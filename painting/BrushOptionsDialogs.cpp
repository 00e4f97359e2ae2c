/*
 * Runs the option dialogs of computed and sampled brushes, including the editor in which angle and
 * roundness are dragged. Each EditOptions loads a dialog from the brush, runs it modally and
 * stores the result back. In the computed dialog, the shape editor and number fields update each
 * other through events, and most changes only set a flag that the next idle turns into a preview
 * update. The preview shows a private copy, so the brush itself stays unchanged until the dialog
 * is accepted. Both dialogs keep the spacing's number when spacing is switched off, by storing it
 * negated.
 */
#include "painting/BrushOptionsDialogs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "framework/controls/Button.h"
#include "framework/controls/EditSlider.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/views/ClassRegistry.h"
#include "painting/ComputedBrush.h"
#include "painting/SampledBrush.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"

namespace {

constexpr uint16_t kApplicationTexts = 1002;
constexpr uint16_t kScaleBeforeItem = 14, kScaleAfterItem = 15;
constexpr uint32_t kPreviewNoticeTicks = 14;
constexpr int16_t kHandleSide = 5;
// The diameter and spacing sliders' knots (track position, value).
constexpr std::array<std::array<int32_t, 2>, 4> kSizeKnots{{{101, 102}, {150, 200}, {180, 500}, {199, 975}}};

constexpr double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Eighths of a pixel to pixels.
int32_t EighthsToPixels(double eighths) { return int32_t(std::lround(eighths) + 4) / 8; }

int32_t Round(double value) { return int32_t(std::lround(value)); }

CountedString ApplicationText(uint16_t item) {
  CountedString text = ListString(kApplicationTexts, item);
  // A placeholder item reads as nothing.
  if (text.Length() == 1 && text.View()[0] == '\x01') return CountedString();
  return text;
}

// A command without text leaves the dialog the title it already has.
void TitleFromCommand(TTGDialog* dialog, CommandNumber command) {
  CountedString title;
  GetCommandText(command, title);
  StripKnownSuffix(title);
  if (title.Length() > 0) dialog->SetTitle(title);
}

void AddSizeKnots(TEditSlider* slider) {
  if (slider == nullptr || slider->Slider() == nullptr) return;
  for (const auto& knot : kSizeKnots) slider->Slider()->InsertBreakpoint(knot[0], knot[1]);
}

}  // namespace

// Made on the first call and kept for the program's run, so each opening of the dialog uses the
// same position object.
TDialogPosition& ComputedOptionsPosition() {
  static TDialogPosition position(FourCC("cboL"));
  return position;
}

TDialogPosition& SampledOptionsPosition() {
  static TDialogPosition position(FourCC("sboL"));
  return position;
}

// ---------------------------------------------------------------------------
// Shape editor

TShapeEditor::Geometry TShapeEditor::Compute(int32_t radius, int16_t angle, int16_t roundness) {
  Geometry g;
  // The half axes are in eighths of a pixel, so that rounding happens late: radius 20 at roundness
  // 50 gives a = 160 and b = 80.
  const double a = 8.0 * radius, b = 8.0 * radius * roundness / 100.0;
  const double c = std::cos(Radians(angle)), s = std::sin(Radians(angle));
  for (int i = 0; i < 36; ++i) {
    const double t = Radians(i * 10);
    // The ellipse in polar form, r = ab / sqrt(b² cos² t + a² sin² t), with the sine replaced by
    // the cosine. At 0 degrees it gives a, at 90 degrees b. With roundness 0 the denominator
    // becomes 0 along the long axis, and r is then taken as 0 instead of dividing.
    const double denominator = std::cos(t) * std::cos(t) * (b * b - a * a) + a * a;
    const double r = denominator > 0 ? double(Round(a * b / std::sqrt(denominator))) : 0.0;
    double x = r * std::cos(t), y = r * std::sin(t);
    // A circle looks the same at every angle, so turning it is skipped.
    if (roundness != 100) {
      const double rx = x * c - y * s, ry = x * s + y * c;
      x = rx;
      y = ry;
    }
    g.outline[size_t(i)] = {EighthsToPixels(y), EighthsToPixels(x)};
  }
  // The short axis, at right angles to the long one.
  const double hx = -b * s, hy = b * c;
  g.handles[0] = {EighthsToPixels(hy), EighthsToPixels(hx)};
  // Negating the first handle, rather than rounding a second one, keeps the two exactly opposite
  // each other.
  g.handles[1] = {-g.handles[0].v, -g.handles[0].h};
  return g;
}

// A handle catches the mouse in a box of 8 by 8 pixels, from 4 before its centre to 3 after, which
// is larger than the dot drawn.
bool TShapeEditor::OnHandle(const Geometry& geometry, LongPoint offset) {
  for (const LongPoint& handle : geometry.handles)
    if (offset.h >= handle.h - 4 && offset.h <= handle.h + 3 && offset.v >= handle.v - 4 && offset.v <= handle.v + 3)
      return true;
  return false;
}

int16_t TShapeEditor::RoundnessAt(LongPoint offset, int16_t angle, int32_t radius, bool shift) {
  // Guards the division by the radius below.
  if (radius <= 0) return 100;
  const double x = offset.h, y = offset.v;
  double along = 0;
  // The tangent used in the other branch is unbounded at a right angle.
  if (angle == 90 || angle == -90) {
    // The short axis lies across: the horizontal offset.
    along = x;
  } else {
    const double t = -std::tan(Radians(angle));
    // Projects the offset on the short axis, whose direction is (-sin, cos). Dividing by sqrt(tan²
    // + 1) multiplies by the cosine's size; its sign does not matter, because only the distance is
    // used.
    along = (y + x * t) / std::sqrt(t * t + 1);
  }
  // Dragging past the circle counts as its edge, which gives 100 percent.
  const int32_t distance = std::min<int32_t>(std::abs(Round(along)), radius);
  // Adding half the radius rounds to the nearest percent: radius 40 and distance 13 give (20 +
  // 1300) / 40 = 33. With shift the result goes to the nearest ten, so 33 becomes 30 and 35
  // becomes 40.
  int32_t value = (radius / 2 + distance * 100) / radius;
  if (shift) value = (value + 5) / 10 * 10;
  return int16_t(std::clamp(value, 0, 100));
}

int16_t TShapeEditor::AngleAt(LongPoint offset, bool shift) {
  // The offset's v grows upwards, as OffsetOf makes it, so angles run anticlockwise from the
  // right: straight up is 90, straight down -90.
  int32_t value = Round(std::atan2(double(offset.v), double(offset.h)) * 180.0 / std::numbers::pi);
  if (shift) value = (value + 7) / 15 * 15;
  return int16_t(value);
}

LongPoint TShapeEditor::Centre() const {
  const LongPoint size = GetSize();
  return {size.v / 2, size.h / 2};
}

// Half the width less a margin of 13 pixels, so a width of 100 gives 37. It is at least 1, which
// keeps the divisions by it valid in a tiny view.
int32_t TShapeEditor::Radius() const { return std::max<int32_t>(1, GetSize().h / 2 - 13); }

LongPoint TShapeEditor::OffsetOf(LongPoint local) const {
  const LongPoint centre = Centre();
  // Rows grow downwards in the view but offsets grow upwards, hence the reversed order for v: with
  // the centre at row 50, row 40 is an offset of 10.
  return {centre.v - local.v, local.h - centre.h};
}

void TShapeEditor::SetAngle(int16_t angle, bool redraw) {
  // Brings the angle into -179 to 180, so each direction has a single value: 190 becomes -170 and
  // -180 becomes 180.
  int32_t a = angle;
  while (a > 180) a -= 360;
  while (a < -179) a += 360;
  angle_ = int16_t(a);
  if (redraw) ForceRedraw();
}

void TShapeEditor::SetRoundness(int16_t roundness, bool redraw) {
  roundness_ = std::clamp<int16_t>(roundness, 0, 100);
  if (redraw) ForceRedraw();
}

void TShapeEditor::Draw(const LongRect&) {
  const LongRect extent = GetExtent();
  Rgb48Color saved;
  // The foreground colour is saved beside the pen state, and both are restored at the end, because
  // drawing changes them in the shared port.
  GetPortForeRGB(saved);
  PenState pen;
  SavePortPenState(pen);
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortForeRGB(face);
  PaintRectWithForeColor(extent.ToShortRect());
  SetPortPenPattern(kGreyPattern);
  SetPortForeRGB({0, 0, 0});
  FrameShortRect(extent.ToShortRect());
  SetPortPenPattern(kSolidForePattern);

  const LongPoint centre = Centre();
  // The reverse of OffsetOf: upward offsets from the centre back to the view's rows and columns.
  auto toLocal = [&](double y, double x) {
    return LongPoint{centre.v - Round(y), centre.h + Round(x)};
  };
  const double c = std::cos(Radians(angle_)), s = std::sin(Radians(angle_));
  // The margin is 5 here and 13 in Radius, so the arrow reaches 8 pixels beyond the outline at
  // full size.
  const double arrow = std::max<int32_t>(1, GetSize().h / 2 - 5);
  const LongPoint from = toLocal(-arrow * s, -arrow * c), to = toLocal(arrow * s, arrow * c);
  MovePenTo(int16_t(from.h), int16_t(from.v));
  DrawLineTo(int16_t(to.h), int16_t(to.v));
  // Holding the control key hides the arrow's head and leaves the plain line.
  if (!QueryControlKeyState()) {
    // Turned 150 degrees either way from the arrow's direction, the two strokes of 6 pixels point
    // back from the tip, 30 degrees off the shaft.
    for (const double turn : {150.0, -150.0}) {
      const double a = Radians(angle_ + turn);
      const LongPoint end = toLocal(arrow * s + 6 * std::sin(a), arrow * c + 6 * std::cos(a));
      MovePenTo(int16_t(to.h), int16_t(to.v));
      DrawLineTo(int16_t(end.h), int16_t(end.v));
    }
  }
  const Geometry g = Compute(Radius(), angle_, roundness_);
  for (const LongPoint& handle : g.handles) {
    const LongPoint at = toLocal(handle.v, handle.h);
    PaintOvalWithPen(ShortRect{int16_t(at.v - kHandleSide / 2), int16_t(at.h - kHandleSide / 2),
                               int16_t(at.v + kHandleSide / 2 + 1), int16_t(at.h + kHandleSide / 2 + 1)});
  }
  const LongPoint first = toLocal(g.outline[0].v, g.outline[0].h);
  MovePenTo(int16_t(first.h), int16_t(first.v));
  // Runs one step past the last point, and the remainder brings that step back to point 0, closing
  // the outline.
  for (size_t i = 1; i <= g.outline.size(); ++i) {
    const LongPoint& p = g.outline[i % g.outline.size()];
    const LongPoint at = toLocal(p.v, p.h);
    DrawLineTo(int16_t(at.h), int16_t(at.v));
  }
  RestorePortPenState(pen);
  SetPortForeRGB(saved);
}

void TShapeEditor::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  // What is dragged is settled at the press and holds for the whole drag, even when the mouse
  // later leaves or crosses a handle. These fields are set before the inherited call because
  // TrackStep relies on them.
  roundnessDrag_ = OnHandle(Compute(Radius(), angle_, roundness_), OffsetOf(point));
  previewPending_ = false;
  lastNotice_ = GetTicks();
  TControl::MakeMouseCommand(point, event, extra);
}

void TShapeEditor::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  const LongPoint offset = OffsetOf(current);
  const bool shift = QueryShiftKeyState();
  if (roundnessDrag_) {
    const int16_t value = RoundnessAt(offset, angle_, Radius(), shift);
    if (value != roundness_) {
      SetRoundness(value, true);
      Notify(kShapeRoundnessChanged);
      previewPending_ = true;
    }
  } else if (offset.h != 0 || offset.v != 0) {
    int16_t value = AngleAt(offset, shift);
    // Rounding can give -180, as for an offset 200 left and 1 down. SetAngle would store that as
    // 180, so without this line the comparison below would find a change at each step.
    if (value == -180) value = 180;
    if (value != angle_) {
      SetAngle(value, true);
      Notify(kShapeAngleChanged);
      previewPending_ = true;
    }
  }
  const uint32_t now = GetTicks();
  // While the mouse moves, preview notices are kept more than 14 ticks apart. The final phase
  // sends a pending one at once, so the preview ends on the last shape.
  if (previewPending_ && (phase == 2 || now - lastNotice_ > kPreviewNoticeTicks)) {
    previewPending_ = false;
    lastNotice_ = now;
    Notify(kShapePreviewUpdate);
  }
  // Sent after the last preview notice, even if the drag changed nothing; the dialog answers by
  // selecting the matching field.
  if (phase == 2) Notify(roundnessDrag_ ? kShapeRoundnessDragEnded : kShapeAngleDragEnded);
}

// ---------------------------------------------------------------------------
// Preview

void TBrushPreview::Draw(const LongRect&) {
  const LongRect extent = GetExtent();
  FillShortRectWithBackColor(extent.ToShortRect());
  Rgb48Color saved;
  GetPortForeRGB(saved);
  SetPortForeRGB({32639, 32639, 32639});
  FrameShortRect(extent.ToShortRect());
  SetPortForeRGB(saved);
  // Without a brush only the frame shows. The inset of one pixel keeps the thumbnail off that
  // frame.
  if (brush_ != nullptr)
    brush_->DrawThumbnail({extent.top + 1, extent.left + 1, extent.bottom - 1, extent.right - 1}, true);
}

// ---------------------------------------------------------------------------
// Computed brush dialog

TComputedOptionsDialog::~TComputedOptionsDialog() {
  // The preview only points at the edited copy, which this dialog owns, so the pointer is cleared
  // before the copy goes.
  if (preview_ != nullptr) preview_->SetBrush(nullptr);
}

void TComputedOptionsDialog::FindItems() {
  shape_ = DialogItemAs<TShapeEditor>(*this, FourCC("shed"));
  angle_ = DialogItemAs<TFixedPoint>(*this, FourCC("angl"));
  roundness_ = DialogItemAs<TFixedPoint>(*this, FourCC("roun"));
  spaced_ = DialogItemAs<TCheckBox>(*this, FourCC("intr"));
  preview_ = DialogItemAs<TBrushPreview>(*this, FourCC("bprv"));
  scaleText_ = DialogItemAs<TStaticText>(*this, FourCC("scal"));
}

void TComputedOptionsDialog::Load(const TComputedBrush& brush) {
  FindItems();
  TBrush* copy = brush.Duplicate();
  if (copy == nullptr) RaiseFailure(kMemFullErr, 0);
  // The dialog takes ownership of the duplicate. The cast relies on a computed brush duplicating
  // as a computed brush.
  edited_.reset(static_cast<TComputedBrush*>(copy));
  // The preview's height without its frame lines, but at least 4 so that very small previews still
  // give a usable cell.
  cell_ = int16_t(std::max<int32_t>(4, preview_->GetSize().h - 2));
  edited_->SetCellSize(cell_);
  shape_->SetAngle(brush.Angle(), false);
  shape_->SetRoundness(brush.Roundness(), false);
  angle_->SetDecimals(0);
  angle_->SetRange(-180, 180);
  angle_->SetActive(true);
  // Taken from the editor and not the brush, so that the field shows the angle already brought
  // into the editor's range.
  angle_->SetValue(shape_->Angle(), false);
  roundness_->SetDecimals(0);
  roundness_->SetRange(0, 100);
  roundness_->SetActive(true);
  roundness_->SetValue(brush.Roundness(), false);
  diameter_ = NewEditSliderItem(this, FourCC("dcls"), 1, 999, brush.Diameter(), 0, true);
  hardness_ = NewEditSliderItem(this, FourCC("hcls"), 0, 100, brush.Hardness(), 0, true);
  const int16_t spacing = brush.Spacing();
  // A spacing that is not positive means off, with its size kept: -25 shows 25 in an inactive
  // slider beside an unchecked box. A spacing of 0 shows as 1.
  spacing_ = NewEditSliderItem(this, FourCC("scls"), 1, 999, std::max<int32_t>(1, std::abs(spacing)), 0, spacing > 0);
  AddSizeKnots(diameter_);
  AddSizeKnots(spacing_);
  // The knots change which track position belongs to a value, so both values are set again once
  // the knots are in.
  diameter_->SetValue(brush.Diameter(), false);
  spacing_->SetValue(std::max<int32_t>(1, std::abs(spacing)), false);
  spaced_->SetChecked(spacing > 0, false);
  preview_->SetBrush(edited_.get());
  UpdatePreview(false);
}

void TComputedOptionsDialog::Store(TComputedBrush& brush) {
  // Text still being typed is taken into the fields' values before they are read.
  for (TFixedPoint* field : {angle_, roundness_})
    if (field != nullptr) field->ParseText();
  const int16_t diameter = int16_t(std::clamp<int32_t>(diameter_->GetValue(), 1, 999));
  const int16_t hardness = int16_t(std::clamp<int32_t>(hardness_->GetValue(), 0, 100));
  int16_t spacing = int16_t(std::clamp<int32_t>(spacing_->GetValue(), 1, 999));
  // The number is stored even when spacing is off; the minus sign marks it as unused, and Load
  // undoes this.
  if (!spaced_->IsChecked()) spacing = int16_t(-spacing);
  int16_t angle = int16_t(std::clamp<int32_t>(angle_->GetValue(), -180, 180));
  // The same rule as in SetAngle: -180 and 180 are one direction, kept as 180.
  if (angle == -180) angle = 180;
  const int16_t roundness = int16_t(std::clamp<int32_t>(roundness_->GetValue(), 0, 100));
  // The brush keeps its own cell size, so storing into the real brush does not give it the
  // preview's.
  brush.Init(spacing, diameter, roundness, angle, hardness, brush.CellSize());
}

void TComputedOptionsDialog::UpdatePreview(bool redraw) {
  if (edited_ == nullptr) return;
  // The copy is refilled from the controls at full size each time, so the scaling below does not
  // build up from one update to the next.
  Store(*edited_);
  const int32_t diameter = edited_->Diameter();
  // Finds the smallest power of two above d, which makes the brush fit the cell less 2 pixels.
  // With a cell of 62 and a diameter of 200, d is 199 / 60 = 3 and the scale 4, so the preview
  // draws (200 + 2) / 4 = 50 pixels. A diameter of 60 gives d = 0 and stays unscaled.
  const int32_t d = (diameter - 1) / std::max<int32_t>(1, cell_ - 2);
  int16_t scale = 1;
  while (scale <= d) scale = int16_t(scale * 2);
  scale_ = scale;
  if (scale == 1) {
    scaleText_->SetText(CountedString(), redraw);
  } else {
    edited_->Init(edited_->Spacing(), int16_t((diameter + scale / 2) / scale), edited_->Roundness(),
                  edited_->Angle(), edited_->Hardness(), cell_);
    // The scale stands between two texts from the string list; at scale 1 the line is emptied
    // instead.
    CountedString text = ApplicationText(kScaleBeforeItem);
    text.Append(std::to_string(scale));
    text.Append(ApplicationText(kScaleAfterItem).View());
    scaleText_->SetText(text, redraw);
  }
  if (redraw) preview_->ForceRedraw();
}

int32_t TComputedOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The branches for one particular control come before the general ones on the same codes, as
  // only the first match runs. After it, the inherited handler still gets the event.
  if (code == kCheckBoxHitEvent && source == spaced_ && spacing_ != nullptr) {
    spacing_->SetActive(spaced_->IsChecked(), true);
    changed_ = true;
  } else if (code == kFieldValueChangedEvent && source == angle_ && shape_ != nullptr) {
    // A typed angle shows in the editor as it is typed, brought into range.
    angle_->ParseText();
    // Blank or malformed text leaves the shape as it was. The value is clamped before the cast, so
    // that a long number cannot wrap around in 16 bits.
    if (angle_->WellFormed() && !angle_->IsBlank())
      shape_->SetAngle(int16_t(std::clamp<int32_t>(angle_->ParsedValue(), -3600, 3600)), true);
    changed_ = true;
  } else if (code == kFieldValueChangedEvent && source == roundness_ && shape_ != nullptr) {
    roundness_->ParseText();
    if (roundness_->WellFormed() && !roundness_->IsBlank())
      shape_->SetRoundness(int16_t(std::clamp<int32_t>(roundness_->ParsedValue(), 0, 100)), true);
    changed_ = true;
  } else if (code == kSliderChangingEvent || code == kFieldValueChangedEvent) {
    changed_ = true;
  } else if (code == kShapeRoundnessChanged && source == shape_) {
    roundness_->SetValue(shape_->Roundness(), true);
    changed_ = true;
  } else if (code == kShapeAngleChanged && source == shape_) {
    angle_->SetValue(shape_->Angle(), true);
    changed_ = true;
  } else if ((code == kShapePreviewUpdate || code == kSliderSettledEvent) && source != spacing_) {
    UpdatePreview(true);
  } else if (code == kShapeRoundnessDragEnded && source == shape_) {
    // With the number selected after the drag, typing replaces it.
    roundness_->SelectAll();
  } else if (code == kShapeAngleDragEnded && source == shape_) {
    angle_->SelectAll();
  }
  return TTGDialog::DoEvent(code, source, data);
}

bool TComputedOptionsDialog::DoIdle(int phase) {
  // Several changes between two idles cost a single preview update. The flag is cleared first, so
  // a change raised during the update is kept for the next idle.
  if (changed_) {
    changed_ = false;
    UpdatePreview(true);
  }
  return TTGDialog::DoIdle(phase);
}

void TComputedBrush::EditOptions(CommandNumber command) {
  TTemplateWindow window(kComputedOptionsTemplate);
  auto* dialog = TemplateDialogAs<TComputedOptionsDialog>(window);
  TitleFromCommand(dialog, command);
  dialog->Load(*this);
  // Only an accepted dialog gets past this call; a cancel leaves the brush unchanged because Store
  // is not reached.
  ComputedOptionsPosition().PoseModalExpectOK(dialog);
  dialog->Store(*this);
}

// ---------------------------------------------------------------------------
// Sampled brush dialog

void TSampledOptionsDialog::ShowSpacing(bool on, bool redraw) {
  auto* field = DialogItemAs<TFixedPoint>(*this, FourCC("spac"));
  // Switching spacing off empties the field, so its number is first put into remembered_, from
  // where switching it on brings it back. Blank or unreadable text leaves the earlier number.
  if (on) {
    field->SetActive(true);
    field->SetDimmed(false, redraw);
    field->SetValue(remembered_, redraw);
    field->SelectAll();
  } else {
    if (field->ParseText() && !field->IsBlank()) remembered_ = int16_t(std::clamp<int32_t>(field->GetValue(), 1, 999));
    field->SetActive(false);
    field->Clear(redraw);
    field->SetDimmed(true, redraw);
  }
}

void TSampledOptionsDialog::Load(int16_t spacing, bool small, bool antiAliased) {
  auto* field = DialogItemAs<TFixedPoint>(*this, FourCC("spac"));
  auto* spaced = DialogItemAs<TCheckBox>(*this, FourCC("spcb"));
  auto* smooth = DialogItemAs<TCheckBox>(*this, FourCC("alis"));
  field->SetDecimals(0);
  field->SetRange(1, 999);
  remembered_ = int16_t(std::clamp<int32_t>(std::abs(spacing), 1, 999));
  // Smoothing can be chosen for small brushes only. For others the box is dimmed and unchecked, so
  // Store reports false for them.
  smooth->SetDimmed(!small, false);
  smooth->SetChecked(small && antiAliased, false);
  spaced->SetChecked(spacing > 0, false);
  // Called after remembered_ is set, since it either fills the field from that number or clears
  // the field.
  ShowSpacing(spacing > 0, false);
}

void TSampledOptionsDialog::Store(int16_t& spacing, bool& antiAliased) {
  auto* field = DialogItemAs<TFixedPoint>(*this, FourCC("spac"));
  const bool on = DialogItemAs<TCheckBox>(*this, FourCC("spcb"))->IsChecked();
  // With unreadable text the last good number is used. When spacing is off the field is empty, so
  // the remembered number is returned negated.
  if (on && field->ParseText()) remembered_ = int16_t(std::clamp<int32_t>(field->GetValue(), 1, 999));
  spacing = on ? remembered_ : int16_t(-remembered_);
  antiAliased = DialogItemAs<TCheckBox>(*this, FourCC("alis"))->IsChecked();
}

int32_t TSampledOptionsDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kCheckBoxHitEvent && source == FindSubView(FourCC("spcb")))
    ShowSpacing(DialogItemAs<TCheckBox>(*this, FourCC("spcb"))->IsChecked(), true);
  return TTGDialog::DoEvent(code, source, data);
}

void TSampledBrush::EditOptions(CommandNumber command) {
  // The dialog works on these local copies, and the brush is changed only after it was accepted
  // and its window closed by the end of the inner block.
  int16_t spacing = Spacing();
  bool antiAliased = AntiAliased();
  {
    TTemplateWindow window(kSampledOptionsTemplate);
    auto* dialog = TemplateDialogAs<TSampledOptionsDialog>(window);
    TitleFromCommand(dialog, command);
    dialog->Load(spacing, IsSmall(), antiAliased);
    SampledOptionsPosition().PoseModalExpectOK(dialog);
    dialog->Store(spacing, antiAliased);
  }
  SetSpacing(spacing);
  SetAntiAliased(antiAliased);
}

// The classes are registered by name so that the dialog templates can create them, which must
// happen before the first options dialog opens. The two position objects are made here as well,
// rather than at the first dialog.
void RegisterBrushOptionsDialogs() {
  RegisterObjectClass<TShapeEditor>("TShapeEditor");
  RegisterObjectClass<TBrushPreview>("TBrushPreview");
  RegisterObjectClass<TComputedOptionsDialog>("TComputedOptionsDialog");
  RegisterObjectClass<TSampledOptionsDialog>("TSampledOptionsDialog");
  ComputedOptionsPosition();
  SampledOptionsPosition();
}
