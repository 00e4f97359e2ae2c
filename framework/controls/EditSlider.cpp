/*
 * Keeps a slider and its number field on one value, and folds a cluster away under its check box.
 * SetUp finds the parts, makes a slider if the set has none and gives slider and field the same
 * range. From then on the slider holds the value, and WriteField turns it into the field's text. A
 * change in the field comes back through DoEvent, which moves the slider. The popup cluster notes
 * its full height when built and later switches between that and the height of its check box row.
 */
#include "framework/controls/EditSlider.h"

#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/Popup.h"
#include "framework/controls/TriangleSlider.h"

namespace {

struct Breakpoints {
  int32_t minimum, maximum;
  int16_t decimals;
  int32_t minimumTrack;  // the track must be at least this long
  std::vector<std::pair<int32_t, int32_t>> points;
};

// Each pair is a track position and its value. In the first scale 99 steps of track reach the
// value 100 and the next 78 reach 400, so low values get finer steps. The last position of a scale
// lies below its minimum track length.
const Breakpoints kScales[] = {
    {1, 500, 0, 180, {{99, 100}, {149, 200}, {165, 280}, {177, 400}}},
    {0, 255, 0, 181, {{150, 150}, {175, 200}, {178, 215}}},
    {1, 999, 0, 183, {{49, 50}, {74, 100}, {114, 300}, {180, 960}, {181, 980}}},
    {1, 2500, 1, 173, {{49, 50}, {74, 100}, {114, 500}, {164, 1000}, {170, 1300}}},
};

}  // namespace

// If several subviews match, the last one visited is kept. A part that is missing or of another
// type stays null, and the other methods test for that.
void TEditSlider::FindParts() {
  set_ = nullptr;
  field_ = nullptr;
  EachSubview([&](TView* sub) {
    if (sub->GetClassID() == kSliderSetClassID) set_ = dynamic_cast<TSliderSet*>(sub);
    if (sub->GetClassID() == kFixedPointClassID) field_ = dynamic_cast<TFixedPoint*>(sub);
  });
}

void TEditSlider::SetUp(int32_t minimum, int32_t maximum, uint8_t option, bool active, int16_t decimals) {
  FindParts();
  if (set_ != nullptr) set_->SetTrackShown(true);
  // A slider is made only for an empty set, so calling SetUp again adjusts the existing slider
  // instead of adding another.
  if (set_ != nullptr && set_->CountSliders() == 0) CreateSlider(set_, minimum, maximum, decimals);
  // Slider numbers start at 1.
  if (set_ != nullptr) slider_ = dynamic_cast<TValueSlider*>(set_->GetSlider(1));
  // A slider made when the cluster opened took the field's range from the
  // template; it takes the range given here (else it stays at 0..1 and every
  // value reads as one of those two).
  if (slider_ != nullptr && (slider_->Minimum() != minimum || slider_->Maximum() != maximum)) {
    slider_->ResetSegments(minimum, maximum);
    slider_->SetRange(minimum, maximum, false);
  }
  if (field_ != nullptr) {
    field_->SetRange(minimum, maximum);
    field_->SetActive(active);
    field_->SetOptionByte(option != 0);
    field_->SetDecimals(decimals);
  }
  active_ = active;
  option_ = option;
}

void TEditSlider::CreateSlider(TSliderSet* set, int32_t minimum, int32_t maximum, int16_t) {
  auto* slider = new TValueSlider;
  set->AddSlider(slider);
  slider->InitTriangleSlider(set, nullptr, 0, 1, 0, CountedString(), minimum, maximum, minimum);
}

void TEditSlider2::CreateSlider(TSliderSet* set, int32_t minimum, int32_t maximum, int16_t decimals) {
  TEditSlider::CreateSlider(set, minimum, maximum, decimals);
  // The base method has just added the slider, so its number equals the count.
  auto* slider = dynamic_cast<TValueSlider*>(set->GetSlider(set->CountSliders()));
  if (slider == nullptr) return;
  const int32_t length = set->TrackLength();
  bool applied = false;
  for (const Breakpoints& scale : kScales) {
    // Range, decimals and track length must all fit; the first scale that does is used.
    if (scale.minimum != minimum || scale.maximum != maximum || scale.decimals != decimals ||
        length < scale.minimumTrack)
      continue;
    for (const auto& [position, value] : scale.points) slider->InsertBreakpoint(position, value);
    applied = true;
    break;
  }
  if (!applied && (minimum == 0 || minimum == 1) && maximum > 128 && length > 128 && decimals == 0)
    slider->InsertBreakpoint(128 - minimum, 128);
  slider->SetValue(minimum, false, false);
}

void TEditSlider::OpenSubviews() {
  TCluster::OpenSubviews();
  FindParts();
  // Runs only if SetUp has not already supplied a slider, so a range and value given earlier by
  // the dialog are kept. Otherwise the field's own range, value and decimals are used.
  if (slider_ == nullptr && field_ != nullptr && set_ != nullptr) {
    SetUp(field_->Minimum(), field_->Maximum(), 0, true, field_->Decimals());
    SetValue(field_->GetValue(), false);
    // Events now go up with their own source and code until SetTranslation turns translation on.
    translate_ = false;
  }
}

void TEditSlider::WriteField() {
  if (field_ == nullptr || slider_ == nullptr) return;
  CountedString text;
  // With a disabled slider the text stays empty, which blanks the field.
  if (slider_->IsEnabled()) NumberToString(text, slider_->GetValue(), field_->Decimals(), true, option_ != 0);
  field_->SetText(text, true);
}

