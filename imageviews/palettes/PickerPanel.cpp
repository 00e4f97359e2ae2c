/*
 * Runs a colour picker panel: three sliders with number fields and ramps, a larger ramp to pick
 * from and a foreground/background selector, all tied to the application's paint colours. A
 * slider, field or ramp action sets the paint colour; ColorChanged and Idle bring the controls
 * back into line with it through UpdateControls. The updating_ flag breaks the loop between the
 * two directions, and shown_ holds the colour last put into the controls. SetMode switches between
 * RGB, HSB and gray, with chosenMode_ for the user's choice and currentMode_ for what is in force,
 * which differ while the front document allows only gray. FinishBuild must run before most
 * methods, as it finds the child views they use. InstallPickerPalette hooks the panel up to view,
 * channel and preference changes.
 */
#include "imageviews/palettes/PickerPanel.h"

#include <algorithm>

#include "color/ColorRamps.h"
#include "color/FBSelector.h"
#include "framework/application/Application.h"
#include "framework/controls/EditText.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/Window.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "appframe/MenuManager.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "imageviews/InfoReadouts.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr int16_t kPickerTitleIndex = 8;
constexpr int16_t kPickerPopoutMenu = 39;
// The sliders' labels: R, G, B, then H, S, B, then K.
constexpr int16_t kLabelList = 1590;
constexpr int32_t kShowingHeight = 23;
constexpr int16_t kWholeThumb = 1;

// These four arrays run in parallel: index n names the slider, field, ramp and label of the same
// component, so they must keep the same order.
constexpr FourCharCode kSliderKeys[3] = {FourCC("rsld"), FourCC("gsld"), FourCC("bsld")};
constexpr FourCharCode kFieldKeys[3] = {FourCC("ramt"), FourCC("gamt"), FourCC("bamt")};
constexpr FourCharCode kRampKeys[3] = {FourCC("rmp1"), FourCC("rmp2"), FourCC("rmp3")};
constexpr FourCharCode kLabelKeys[3] = {FourCC("rlbl"), FourCC("glbl"), FourCC("blbl")};

// Set at the end of FinishBuild and cleared by the destructor, so it is null whenever no finished
// panel exists.
TPickerPanel* gPanel = nullptr;

// A missing view and a view of another class both come out of the cast as null, so FailIfNull
// catches a bad template in either case.
template <class T>
T* Required(TView& panel, FourCharCode key) {
  return FailIfNull(dynamic_cast<T*>(panel.FindSubView(key)));
}

// Hover tracking stops at modal level 2 and above, unless a dialog is sampling colours, when the
// panel has to follow the pointer at any depth.
bool ModalDepthAllowsHover() {
  return gApplication == nullptr || gApplication->ModalLevel() < 2 || IsDialogSamplingColors();
}

}  // namespace

// Each link is cleared only if it still points to this panel, so destroying an old panel does not
// unhook one that has taken its place.
TPickerPanel::~TPickerPanel() {
  if (gPanel == this) gPanel = nullptr;
  if (PickerPanel() == this) SetPickerPanel(nullptr);
}

void TPickerPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetTitleIndex(kPickerTitleIndex);
  SetShowCommand(kShowPickerCommand);
  SetPopoutMenu(kPickerPopoutMenu);
  hovered_ = 0;
  // With currentMode_ at -1 the SetMode call below matches no earlier mode and does its full
  // set-up instead of returning at once.
  chosenMode_ = currentMode_ = -1;
  grayOnly_ = updating_ = false;
  back_ = Required<TView>(*this, FourCC("back"));
  upper_ = Required<TView>(*this, FourCC("uppr"));
  controls_ = Required<TView>(*this, FourCC("rgb "));
  container_ = Required<TView>(*this, FourCC("rgbp"));
  for (int n = 0; n < 3; ++n) {
    fields_[n] = Required<TFixedPoint>(*this, kFieldKeys[n]);
    fields_[n]->SetDecimals(0);
    fields_[n]->SetRange(0, 255);
    sliders_[n] = FailIfNull(NewTriangleSlider(this, kSliderKeys[n], kFieldKeys[n], kWholeThumb, 1, 0, 255, 0));
    ramps_[n] = Required<TPaletteRamp>(*this, kRampKeys[n]);
  }
  Required<TView>(*this, FourCC("fram"));
  ramp_ = Required<TPickerRamp>(*this, FourCC("ramp"));
  selector_ = Required<TFBSelector>(*this, FourCC("frbk"));
  selector_->SetSelectable(true);
  selector_->SetTarget(true, false);
  // Comes after all the lookups because SetMode reaches the sliders, fields, ramps and container,
  // and reads the target colour through the selector.
  SetMode(kPickerRGBMode, true, false, false);
  // Published last, so SetPickerPanelMode cannot reach a panel whose views are still unset.
  gPanel = this;
}

