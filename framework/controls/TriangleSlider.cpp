/*
 * Moves thumbs along a track and converts their pixel positions to values and back. A press on the
 * set picks the nearest thumb and posts a tracking command, whose steps move the thumb, rewrite
 * its field and send changing, settled, held and released events up the handler chain. Value
 * sliders interpolate between breakpoints held in two parallel lists. The first mapping takes its
 * end from the track length, so a set needs its frame before its sliders are initialised.
 */
#include "framework/controls/TriangleSlider.h"

#include <algorithm>
#include <cstdlib>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/StaticText.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/user/SystemMetrics.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/CountedStringServices.h"
#include "framework/views/TrackingCommand.h"
#include "toolbox/EventPolling.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"

namespace {
// Pixels kept free at each end of the track. A thumb reaches 4 pixels to either side of its
// position, so it still fits in the view at both ends.
constexpr int32_t kTrackMargin = 5;
// Ticks a held thumb rests before it reports that it settled, and between
// its reports that it is still held.
constexpr uint32_t kRepeatInterval = 10;
// Rows of a shown track's groove above the thumbs, with a row of space.
constexpr int16_t kGrooveRows = 4;
// The unit shown after the value of a labelled slider.
constexpr uint16_t kSliderUnitList = 1002;
constexpr uint16_t kSliderUnitItem = 6;
}  // namespace

// ---- The thumb ----

void TTriangleSlider::InitTriangleSlider(TSliderSet* set, TView* field, int16_t kind, int16_t shape, int16_t decimals,
                                         const CountedString& label, int32_t minimum, int32_t maximum,
                                         int32_t value) {
  set_ = set;
  field_ = field;
  kind_ = kind;
  shape_ = shape;
  decimals_ = decimals;
  label_ = label;
  minimum_ = minimum;
  maximum_ = maximum;
  SetNextHandler(set);
  // Comes before SetValue, which clamps to the breakpoint values and maps through them. The last
  // breakpoint is placed by the track length at this moment.
  if (auto* slider = dynamic_cast<TValueSlider*>(this)) slider->ResetSegments(minimum, maximum);
  // The field reads back what the slider writes into it.
  if (auto* number = dynamic_cast<TFixedPoint*>(field)) {
    number->SetUnitSuffix(label);
    number->SetDecimals(decimals);
    number->SetRange(minimum, maximum);
  }
  SetValue(value, false, true);
}

int32_t TTriangleSlider::TrackLength() const { return set_ != nullptr ? set_->TrackLength() : 0; }

// Both ends are inclusive: a set 110 pixels long has a track of 100 and positions 0 to 99. A track
// too short for any position gives 0 to 0.
void TTriangleSlider::GetRange(int32_t& first, int32_t& last) const {
  first = 0;
  last = std::max(0, TrackLength() - 1);
}

void TTriangleSlider::SetPosition(int32_t position, bool redraw) {
  // The partner's position is written directly; calling its SetPosition would come back to this
  // thumb and never end.
  if (partner_ != nullptr) partner_->position_ = position;
  position_ = position;
  raw_ = clamped_ = position;
  if (redraw && set_ != nullptr) set_->InvalidateRect(set_->GetExtent());
}

// In this base class the value is the pixel position itself, and it is not clamped here.
void TTriangleSlider::SetValue(int32_t value, bool redraw, bool updateField) {
  SetPosition(value, redraw);
  if (updateField) UpdateFields();
  SendEvent(kSliderValueSetEvent);
}

void TTriangleSlider::GetText(CountedString& out) const {
  NumberToString(out, clamped_, decimals_, true, option_ != 0);
  out.Append(label_);
}

// Rewrites the fields of the thumb and its partner, as a pair moves together. A disabled thumb
// gets an empty text.
void TTriangleSlider::UpdateFields() {
  for (TTriangleSlider* s : {this, partner_}) {
    if (s == nullptr) continue;
    auto* text = dynamic_cast<TStaticText*>(s->field_);
    if (text == nullptr) continue;
    CountedString shown;
    if (s->IsEnabled()) s->GetText(shown);
    text->SetText(shown, true);
  }
}

void TTriangleSlider::BeginLive() {
  live_ = true;
  SendEvent(kSliderChangingEvent);
}

void TTriangleSlider::EndLive() {
  live_ = false;
  SendEvent(kSliderSettledEvent);
}

