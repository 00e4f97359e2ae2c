/*
 * Draws a small check box, and joins such a box, a distance field and a popup into one signed fade
 * number. Events from the three controls arrive in DoEvent, which adjusts what is dimmed and hands
 * the new number to onFadeChanged before passing the event on. The controls are looked up by key
 * at each use and may be absent. The last distance is remembered while the box is off, so that
 * switching it on can bring the distance back.
 */
#include "framework/controls/ToolReadouts.h"

#include <cstdlib>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "toolbox/DitherFill.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"

// ---- Mini check box ----

void TMiniCheckBox::Draw(const LongRect&) {
  const ShortRect extent = GetExtentInWindow();
  const bool dimmed = IsDimmed() || !IsEnabled();
  const bool began = dimmed && BeginDimmedDrawing(extent);
  // The box covers 9 by 9 pixels, one pixel in from the corner; the cross ends at right - 1 and
  // bottom - 1 to stay within it.
  const ShortRect box{int16_t(extent.top + 1), int16_t(extent.left + 1), int16_t(extent.top + 10),
                      int16_t(extent.left + 10)};
  FrameShortRect(box);
  if (checked_) {
    MovePenTo(box.left, box.top);
    DrawLineTo(int16_t(box.right - 1), int16_t(box.bottom - 1));
    MovePenTo(int16_t(box.right - 1), box.top);
    DrawLineTo(box.left, int16_t(box.bottom - 1));
  }
  if (highlighted_) InvertShortRect(box);
  const CountedString title = StoredText();
  // The title starts two pixels after the box. An extent from 0 to 100 gives text from 12 to 99;
  // one narrower than 13 pixels gives an empty width instead of a negative one.
  const ShortRect text{extent.top, int16_t(extent.left + 12), extent.bottom,
                       int16_t(extent.left + 12 + std::max(0, extent.right - extent.left - 13))};
  DrawTextInShortRect(title.Text(), title.Length(), text, 0);
  if (dimmed) EndDimmedDrawing(extent, began);
}

// Phases below 2 only move the highlight as the mouse enters and leaves; the last phase flips the
// state, and only when the release is inside.
void TMiniCheckBox::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  if (IsDimmed() || !IsEnabled()) return;
  const bool inside = IsPointInside(current);
  if (phase < 2) {
    if (inside != highlighted_) {
      highlighted_ = inside;
      InvalidateRect(GetExtent());
    }
    return;
  }
  highlighted_ = false;
  if (!inside) {
    InvalidateRect(GetExtent());
    return;
  }
  checked_ = !checked_;
  if (IsShown()) InvalidateRect(GetExtent());
  // Sent after the flip, because the readout's DoEvent reads IsChecked to decide whether to enable
  // the distance.
  HandleEvent(4, this, nullptr);
}

// Sends no event, so SetFade can set the box without being reported as a click.
void TMiniCheckBox::SetState(bool checked, bool redraw) {
  checked_ = checked;
  if (redraw && IsShown()) InvalidateRect(GetExtent());
}

// ---- Fade-out readout ----

TMiniCheckBox* TFadeoutReadout::Box() { return dynamic_cast<TMiniCheckBox*>(FindSubView(FourCC("fbox"))); }
TFixedPoint* TFadeoutReadout::Distance() { return dynamic_cast<TFixedPoint*>(FindSubView(FourCC("dist"))); }
TPopup* TFadeoutReadout::Popup() { return dynamic_cast<TPopup*>(FindSubView(FourCC("fpop"))); }
TStaticText* TFadeoutReadout::Text() { return dynamic_cast<TStaticText*>(FindSubView(FourCC("ftxt"))); }

// A distance of 25 gives -25 with popup item 2, and 25 with another item or no popup.
int32_t TFadeoutReadout::GetFade() {
  TMiniCheckBox* box = Box();
  TFixedPoint* distance = Distance();
  if (box == nullptr || !box->IsChecked() || distance == nullptr) return 0;
  const int32_t value = distance->GetValue();
  TPopup* popup = Popup();
  return popup != nullptr && popup->GetCurrentItem() == 2 ? -value : value;
}