// ---------------------------------------------------------------------------
// The link with the paint colours

bool TPickerPanel::IsVisible() const {
  // One hidden ancestor is enough to hide the panel. Past that, it must also be the front panel of
  // a palette that is itself shown.
  for (const TView* view = this; view != nullptr; view = view->GetSuperview())
    if (!view->IsShown()) return false;
  const TFloatPalette* palette = GetPalette();
  return palette != nullptr && palette->IsShown() && palette->GetFrontPanel() == this;
}

bool TPickerPanel::IsShowing() const {
  if (!IsVisible()) return false;
  const TFloatPalette* palette = GetPalette();
  // Asks for room below the panel's top, not just visibility. With the panel at 30, a palette 200
  // high leaves 170 and counts as showing; one 50 high leaves 20, not more than 23, and does not.
  return palette->GetSize().v - GetLocation().v > kShowingHeight;
}

// Without a selector, as before FinishBuild, the foreground counts as the target.
bool TPickerPanel::EditsForeground() const { return selector_ == nullptr || selector_->EditsForeground(); }

void TPickerPanel::SetEditsForeground(bool foreground) {
  if (selector_ != nullptr) selector_->SetTarget(foreground, false);
}

TColorValue TPickerPanel::TargetColor() const { return GetPaintColor(EditsForeground()); }

// A negative mode stands for no choice and becomes RGB. The choice is stored even while only gray
// is allowed, so that SyncWithFrontDocument can return to it later; SetMode is told not to
// remember, or the forced gray would overwrite it.
void TPickerPanel::ApplyChosenMode(int16_t mode) {
  if (mode < 0) mode = kPickerRGBMode;
  chosenMode_ = mode;
  SetMode(grayOnly_ ? int16_t(kPickerGrayMode) : mode, false, false, false);
}

void TPickerPanel::RefreshFromColors(bool foregroundTarget) {
  UpdateControls(GetPaintColor(foregroundTarget), true, false);
}

void TPickerPanel::PrepareRamps() { ShowMarkers(CurrentPreferences().pickerPanelOption != 0); }

// Returns whether anything changed, which tells SetPickerPanelMode to refresh the markers. Testing
// the first ramp is enough because the loop here sets all three alike; before FinishBuild it is
// null and the answer is false.
bool TPickerPanel::ShowMarkers(bool shown) {
  if (ramps_[0] == nullptr || ramps_[0]->MarkersShown() == shown) return false;
  for (TPaletteRamp* ramp : ramps_) {
    ramp->ShowMarkers(shown);
    ramp->Invalidate(true);
  }
  return true;
}

void TPickerPanel::Dispose() { Free(); }

// The ramp's state comes before the panel's, in the same order as WriteRampAndPanelState puts
// them; changing one without the other would misread the stream.
void TPickerPanel::ReadRampAndPanelState(TStreamReader& reader) {
  ramp_->ReadState(reader);
  ReadState(&reader);
}

void TPickerPanel::WriteRampAndPanelState(TStreamWriter& writer) {
  ramp_->WriteState(writer);
  WriteState(&writer);
}

// ---------------------------------------------------------------------------
// Modes

void TPickerPanel::SetSliderRanges(int32_t first, int32_t second, int32_t third) {
  const int32_t maxima[3] = {first, second, third};
  for (int n = 0; n < 3; ++n) {
    // Slider and field share one maximum, since FieldChanged checks typed values against the
    // field's range and then hands them to the slider.
    sliders_[n]->SetRange(0, maxima[n], false);
    fields_[n]->SetRange(0, maxima[n]);
  }
}