void TTriangleSlider::SetEnabled(bool enabled, bool redraw) {
  // Returning here keeps the enabled event for real changes only.
  if (enabled == IsEnabled()) return;
  // Must precede UpdateFields, which checks the enabled state to choose between the value and an
  // empty text.
  SetHandlerEnabled(enabled);
  if (redraw && set_ != nullptr) set_->InvalidateRect(set_->GetExtent());
  UpdateFields();
  SendEvent(kSliderEnabledEvent);
}

void TTriangleSlider::SetPair(TTriangleSlider* other, bool pair, bool redraw) {
  if (pair) {
    // Only a kind-0 and a kind-2 thumb can pair, in either order; together they are drawn as one
    // whole triangle.
    if (other == nullptr || !((kind_ == 0 && other->kind_ == 2) || (kind_ == 2 && other->kind_ == 0))) return;
    partner_ = other;
    other->partner_ = this;
  } else {
    // The link runs both ways, so the partner's end is cleared while it can still be reached.
    if (partner_ != nullptr) partner_->partner_ = nullptr;
    partner_ = nullptr;
  }
  if (redraw && set_ != nullptr) set_->InvalidateRect(set_->GetExtent());
}

void TTriangleSlider::SetShape(int16_t shape, bool redraw) {
  shape_ = shape;
  if (redraw && set_ != nullptr) set_->InvalidateRect(set_->GetExtent());
}

// Sends the same changing, settled and released events as a drag, but only if the position differs
// from the one last committed, which starts at 0.
void TTriangleSlider::Commit() {
  if (position_ == committed_) return;
  committed_ = position_;
  SetPosition(position_, true);
  UpdateFields();
  BeginLive();
  EndLive();
  SendEvent(kSliderReleasedEvent);
}

// ---- Values through breakpoints ----

void TValueSlider::ResetSegments(int32_t minimum, int32_t maximum) {
  // Entry i of both lists forms one breakpoint, so the lists must keep the same length and order.
  positions_ = {0, std::max(0, TrackLength() - 1)};
  values_ = {minimum, maximum};
}

// Splits the first segment that holds the position; a position outside them all is ignored.
// Putting 50 at value 100 into 0..99 for 0..500 gives positions 0, 50, 99 and values 0, 100, 500.
// Values must rise along the track, or PositionOfValue cannot find them.
void TValueSlider::InsertBreakpoint(int32_t position, int32_t value) {
  for (size_t i = 0; i + 1 < positions_.size(); ++i) {
    if (positions_[i] <= position && position <= positions_[i + 1]) {
      positions_.insert(positions_.begin() + long(i) + 1, position);
      values_.insert(values_.begin() + long(i) + 1, value);
      return;
    }
  }
}

void TValueSlider::SetRange(int32_t minimum, int32_t maximum, bool redraw) {
  if (positions_.empty()) ResetSegments(minimum, maximum);
  // Only the end values change; inner breakpoints keep theirs.
  values_.front() = minimum;
  values_.back() = maximum;
  minimum_ = minimum;
  maximum_ = maximum;
  if (auto* number = dynamic_cast<TFixedPoint*>(Field())) number->SetRange(minimum, maximum);
  // The thumb stays where it is, and its value is worked out again through the new range.
  SetPosition(Position(), redraw);
  UpdateFields();
}

int32_t TValueSlider::ValueAtPosition(int32_t position) const {
  for (size_t i = 0; i + 1 < positions_.size(); ++i) {
    const int32_t p0 = positions_[i], p1 = positions_[i + 1];
    if (p0 <= position && position <= p1) {
      // Two breakpoints at one position would otherwise divide by zero.
      if (p1 == p0) return values_[i];
      const int64_t v0 = values_[i], v1 = values_[i + 1];
      // Half the segment's width is added to round to the nearest value, and the product is 64-bit
      // so that it cannot overflow. With 0..99 for 0..500, position 50 gives (50 * 500 + 49) / 99
      // = 253.
      return int32_t(v0 + ((int64_t(position) - p0) * (v1 - v0) + (p1 - p0) / 2) / (p1 - p0));
    }
  }
  // Before the track the first value holds and past its end the last; without breakpoints the
  // result is 0.
  return position < 0 || positions_.empty() ? (values_.empty() ? 0 : values_.front()) : values_.back();
}