void TFadeoutReadout::EnableDistance(bool enable, bool select) {
  TFixedPoint* distance = Distance();
  TPopup* popup = Popup();
  if (!enable) {
    if (distance != nullptr) {
      // Read before the field is cleared, since this is what a later enable writes back.
      remembered_ = distance->GetValue();
      distance->Clear(true);
      distance->EnableControlWindow(false);
    }
    if (popup != nullptr) popup->SetDimmed(true, true);
    if (TStaticText* text = Text()) text->SetDimmed(true, true);
    HandleEvent(kFadeDisabledEvent, this, nullptr);
    return;
  }
  if (distance != nullptr) {
    distance->EnableControlWindow(true);
    // Zero means there is no distance to restore, so the field is left cleared and the popup stays
    // dimmed until DoEvent sees a valid entry.
    if (remembered_ != 0)
      distance->SetValue(remembered_, true);
    else
      distance->Clear(true);
    if (select) distance->SelectAll();
  }
  if (TStaticText* text = Text()) text->SetDimmed(false, true);
  if (popup != nullptr && remembered_ != 0) popup->SetDimmed(false, true);
}

// Does nothing while the box is dimmed. A value of -30 checks the box, shows 30 and picks popup
// item 2, so GetFade gives -30 again.
void TFadeoutReadout::SetFade(int32_t value, bool redraw) {
  const int32_t magnitude = std::abs(value);
  TMiniCheckBox* box = Box();
  if (box == nullptr || box->IsDimmed()) return;
  box->SetState(value != 0, redraw);
  // Must come before EnableDistance, which writes the remembered distance into the field when
  // enabling.
  remembered_ = magnitude;
  EnableDistance(value != 0, false);
  if (TFixedPoint* distance = Distance(); distance != nullptr && value != 0) distance->SetValue(magnitude, redraw);
  if (TPopup* popup = Popup()) {
    popup->SetCurrentItem(value < 0 ? 2 : 1, redraw);
    popup->SetDimmed(value == 0, redraw);
  }
}

// The box's dimmed state doubles as the enabled flag, so a repeated call changes nothing and keeps
// the remembered state.
void TFadeoutReadout::SetFadeEnabled(bool enable, bool redraw) {
  TMiniCheckBox* box = Box();
  if (box == nullptr) return;
  if (!enable) {
    if (box->IsDimmed()) return;
    // Taken before the box is cleared, because GetFade gives 0 for a clear box. A checked box with
    // a zero distance counts as off.
    rememberedOn_ = box->IsChecked() && GetFade() != 0;
    box->SetState(false, redraw);
    box->SetDimmed(true, redraw);
    EnableDistance(false, false);
    return;
  }
  if (!box->IsDimmed()) return;
  box->SetDimmed(false, redraw);
  box->SetState(rememberedOn_, redraw);
  if (rememberedOn_) EnableDistance(true, false);
}

void TFadeoutReadout::Commit() {
  TMiniCheckBox* box = Box();
  if (TFixedPoint* distance = Distance()) distance->Validate();
  // A checked box with no distance means no fade, so the box is cleared.
  if (box != nullptr && box->IsChecked() && GetFade() == 0) box->SetState(false, true);
}

int32_t TFadeoutReadout::DoEvent(EventCode code, THandlerNode* source, void* data) {
  TMiniCheckBox* box = Box();
  TFixedPoint* distance = Distance();
  bool changed = false;
  // The null test keeps an event without a source from matching a missing box.
  if (code == 4 && source == box && box != nullptr) {
    EnableDistance(box->IsChecked(), true);
    changed = true;
  } else if ((code == kTextChangedEvent || code == kFieldValueChangedEvent) && source == distance) {
    // The value is read only once the text has parsed and is not blank; the popup can be used only
    // with a nonzero distance.
    const bool valid = distance->ParseText() && !distance->IsBlank() && distance->GetValue() != 0;
    if (TPopup* popup = Popup()) popup->SetDimmed(!valid, true);
    changed = true;
  } else if (code == kPopupChoiceEvent && source == Popup()) {
    changed = true;
  }
  // Runs after EnableDistance, so checking the box reports the restored distance.
  if (changed && onFadeChanged) onFadeChanged(GetFade());
  return TView::DoEvent(code, source, data);
}