// Records the choice if asked, sets up ranges, labels and ramps for the mode, then loads the
// target colour and tells menus and listeners. The choice is stored before the early return, so
// picking gray while gray is already forced still counts as the user's choice.
void TPickerPanel::SetMode(int16_t mode, bool remember, bool redraw, bool refreshSwatches) {
  if (remember) chosenMode_ = mode;
  if (mode == currentMode_) return;
  // Only RGB and HSB assign active_ below. Gray hides the view here and shows the same one again
  // further down, with its second and third sliders disabled.
  if (active_ != nullptr) active_->SetShown(false, redraw);
  currentMode_ = mode;
  if (mode == kPickerGrayMode) {
    sliders_[1]->SetEnabled(false, redraw);
    sliders_[2]->SetEnabled(false, redraw);
    ramps_[0]->SetColorDisplay(false);
    ramps_[1]->SetShown(false, redraw);
    ramps_[2]->SetShown(false, redraw);
    SetSliderRanges(100, 100, 100);
  } else if (mode != kPickerMode2) {
    sliders_[1]->SetEnabled(true, redraw);
    sliders_[2]->SetEnabled(true, redraw);
    ramps_[0]->SetColorDisplay(true);
    ramps_[1]->SetShown(true, redraw);
    ramps_[2]->SetShown(true, redraw);
  }
  // The slider labels of the mode: 1-3 RGB, 4-6 HSB, 7 the gray percentage.
  const int labelBase = mode == kPickerHSBMode ? 4 : mode == kPickerGrayMode ? 7 : 1;
  // Labels are optional, unlike the views fetched through Required: a missing one is skipped. Gray
  // keeps only the first label and blanks the other two.
  for (int n = 0; n < 3; ++n)
    if (auto* label = dynamic_cast<TStaticText*>(FindSubView(kLabelKeys[n])))
      label->SetText(CountedString(mode == kPickerGrayMode && n > 0 ? std::string()
                                                                    : IndexedString(kLabelList, uint16_t(labelBase + n))),
                     redraw);
  if (mode == kPickerRGBMode) {
    SetSliderRanges(255, 255, 255);
    for (int16_t n = 0; n < 3; ++n) ramps_[n]->SetBand(3, n);
    container_->HandleEvent(kPickerModeChangedEvent, this, nullptr);
    active_ = controls_;
  } else if (mode == kPickerHSBMode) {
    SetSliderRanges(360, 100, 100);
    for (int16_t n = 0; n < 3; ++n) ramps_[n]->SetBand(6, n);
    active_ = controls_;
  }
  // The values go in after the ranges and currentMode_ are set, so a hue of 300 meets a range of 0
  // to 360 and not the 0 to 255 left by RGB.
  UpdateControls(TargetColor(), false, false);
  if (active_ != nullptr) {
    active_->SetShown(true, false);
    if (redraw) active_->ForceRedraw();
  }
  UpdateMenus();
  HandleEvent(kPickerModeChangedEvent, this, nullptr);
  if (refreshSwatches) RefreshPickerAndSwatches(false);
}