// The inverse of ValueAtPosition, with the same rounding: 253 in 0..500 over 0..99 gives (253 * 99
// + 250) / 500 = 50. A value that no segment holds gives 0, so SetValue clamps first.
int32_t TValueSlider::PositionOfValue(int32_t value) const {
  for (size_t i = 0; i + 1 < values_.size(); ++i) {
    const int64_t v0 = values_[i], v1 = values_[i + 1];
    if (v0 <= value && value <= v1) {
      const int32_t p0 = positions_[i], p1 = positions_[i + 1];
      if (v1 == v0) return p0;
      return int32_t(p0 + ((value - v0) * (p1 - p0) + (v1 - v0) / 2) / (v1 - v0));
    }
  }
  return 0;
}

void TValueSlider::SetPosition(int32_t position, bool redraw) {
  TTriangleSlider::SetPosition(position, redraw);
  // Replaces the pixel position that the base method has just stored as the value, so it must come
  // second.
  raw_ = clamped_ = ValueAtPosition(position);
}

void TValueSlider::SetValue(int32_t value, bool redraw, bool updateField) {
  if (values_.empty()) ResetSegments(minimum_, maximum_);
  const int32_t raw = std::clamp(value, values_.front(), values_.back());
  // Calls the base method, not the override, which would derive the value from the pixel. With
  // 0..500 over 100 positions, 251 lands on position 50, which maps back to 253; the lines below
  // keep the exact 251.
  TTriangleSlider::SetPosition(PositionOfValue(raw), redraw);
  raw_ = raw;
  clamped_ = std::clamp(raw, minimum_, maximum_);
  if (updateField) {
    UpdateFields();
    auto* field = dynamic_cast<TFixedPoint*>(Field());
    // The text is selected only in a field that is visible and has a window.
    if (field != nullptr && field->IsVisibleInTree() && field->GetWindowHandle() != nullptr) field->SelectAll();
  }
  SendEvent(kSliderValueSetEvent);
}

// ---- The set ----

TSliderSet::~TSliderSet() {
  for (TTriangleSlider* s : sliders_) delete s;
}

// A square set counts as horizontal.
bool TSliderSet::IsVertical() const {
  const LongRect f = GetFrame();
  return f.bottom - f.top > f.right - f.left;
}

// Goes below zero for a set shorter than both margins, so the methods that compute positions from
// it floor their result at 0.
int32_t TSliderSet::TrackLength() const {
  const LongRect f = GetFrame();
  return int32_t(IsVertical() ? f.bottom - f.top : f.right - f.left) - 2 * kTrackMargin;
}

// The set takes ownership and deletes the slider in its destructor, so it must come from new and
// not be deleted elsewhere.
void TSliderSet::AddSlider(TTriangleSlider* slider) {
  slider->set_ = this;
  slider->SetNextHandler(this);
  sliders_.push_back(slider);
}

TTriangleSlider* TSliderSet::GetSlider(int32_t n) const {
  return n >= 1 && n <= CountSliders() ? sliders_[size_t(n - 1)] : nullptr;
}

// With two enabled thumbs at 40, a press at 50 takes the kind-2 one and a press at 30 the other,
// in whichever order they were added. Without the tie rule the first one added would always win.
TTriangleSlider* TSliderSet::ChooseSlider(int32_t d) const {
  TTriangleSlider* chosen = nullptr;
  int32_t best = 0;
  for (TTriangleSlider* s : sliders_) {
    if (!s->IsEnabled()) continue;
    int32_t first = 0, last = 0;
    s->GetRange(first, last);
    int32_t distance = std::abs(s->Position() - d);
    // A thumb that cannot reach the press is ranked behind those that can: 10 pixels away counts
    // as 1010 and loses to a reachable thumb 300 away.
    if (d < first || d > last) distance += 1000;
    if (chosen == nullptr || distance < best) {
      chosen = s;
      best = distance;
    } else if (distance == best) {
      // On a tie a left-pointing thumb left of the press, or another thumb
      // right of it, takes over.
      if ((s->Kind() == 2 && s->Position() < d) || (s->Kind() != 2 && s->Position() > d)) chosen = s;
    }
  }
  return chosen;
}

