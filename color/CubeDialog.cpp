/*
 * Runs the colour picker around one shared cube state, which holds the current colour, the
 * comparison colour and the axis. AskColorAndCaption fills that state, calls SetUp and poses the
 * dialog; DoEvent then turns marker, slider, field and radio events into changes of the state and
 * brings the other controls into line with it. Controls are filled from the state, so it has to be
 * written before they are refreshed. The updating_ flag is raised while the dialog sets values
 * itself, so that the resulting change events are not taken for user input.
 */
#include "color/CubeDialog.h"

#include <algorithm>

#include "color/CubeViews.h"
#include "framework/controls/Button.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/views/ClassRegistry.h"
#include "toolbox/Failure.h"

namespace {

constexpr FourCharCode kSliceItem = FourCC("xsct");
constexpr FourCharCode kCoreItem = FourCC("core");
constexpr FourCharCode kSliderItems[2] = {FourCC("cor1"), FourCC("cor2")};
constexpr FourCharCode kPickedItem = FourCC("pikt");
constexpr FourCharCode kAxisCluster = FourCC("clst");
// The order matters: an index here is also the component number given to LevelOf and WithLevel and
// compared with the fixed component of an axis.
constexpr FourCharCode kFields[3] = {FourCC("red "), FourCC("gren"), FourCC("blue")};
constexpr FourCharCode kCaptionItem = FourCC("capt");
constexpr FourCharCode kOkButton = FourCC("ok  ");
constexpr int16_t kWholeThumb = 1;

// Gives -1 for a null view or one that is not a colour field, which DoEvent uses to ignore value
// changes from elsewhere.
int FieldComponent(const TView* view, TTGDialog& dialog) {
  for (int n = 0; n < 3; ++n)
    if (view != nullptr && view == dialog.FindSubView(kFields[n])) return n;
  return -1;
}

}  // namespace

int16_t TCubeDialog::Axis() const { return TheCubeState().axis; }