// Loads a colour into the controls of the current mode; slidersOnly leaves the ramps alone. During
// an update already under way it returns before shown_ is stored, so Idle still sees a difference
// from the target colour and catches up.
void TPickerPanel::UpdateControls(const TColorValue& colour, bool redraw, bool slidersOnly) {
  if (updating_) return;
  // Slider events raised by the SetValue calls below end at this flag in ControlChanged, so
  // showing a colour does not set it again.
  updating_ = true;
  shown_ = colour;
  switch (currentMode_) {
    case kPickerRGBMode: {
      const Levels8 rgb = colour.GetRGB8();
      if (!slidersOnly)
        for (TPaletteRamp* ramp : ramps_) {
          ramp->SetMarkers(rgb.r, rgb.g, rgb.b);
          ramp->Invalidate(redraw);
        }
      const int32_t values[3] = {rgb.r, rgb.g, rgb.b};
      for (int n = 0; n < 3; ++n) sliders_[n]->SetValue(values[n], redraw, true);
      break;
    }
    case kPickerHSBMode: {
      if (!slidersOnly) {
        const Hsx16 hsb = colour.GetHSB();
        // The first HSB ramp gets fixed values and not the colour's own; the other two take the
        // high byte of each 16-bit part, so 0xC000 becomes 192. ColorChanged must use the same
        // scheme.
        ramps_[0]->SetMarkers(255, 255, 255);
        for (int n = 1; n < 3; ++n)
          ramps_[n]->SetMarkers(uint8_t(hsb.h >> 8), uint8_t(hsb.s >> 8), uint8_t(hsb.x >> 8));
        for (TPaletteRamp* ramp : ramps_) ramp->Invalidate(redraw);
      }
      const HsbDisplay shown = colour.GetHSBDisplay();
      const int32_t values[3] = {shown.degrees, shown.saturation, shown.brightness};
      for (int n = 0; n < 3; ++n) sliders_[n]->SetValue(values[n], redraw, true);
      break;
    }
    case kPickerGrayMode: sliders_[0]->SetValue(colour.GetGrayPercent(), redraw, true); break;
    default: break;
  }
  updating_ = false;
}

// Turns a moved slider into a new paint colour by replacing one component and keeping the other
// two.
void TPickerPanel::ControlChanged(TValueSlider* control) {
  if (updating_) return;
  updating_ = true;
  const int32_t value = control->GetValue();
  TColorValue colour = TargetColor();
  const int component = control == sliders_[0] ? 0 : control == sliders_[1] ? 1 : 2;
  if (currentMode_ == kPickerRGBMode) {
    int32_t levels[3] = {sliders_[0]->GetValue(), sliders_[1]->GetValue(), sliders_[2]->GetValue()};
    // A colour already in RGB supplies its own components; for one in another space the sliders'
    // values stand in. With (10, 20, 30) and the second slider at 200 the result is (10, 200, 30).
    // The HSB branch works the same way.
    if (colour.space == kRGBSpace) {
      const Levels8 rgb = colour.GetRGB8();
      levels[0] = rgb.r, levels[1] = rgb.g, levels[2] = rgb.b;
    }
    levels[component] = value;
    colour.SetRGB8(uint8_t(levels[0]), uint8_t(levels[1]), uint8_t(levels[2]));
  } else if (currentMode_ == kPickerHSBMode) {
    int32_t parts[3] = {sliders_[0]->GetValue(), sliders_[1]->GetValue(), sliders_[2]->GetValue()};
    if (colour.space == kHSBSpace) {
      const HsbDisplay shown = colour.GetHSBDisplay();
      parts[0] = shown.degrees, parts[1] = shown.saturation, parts[2] = shown.brightness;
    }
    parts[component] = value;
    colour.SetHSBDegrees(int16_t(parts[0]), int16_t(parts[1]), int16_t(parts[2]));
  } else if (currentMode_ == kPickerGrayMode) {
    colour.SetGrayPercent(int16_t(value));
  } else {
    // Other modes have no components to set. The flag must be cleared before leaving, or later
    // slider moves and updates would be ignored.
    updating_ = false;
    return;
  }
  // The slider's Set() goes along as the source of the change; ColorChanged skips the ramp of the
  // slider whose Set() equals its source. The flag stays up during the call, so an UpdateControls
  // reached from it does nothing.
  SetPaintColorAndNotify(EditsForeground(), colour, true, true, false, control->Set());
  updating_ = false;
}

void TPickerPanel::FieldChanged(int n) {
  TFixedPoint* field = fields_[n];
  // Unreadable or blank text changes nothing, so a half-typed entry leaves the colour as it is.
  if (!field->ParseText() || field->IsBlank()) return;
  const int32_t value = field->GetValue();
  // Out-of-range entries are ignored, not clamped: 300 in a 0 to 255 field has no effect. The test
  // for an equal value ends the round trip when the slider itself filled the field.
  if (value < field->Minimum() || value > field->Maximum() || value == sliders_[n]->GetValue()) return;
  // The slider is moved with the flag up so its own event is ignored, then ControlChanged is
  // called once by hand. Restoring the earlier value, not false, makes that call return at once if
  // an update was already running.
  const bool was = updating_;
  updating_ = true;
  sliders_[n]->SetValue(value, true, false);
  updating_ = was;
  ControlChanged(sliders_[n]);
}