int32_t TSliderSet::TrackPositionOf(LongPoint local) const {
  const int32_t length = TrackLength();
  const LongRect extent = GetExtent();
  // Vertical positions count up from the bottom, and the extra 1 is there because the bottom edge
  // lies just outside the view. In an extent from 0 to 110, v = 104 is position 0 and v = 5 is
  // position 99, matching Draw.
  const int32_t along = IsVertical() ? int32_t(extent.bottom - local.v) - kTrackMargin - 1
                                     : int32_t(local.h - extent.left) - kTrackMargin;
  return std::clamp(along, int32_t(0), std::max(0, length - 1));
}

void TSliderSet::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  tracking_ = ChooseSlider(TrackPositionOf(point));
  if (tracking_ == nullptr) return;
  // Kept so that the release can tell whether the thumb ended up somewhere else.
  trackStart_ = tracking_->Position();
  // Holding Alt splits the pair, so that only the chosen thumb moves in this drag and later.
  if (tracking_->Partner() != nullptr && QueryAltKeyState()) tracking_->SetPair(nullptr, false, false);
  (void)event;
  (void)extra;
  // The thumb reports rests while the button is held still.
  auto* command = new TTrackingCommand;
  command->InitTrackingCommand(kTrackingCommandNumber, this, false, false, nullptr, this, nullptr, point);
  command->SetTracksWithoutMovement(true);
  restStart_ = GetTicks();
  lastHeld_ = restStart_;
  PostCommand(command);
}

// Each step either moves the thumb and marks it live, or checks how long it has rested. After a
// move at tick 100, a step at 110 reports settled, and steps at 120 and 130 report held.
void TSliderSet::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  TTriangleSlider* s = tracking_;
  if (s == nullptr) return;
  int32_t first = 0, last = 0;
  s->GetRange(first, last);
  int32_t position = std::clamp(TrackPositionOf(current), first, last);
  // The result is not clamped again, so an override must keep the position between first and last.
  ConstrainPosition(s, position);
  const uint32_t now = GetTicks();
  if (position != s->Position()) {
    // Not redrawn here, because the whole set is invalidated and painted at once below, after the
    // fields are updated.
    s->SetPosition(position, false);
    s->UpdateFields();
    // The thumb follows the mouse at once: nothing paints while it is held.
    InvalidateRect(GetExtent());
    UpdateNow();
    s->BeginLive();
    restStart_ = lastHeld_ = now;
  } else if (s->IsLive()) {
    // Settled: at rest for the repeat interval.
    if (now - restStart_ >= kRepeatInterval) {
      s->EndLive();
      lastHeld_ = now;
    }
  } else if (phase != 2 && now - lastHeld_ >= kRepeatInterval) {
    // Still held: again every interval.
    lastHeld_ = now;
    s->SendEvent(kSliderHeldEvent);
  }
  if (phase == 2) {
    // Every changing event is closed by a settled one before the release is reported, even if the
    // thumb never rested.
    if (s->IsLive()) s->EndLive();
    if (auto* field = dynamic_cast<TFixedPoint*>(s->Field())) field->SelectAll();
    s->SendEvent(kSliderReleasedEvent);
    // A click, or a drag that returns to its start, commits nothing. Otherwise Commit sends its
    // own round of events after the release above.
    if (s->Position() != trackStart_ && commitAfterTracking_) s->Commit();
    tracking_ = nullptr;
  }
}

void TSliderSet::SetTrackShown(bool shown) {
  if (shown == trackShown_) return;
  trackShown_ = shown;
  InvalidateRect(GetExtent());
}

void TSliderSet::DrawTrack(const ShortRect& r) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->dc == nullptr) return;
  HDC dc = port->pixels->dc;
  // A sunken groove over the track's length: shadow, dark, highlight.
  const int left = r.left + kTrackMargin - 1, right = r.left + kTrackMargin + TrackLength();
  const int lines[3][2] = {{0, COLOR_BTNSHADOW}, {1, COLOR_3DDKSHADOW}, {2, COLOR_BTNHIGHLIGHT}};
  for (const auto& [row, colour] : lines) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, left, r.top + row, nullptr);
    // LineTo leaves out its end pixel; the highlight row runs one pixel further than the two above
    // it.
    LineTo(dc, right + (row == 2 ? 1 : 0), r.top + row);
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