void TCubeDialog::SetUp() {
  SetSampling(true);
  slice_ = DialogItemAs<TCubeXSection>(*this, kSliceItem);
  core_ = DialogItemAs<TCubeCore>(*this, kCoreItem);
  picked_ = DialogItemAs<TPickedColor>(*this, kPickedItem);
  FindItemOrFail(kAxisCluster);
  for (int n = 0; n < 2; ++n) {
    sliders_[n] = NewTriangleSlider(this, kSliderItems[n], kNoFourCC, kWholeThumb, 1, 0, 255, 0);
    if (sliders_[n] == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  }
  for (FourCharCode key : kFields) {
    DialogItemAs<TFixedPoint>(*this, key);
    SetFixedPointDecimals(key, 0);
    SetFixedPointRange(key, 0, 255);
    SetFixedPointActive(key, true);
  }
  const int16_t axis = Axis() == kCubeNoAxis ? int16_t(kCubeRedAxis) : Axis();
  // Axis codes lie three above the radio indexes: buttons 1 to 3 stand for axes 4 to 6, and
  // DoEvent adds the 3 back.
  SelectRadioByKey(kAxisCluster, int16_t(axis - 3), false);
  updating_ = true;
  ChooseAxis(axis);
  ShowFields();
  updating_ = false;
}

void TCubeDialog::ChooseAxis(int16_t axis) {
  // Stored first because ShowSliders reads the axis back from the state to find which component is
  // fixed.
  TheCubeState().axis = axis;
  ShowSliders();
  slice_->Invalidate(true);
  slice_->PlaceMarker(true);
  core_->Invalidate(true);
}

void TCubeDialog::ShowSliders() {
  const auto axes = AxesOfCube(Axis());
  if (!axes) return;
  const uint8_t level = LevelOf(TheCubeState().current.GetRGB8(), axes->fixed);
  // The earlier value is put back rather than false, so a call made inside SetUp does not lower
  // the flag before SetUp has finished.
  const bool was = updating_;
  updating_ = true;
  for (TValueSlider* slider : sliders_) slider->SetValue(level, true, false);
  updating_ = was;
}


void TCubeDialog::ShowFields() {
  const Levels8 levels = TheCubeState().current.GetRGB8();
  const bool was = updating_;
  updating_ = true;
  for (int n = 0; n < 3; ++n) SetFixedPointValue(kFields[n], LevelOf(levels, n), true);
  updating_ = was;
}

// A change of the two free components only moves the marker, so the slice can be left alone. With
// red fixed, for instance, a new green value passes false and a new red value passes true.
void TCubeDialog::Refresh(bool slice) {
  picked_->InvalidateRect(picked_->GetExtent());
  core_->Invalidate(true);
  if (slice) slice_->Invalidate(true);
  slice_->PlaceMarker(true);
}

void TCubeDialog::SetColor(const TColorValue& colour) {
  TheCubeState().current = colour;
  slice_->SetColorChanged(true);
  ShowFields();
  ShowSliders();
  Refresh(true);
}

bool TCubeDialog::TakeSampledColor(const void* colour, bool) {
  if (colour == nullptr) return false;
  // The pointer carries no type, so the caller must pass a TColorValue; nothing here can check it.
  SetColor(*static_cast<const TColorValue*>(colour));
  return true;
}

// Selects the text of the field that already has the focus, and turns to the red field only when
// none of the three has it.
void TCubeDialog::SelectFieldText() {
  for (FourCharCode key : kFields) {
    if (IsCurrentFocusView(FindSubView(key))) {
      DialogItemAs<TFixedPoint>(*this, key)->SelectAll();
      return;
    }
  }
  auto* red = DialogItemAs<TFixedPoint>(*this, kFields[0]);
  if (red->FocusDrawing()) red->SelectAll();
}

// At most one branch runs for an event, and the base class gets the event afterwards even when a
// branch has handled it.
int32_t TCubeDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  CubeState& state = TheCubeState();
  auto* view = dynamic_cast<TView*>(source);
  const auto axes = AxesOfCube(Axis());
  if (code == kRadioHitEvent && view != nullptr && view->GetSuperview() == FindSubView(kAxisCluster)) {
    const int16_t button = GetRadioIndexByKey(kAxisCluster);
    // A hit on the button of the current axis is ignored, which spares a needless redraw.
    if (button >= 1 && button <= 3 && button + 3 != Axis()) ChooseAxis(int16_t(button + 3));
  } else if (code == kCubeMarkerMovedEvent && source == slice_ && axes) {
    const ShortPoint at = slice_->Marker();
    const Levels8 levels = CubeColorAtPoint(Axis(), state.current.GetRGB8(), at.v, at.h);
    state.current.SetRGB8(levels.r, levels.g, levels.b);
    // The number fields are not rewritten while the marker moves; the dropped event below fills
    // them in.
    Refresh(false);
  } else if (code == kCubeMarkerDroppedEvent && source == slice_) {
    ShowFields();
  } else if (code == kCubeDragEndedEvent || code == kSliderReleasedEvent) {
    SelectFieldText();
  } else if (code == kSliderChangingEvent && !updating_ && axes &&
             (source == sliders_[0] || source == sliders_[1])) {
    auto* slider = static_cast<TValueSlider*>(source);
    const auto level = uint8_t(slider->GetValue());
    const Levels8 levels = WithLevel(state.current.GetRGB8(), axes->fixed, level);
    state.current.SetRGB8(levels.r, levels.g, levels.b);
    // Setting the twin slider and the field could send change events back here; with the flag up,
    // the slider and field branches skip them.
    updating_ = true;
    (slider == sliders_[0] ? sliders_[1] : sliders_[0])->SetValue(level, true, false);
    SetFixedPointValue(kFields[axes->fixed], level, true);
    updating_ = false;
      Refresh(true);
  } else if (code == kSliderSettledEvent && (source == sliders_[0] || source == sliders_[1])) {
    ShowFields();
    slice_->Invalidate(true);
  } else if (code == kFieldValueChangedEvent && !updating_) {
    const int component = FieldComponent(view, *this);
    if (component >= 0) {
      const int32_t value = GetFixedPointValue(kFields[component]);
      // Clamped before the cast to a byte: 300 becomes 255, where the bare cast would wrap it to
      // 44.
      const Levels8 levels = WithLevel(state.current.GetRGB8(), component, uint8_t(std::clamp(value, 0, 255)));
      state.current.SetRGB8(levels.r, levels.g, levels.b);
      ShowSliders();
      Refresh(axes && component == axes->fixed);
    }
  } else if (code == kCubeComparisonClickedEvent && source == picked_) {
    SetColor(state.comparison);
  }
  return TTGDialog::DoEvent(code, source, data);
}

bool AskColorAndCaption(TColorValue& colour, const std::string& caption) {
  TTemplateWindow window(kColorPickerTemplate);
  auto* dialog = TemplateDialogAs<TCubeDialog>(window);
  if (!caption.empty()) DialogItemAs<TStaticText>(*dialog, kCaptionItem)->SetText(CountedString(caption), false);
  // The colour asked about is also the one the picked colour is compared with.
  TheCubeState().current = colour;
  TheCubeState().comparison = colour;
  // SetUp reads the colour and axis from the cube state, so the state has to be filled before this
  // call.
  dialog->SetUp();
  ShortPoint position;
  // Leaving by anything but OK returns before the assignment, so the caller's colour stays
  // untouched although the cube state may have changed.
  if (dialog->PoseAtPosition(position) != int32_t(kOkButton)) return false;
  colour = TheCubeState().current;
  return true;
}

void InstallCubeDialog() {
  RegisterObjectClass<TCubeDialog>("TCubeDialog");
  RegisterObjectClass<TCubeXSection>("TCubeXSection");
  RegisterObjectClass<TCubeCore>("TCubeCore");
  RegisterObjectClass<TPickedColor>("TPickedColor");
}