// Brings the panel into line after a paint colour changes, whether from its own controls or
// elsewhere.
void TPickerPanel::ColorChanged(bool redraw, bool fromPicker, TView* source, bool isForeground, bool rampNow,
                                bool useLastSample) {
  if (selector_ != nullptr) {
    selector_->ForceRedraw();
    if (redraw && !fromPicker) selector_->UpdateNow();
  }
  // A change to the colour not being edited is left for Idle, which then runs a full update.
  if (isForeground != EditsForeground()) targetPending_ = true;
  const TColorValue changed = useLastSample ? LastSampleColor() : GetPaintColor(isForeground);
  if (isForeground == EditsForeground() || useLastSample) {
    // Sliders only, since the loop below sets the ramps itself and can leave out the one belonging
    // to the source.
    UpdateControls(changed, false, true);
    if (!redraw && active_ != nullptr) active_->ForceRedraw();
  }
  if (currentMode_ == kPickerRGBMode || currentMode_ == kPickerHSBMode) {
    const TColorValue target = TargetColor();
    for (int n = 0; n < 3; ++n) {
      if (sliders_[n]->Set() == source) continue;
      if (currentMode_ == kPickerHSBMode) {
        const Hsx16 hsb = target.GetHSB();
        if (n == 0)
          ramps_[n]->SetMarkers(255, 255, 255);
        else
          ramps_[n]->SetMarkers(uint8_t(hsb.h >> 8), uint8_t(hsb.s >> 8), uint8_t(hsb.x >> 8));
      } else {
        const Levels8 rgb = target.GetRGB8();
        ramps_[n]->SetMarkers(rgb.r, rgb.g, rgb.b);
      }
      ramps_[n]->Invalidate(true);
      if (redraw || fromPicker) ramps_[n]->UpdateNow();
    }
  }
  // Only a non-custom ramp of the paint-colours kind is redrawn when those colours change.
  if (ramp_ != nullptr && ramp_->Kind() == kPaintColorsRamp && !ramp_->Custom()) {
    ramp_->Invalidate(true);
    if (rampNow) ramp_->UpdateNow();
  }
}

// Works out afresh whether the front document restricts the picker to gray, then applies the
// matching mode. With no view or document the gray restriction is off.
void TPickerPanel::SyncWithFrontDocument() {
  const bool wasGray = grayOnly_;
  const bool wasGrayStore = UsesGrayStore();
  grayOnly_ = false;
  SetUseGrayStore(false);
  ramps_[0]->Invalidate(false);
  hovered_ = 0;
  if (TRasterView* view = ActiveImageView(); view != nullptr && view->Document() != nullptr) {
    TImageDocument* document = view->Document();
    const int16_t first = FirstChannelInMask(view->TargetMask());
    // A negative result means no channel in the mask, and the test keeps it from being passed on
    // as a channel index.
    SetUseGrayStore(first >= 0 && document->IsExtraChannel(first));
    const ImageMode mode = document->Mode();
    grayOnly_ = mode == kModeBitmap || mode == kModeGrayscale || mode == kModeMultichannel || UsesGrayStore();
  }
  if (grayOnly_ != wasGray) MarkMenusChanged();
  // The forced gray is not remembered: with HSB chosen, a grayscale document switches to gray and
  // an RGB document in front brings HSB back. A chosenMode_ still at -1 is raised to 0.
  SetMode(grayOnly_ ? int16_t(kPickerGrayMode) : std::max<int16_t>(chosenMode_, 0), false, true, false);
  if (UsesGrayStore() != wasGrayStore) RefreshPickerAndSwatches(true);
}