void TSliderSet::Draw(const LongRect&) {
  const ShortRect r = GetExtentInWindow();
  // Thumbs that moved are not left behind.
  FillShortRectWithBackColor(r);
  const bool vertical = IsVertical();
  // The groove is drawn only along the top of a horizontal set, and it pushes the thumbs down by
  // its rows.
  const bool groove = trackShown_ && !vertical && !sideFlag_;
  if (groove) DrawTrack(r);
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  for (TTriangleSlider* s : sliders_) {
    if (!s->IsEnabled()) continue;
    if (s->Partner() != nullptr && s->Kind() == 2) continue;  // its kind-0 partner draws the pair
    const bool whole = s->Kind() == 1 || s->Partner() != nullptr;
    if (!vertical) {
      const int16_t x = int16_t(r.left + s->Position() + kTrackMargin);
      const int16_t y = sideFlag_ ? int16_t(r.bottom - 1) : int16_t(r.top + (groove ? kGrooveRows : 0));
      const int16_t dir = sideFlag_ ? -1 : 1;
      // Row n reaches n pixels from the centre, so the tip is row 0. At x = 50 the last row of a
      // whole thumb spans 46 to 54, of a kind-0 half 46 to 50 and of a kind-2 half 50 to 54.
      for (int16_t row = 0; row < 5; ++row) {
        const int16_t half = row;
        const int16_t from = whole || s->Kind() == 0 ? int16_t(x - half) : x;
        const int16_t to = whole || s->Kind() == 2 ? int16_t(x + half) : x;
        // Shape 2 is solid; the others get a full line only at the tip and the base, and just
        // their two edges between.
        const bool filled = s->Shape() == 2 || row == 0 || row == 4;
        MovePenTo(from, int16_t(y + dir * row));
        if (filled) {
          DrawLineTo(to, int16_t(y + dir * row));
        } else {
          DrawLineTo(from, int16_t(y + dir * row));
          MovePenTo(to, int16_t(y + dir * row));
          DrawLineTo(to, int16_t(y + dir * row));
          // Shape 1 is the outline with a dot at x in the middle row.
          if (s->Shape() == 1 && row == 2) {
            MovePenTo(x, int16_t(y + dir * row));
            DrawLineTo(x, int16_t(y + dir * row));
          }
        }
      }
    } else {
      // Position 0 is at the bottom, the same mapping that TrackPositionOf undoes for a press.
      const int16_t y = int16_t(r.bottom - s->Position() - kTrackMargin - 1);
      const int16_t x = sideFlag_ ? int16_t(r.right - 1) : r.left;
      const int16_t dir = sideFlag_ ? -1 : 1;
      // The same triangle turned on its side, drawn solid and whole whatever the kind and shape.
      for (int16_t column = 0; column < 5; ++column) {
        MovePenTo(int16_t(x + dir * column), int16_t(y - column));
        DrawLineTo(int16_t(x + dir * column), int16_t(y + column));
      }
    }
  }
  RestorePortPenState(saved);
}

TValueSlider* NewTriangleSlider(TView* view, FourCharCode setKey, FourCharCode fieldKey, int16_t kind, int16_t shape,
                                int32_t minimum, int32_t maximum, int32_t value) {
  auto* set = dynamic_cast<TSliderSet*>(view->FindSubView(setKey));
  if (set == nullptr) return nullptr;
  TView* field = fieldKey != kNoFourCC && fieldKey != FourCC("    ") ? view->FindSubView(fieldKey) : nullptr;
  auto* slider = new TValueSlider;
  set->AddSlider(slider);
  // Setting the first value sends an event through the set, so handlers hear from the slider
  // before the caller has its pointer.
  slider->InitTriangleSlider(set, field, kind, shape, 0, CountedString(), minimum, maximum, value);
  return slider;
}

TLabelValueSlider* NewMultiThumbSlider(TView* view, FourCharCode setKey, FourCharCode fieldKey, int16_t kind,
                                       int32_t minimum, int32_t maximum, int32_t value) {
  auto* set = dynamic_cast<TSliderSet*>(view->FindSubView(setKey));
  if (set == nullptr) return nullptr;
  TView* field = fieldKey != kNoFourCC && fieldKey != FourCC("    ") ? view->FindSubView(fieldKey) : nullptr;
  auto* slider = new TLabelValueSlider;
  set->AddSlider(slider);
  // The unit serves twice: as the number field's suffix and as the label that GetText appends to
  // the value.
  slider->InitTriangleSlider(set, field, kind, 1, 0, ListString(kSliderUnitList, kSliderUnitItem), minimum, maximum,
                             value);
  return slider;
}