void TEditSlider::SetValue(int32_t value, bool redraw) {
  if (slider_ != nullptr) slider_->SetValue(value, redraw, false);
  // The field is written from the slider, not from the argument, so it shows the value the slider
  // holds.
  WriteField();
  if (field_ != nullptr && active_) field_->SelectAll();
}

int32_t TEditSlider::GetValue() const { return slider_ != nullptr ? slider_->GetValue() : 0; }

void TEditSlider::SetPosition(int32_t position, bool redraw) {
  if (slider_ == nullptr) return;
  slider_->SetPosition(position, redraw);
  WriteField();
}

int32_t TEditSlider::GetRawValue() const { return slider_ != nullptr ? slider_->Position() : 0; }

void TEditSlider::SetValueAndRange(int32_t minimum, int32_t maximum, bool redraw) {
  if (slider_ != nullptr) slider_->SetRange(minimum, maximum, redraw);
  if (field_ != nullptr) field_->SetRange(minimum, maximum);
  WriteField();
}

void TEditSlider::SetActive(bool active, bool redraw) {
  // The slider is switched first because WriteField below asks whether it is enabled.
  if (slider_ != nullptr) slider_->SetEnabled(active, redraw);
  if (field_ == nullptr) return;
  field_->EnableControlWindow(active);
  if (!active) {
    field_->Clear(redraw);
    field_->SetActive(false);
    field_->SetDimmed(true, redraw);
  } else {
    field_->SetDimmed(false, redraw);
    WriteField();
    // Restores the active state chosen in SetUp, which may be false; the argument here does not
    // alter it.
    field_->SetActive(active_);
  }
}

int32_t TEditSlider::DoEvent(EventCode code, THandlerNode* source, void* data) {
  const bool fromField = source == field_ && field_ != nullptr;
  const bool fromSlider = source == slider_ && slider_ != nullptr;
  if (fromField && (code == kFieldValueChangedEvent || code == kFieldValueSetEvent) && slider_ != nullptr &&
      code == kFieldValueChangedEvent)
    slider_->SetValue(field_->GetValue(), true, false);
  if (fromSlider && code == kSliderChangingEvent) WriteField();
  if (fromSlider && code == kSliderReleasedEvent && field_ != nullptr) field_->SelectAll();
  // With translation on, the cluster names itself as the source, and a change in either part is
  // reported with the one code kSliderChangingEvent.
  if (translate_) {
    if ((fromField && code == kFieldValueChangedEvent) || (fromSlider && code == kSliderChangingEvent))
      return TCluster::DoEvent(kSliderChangingEvent, this, data);
    if ((fromField && code == kTextChangedEvent) || (fromSlider && code == kSliderReleasedEvent))
      return TCluster::DoEvent(code, this, data);
    if (fromSlider && (code == kSliderSettledEvent || code == kSliderHeldEvent)) {
      // These two codes are passed on twice, first as the cluster's and then as the slider's; the
      // second result is returned.
      TCluster::DoEvent(code, this, data);
      return TCluster::DoEvent(code, source, data);
    }
  }
  return TCluster::DoEvent(code, source, data);
}

TEditSlider* NewEditSliderItem(TView* dialog, FourCharCode key, int32_t minimum, int32_t maximum, int32_t value,
                               uint8_t option, bool active) {
  auto* item = dynamic_cast<TEditSlider*>(dialog->FindSubView(key));
  if (item == nullptr) return nullptr;
  // SetUp must come before SetValue, since it supplies the slider that holds the value.
  item->SetUp(minimum, maximum, option, active, 0);
  // The field shows the value from the start.
  item->SetValue(value, false);
  item->SetTranslation(true);
  return item;
}

// ---- Popup cluster ----

void TPopupCluster::FinishBuild(TBaseDocument* document) {
  TCluster::FinishBuild(document);
  EachSubview([&](TView* sub) {
    if (sub->GetClassID() == kCheckBoxClassID) {
      box_ = sub;
      // The box starts checked, to agree with the unfolded state.
      if (auto* box = dynamic_cast<TCheckBox*>(sub)) box->SetChecked(true, false);
    } else if (sub->GetClassID() == kPopupClassID) {
      popup_ = sub;
    }
  });
  const LongRect f = GetFrame();
  // Must be taken while the cluster is unfolded, as unfolding returns to exactly this height.
  fullHeight_ = int32_t(f.bottom - f.top);
}

int32_t TPopupCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* box = dynamic_cast<TCheckBox*>(box_);
  if (code == kCheckBoxHitEvent && source == box_ && box != nullptr && popup_ != nullptr) {
    const bool checked = box->IsChecked();
    // Acts only when box and popup disagree: checked with the popup hidden unfolds, cleared with
    // it shown folds.
    if (checked == !popup_->IsShown()) {
      EachSubview([&](TView* sub) {
        if (sub == box_) return;
        sub->SetShown(checked, true);
        sub->SetEnabledAndRedraw(checked, false);
      });
      LongRect f = GetFrame();
      // The box's bottom is relative to the cluster. With a top of 50, a box bottom of 20 and a
      // full height of 60, the folded bottom is 70 and the unfolded one 110.
      f.bottom = checked ? f.top + fullHeight_ : f.top + box_->GetFrame().bottom;
      SetFrame(f, true);
      folded_ = !checked;
      ForceRedraw();
    }
  }
  return TCluster::DoEvent(code, source, data);
}