void TPickerPanel::UpdateMenus() {
  const std::pair<int32_t, int16_t> items[] = {{kPickerRGBCommand, kPickerRGBMode},
                                               {kPickerHSBCommand, kPickerHSBMode},
                                               {kPickerMode7Command, kPickerMode7},
                                               {kPickerMode2Command, kPickerMode2}};
  // The colour modes are greyed out while only gray is allowed; the gray item stays enabled in
  // either case.
  for (const auto& [command, mode] : items) SetCommandEnabledAndChecked(command, !grayOnly_, currentMode_ == mode);
  SetCommandEnabledAndChecked(kPickerGrayCommand, true, currentMode_ == kPickerGrayMode);
}

void TPickerPanel::SetupPaletteMenus(bool modal) {
  UpdateMenus();
  if (!modal) SetCommandEnabled(kRampOptionsCommand, true);
}

// Mode commands are remembered as the user's choice and refresh the swatches. False tells the
// caller the command was not handled here.
bool TPickerPanel::DoPaletteCommand(int32_t command) {
  switch (command) {
    case kPickerRGBCommand: SetMode(kPickerRGBMode, true, true, true); return true;
    case kPickerHSBCommand: SetMode(kPickerHSBMode, true, true, true); return true;
    case kPickerMode2Command: SetMode(kPickerMode2, true, true, true); return true;
    case kPickerMode7Command: SetMode(kPickerMode7, true, true, true); return true;
    case kPickerGrayCommand: SetMode(kPickerGrayMode, true, true, true); return true;
    case kRampOptionsCommand: RunRampOptions(*ramp_); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Events, idle and the pointer

void TPickerPanel::PickedColour() {
  const TColorValue picked = ramp_->Picked();
  // While a dialog samples colours the pick goes to that dialog, if a route is installed, and the
  // paint colours stay as they are.
  if (IsDialogSamplingColors()) {
    if (const auto& route = GetPaintColorServices().routeColorToSamplingDialog) route(picked, ramp_->TrackingPhase());
  } else {
    // The inequality flips the target when Alt was down at the click: editing the foreground with
    // Alt gives true != true, so the background is set.
    SetPaintColorAndNotify(EditsForeground() != ramp_->AltAtClick(), picked, true, true, true, ramp_);
  }
  UpdateInfoFromColor(picked);
}

int32_t TPickerPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kSelectorTargetChangedEvent && source == selector_) {
    UpdateControls(TargetColor(), true, false);
    return 1;
  }
  if (code == kRampColorPickedEvent && source == ramp_) {
    PickedColour();
    return 1;
  }
  // Both slider events are consumed, but only the changing one acts; by the time a slider settles,
  // its value has been applied.
  if (code == kSliderChangingEvent || code == kSliderSettledEvent) {
    for (TValueSlider* slider : sliders_)
      if (source == slider) {
        if (code == kSliderChangingEvent) ControlChanged(slider);
        return 1;
      }
  }
  // Field events are acted on and still passed to the base class, unlike the ones above that
  // return 1.
  if (code == kFieldValueChangedEvent || code == kTextChangedEvent) {
    for (int n = 0; n < 3; ++n)
      if (source == fields_[n]) FieldChanged(n);
  }
  return TPalettePanel::DoEvent(code, source, data);
}

// Does two jobs: tracks what the pointer is over for HoveredColor, and updates the controls when
// the target colour has drifted from shown_ or a change was left pending.
void TPickerPanel::Idle() {
  int16_t hovered = 0;
  if (ModalDepthAllowsHover() && GetSize().v >= 1) {
    POINT screen{};
    GetCursorPos(&screen);
    TWindow* window = GetWindow();
    // The window under the pointer must be the panel's own, so another window lying over the
    // palette does not count as a hover.
    if (window != nullptr && WindowFromPoint(screen) == window->PortWindow()) {
      const ShortPoint at{int16_t(screen.y), int16_t(screen.x)};
      const int16_t hit = selector_->HitTest(ScreenToViewPoint(selector_, at));
      // The code read by HoveredColor: -1 for the foreground swatch, -2 for the background swatch,
      // a positive number for a ramp cell, 0 for nothing.
      hovered = hit == 1 ? -1 : hit == 2 ? -2 : ramp_->CellAtPoint(ScreenToViewPoint(ramp_, at));
    }
  }
  if (hovered != hovered_) hovered_ = hovered;
  if (targetPending_ || !shown_.IsEqual(TargetColor())) {
    targetPending_ = false;
    UpdateControls(TargetColor(), true, false);
  }
}

// Uses the same test as the update in Idle; pointer tracking does not count as work.
bool TPickerPanel::HasIdleWork() const {
  return targetPending_ || !shown_.IsEqual(TargetColor());
}

TColorValue TPickerPanel::HoveredColor() {
  if (hovered_ == -1) return GetPaintColor(true);
  if (hovered_ == -2) return GetPaintColor(false);
  if (hovered_ > 0) return ramp_->ColorAtCell(hovered_);
  return TColorValue{};
}

void TPickerPanel::SetFrame(const LongRect& rect, bool redraw) {
  TPalettePanel::SetFrame(rect, redraw);
  // The frame can be set before FinishBuild has found the background view.
  if (back_ == nullptr) return;
  const int32_t height = rect.bottom - rect.top;
  const LongPoint size = back_->GetSize();
  if (height == size.v) return;
  // Compares with the height before the resize, so growing from 100 to 140 shows the upper view
  // and shrinking back hides it. The background then takes the new height and keeps its width.
  upper_->SetShown(height > size.v, redraw);
  back_->ResizeTo({height, size.h}, redraw);
}

// Tells whether a point in panel coordinates falls on the ramp or selector while a dialog is
// sampling colours; at other times no point is live.
bool TPickerPanel::IsLivePoint(LongPoint point) {
  if (!IsDialogSamplingColors()) return false;
  for (TView* view : {static_cast<TView*>(ramp_), static_cast<TView*>(selector_)}) {
    const LongRect frame = view->GetFrame();
    // Frames are relative to the superview, so a view nested one level down needs its parent's
    // location added: a top of 5 inside a parent at 40 starts at 45. Deeper nesting is not added
    // up.
    const LongPoint at = view->GetSuperview() != nullptr && view->GetSuperview() != this
                             ? view->GetSuperview()->GetLocation()
                             : LongPoint{};
    if (point.v >= frame.top + at.v && point.v < frame.bottom + at.v && point.h >= frame.left + at.h &&
        point.h < frame.right + at.h)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

TPickerPanel* GetColorPickerPanel() { return gPanel; }

void SetPickerPanelMode(bool redrawNow) {
  if (gPanel == nullptr) return;
  // Markers switched on or off need their values set again, so the refresh runs only when
  // ShowMarkers reports a change.
  if (gPanel->ShowMarkers(CurrentPreferences().pickerPanelOption != 0))
    gPanel->RefreshFromColors(IsPickerForegroundTarget());
  gPanel->SyncWithFrontDocument();
  gPanel->ForceRedraw();
  if (redrawNow) gPanel->UpdateNow();
  if (const auto& swatches = GetPaintColorServices().redrawSwatchesPanel) swatches(redrawNow);
}

void InstallPickerPalette() {
  RegisterObjectClass<TPickerPanel>("TPickerPanel");
  GetPaintColorServices().createPickerPanel = []() -> PickerPanelLink* {
    TPalettePanel* panel = MakePanelFromTemplate(kPickerPanelTemplate);
    auto* picker = dynamic_cast<TPickerPanel*>(panel);
    // A template that yields a panel of another class is freed here, as the caller gets only null
    // and could not release it.
    if (picker == nullptr && panel != nullptr) panel->Free();
    return picker;
  };
  ImageViewHooks& hooks = GetImageViewHooks();
  // Each hook is wrapped, not replaced: the earlier handler is captured and runs first, then the
  // picker syncs. Installing twice would therefore sync twice per change.
  for (auto* hook : {&hooks.activeViewChanged, &hooks.channelsChanged})
    *hook = [previous = *hook](TRasterView* view) {
      if (previous) previous(view);
      SetPickerPanelMode(false);
    };
  // Must be a reference, so that the assignment below changes the service itself and not a local
  // copy.
  auto& apply = GetPreferencesApplyServices().switchPickerRepresentation;
  apply = [previous = apply] {
    if (previous) previous();
    SetPickerPanelMode(false);
  };
}
