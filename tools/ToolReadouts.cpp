/*
 * Keeps three groups of controls in step with a painting tool: blend mode and strength, fade-out,
 * and the stylus options. Each readout holds a pointer to its tool, copies the tool's values into
 * the controls when attached or refreshed, and writes them back from DoEvent, which then always
 * passes the event on to TView. The blend readout also depends on the active document, whose state
 * is condensed into a BlendDocumentState and kept in one static shared by all blend readouts.
 * UpdatePopup has to run before UpdateCheckBoxes, since it records that state and may change the
 * tool's mode.
 */
#include "tools/ToolReadouts.h"

#include <cstdlib>
#include <optional>

#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/MiniCheckBox.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/BlendMode.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/user/Menu.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/EventPolling.h"
#include "editing/PaintTools.h"
#include "editing/TabletPressure.h"
#include "editing/ToolServices.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint16_t kApplicationTexts = 1002;
constexpr uint16_t kNormalModeText = 111;
constexpr uint16_t kThresholdModeText = 112;
// These are compared with the document's channel mode and so must keep the numbers used there.
constexpr int16_t kBitmapMode = 0;
constexpr int16_t kIndexedMode = 2;
constexpr int16_t kMultichannelMode = 7;
constexpr int32_t kCheckBoxEvent = 4;

// The check boxes of the readouts may be either kind of box.
bool BoxChecked(TView* box) {
  // A null view, or one of neither class, reads as unchecked.
  if (auto* check = dynamic_cast<TCheckBox*>(box)) return check->IsChecked();
  if (auto* mini = dynamic_cast<TMiniCheckBox*>(box)) return mini->IsChecked();
  return false;
}

// Gives both kinds of box the same two calls, so the code below need not know which one the
// template uses. A view of neither kind is left alone. The view is only borrowed.
struct BoxControls {
  TView* box;
  void SetChecked(bool on, bool redraw) const {
    if (auto* check = dynamic_cast<TCheckBox*>(box)) check->SetChecked(on, redraw);
    if (auto* mini = dynamic_cast<TMiniCheckBox*>(box)) mini->SetState(on, redraw);
  }
  void SetDimmed(bool dimmed, bool redraw) const {
    if (auto* control = dynamic_cast<TControl*>(box)) control->SetDimmed(dimmed, redraw);
  }
};

// The state the popup and check boxes were last set up for.
std::optional<BlendDocumentState>& ShownBlendState() {
  // Empty until the first UpdatePopup and again after Reset. As it is shared, it may have been
  // filled in by another readout.
  static std::optional<BlendDocumentState> state;
  return state;
}

// Counts the entries before the end marker, separators included; the list must have that marker or
// the loop runs on.
int ListLength(const BlendMode* list) {
  int n = 0;
  while (list[n] != kBlendListEnd) ++n;
  return n;
}

// The mode of a 1-based popup item: a separator, or past the list its end.
BlendMode ModeOfItem(const BlendMode* list, int item) {
  // With a list of three entries, items 1 to 3 give list[0] to list[2], while items 0 and 4 give
  // the end marker.
  return item >= 1 && item <= ListLength(list) ? list[item - 1] : BlendMode(kBlendListEnd);
}

// Callers use this to pass over separators and the end marker, which stand in the list beside real
// modes.
bool IsModeItem(BlendMode mode) { return mode >= 0 && mode < kBlendTable; }

// A mode has to pass two tests: it is allowed for the target's mode, and, if it is a clear or
// behind mode, the current layer supports it.
bool ModeUsable(BlendMode mode, const BlendDocumentState& state) {
  if (!IsBlendModeAllowed(mode, state.targetMode, state.transparencyTargeted ? 1 : 0)) return false;
  return !IsClearOrBehindMode(mode) || state.clearAndBehindUsable;
}

const ControlServices& Services() { return GetControlServices(); }

bool MenuItemEnabled(PopupMenuRef menu, int item) {
  HMENU handle = menu != nullptr && Services().menuHandle ? Services().menuHandle(menu) : nullptr;
  // GetMenuState counts positions from 0, hence item - 1. Without a menu handle the item counts as
  // enabled. For a position that does not exist, Windows returns all bits set, so the item reads
  // as grayed.
  return handle == nullptr || (GetMenuState(handle, UINT(item - 1), MF_BYPOSITION) & MF_GRAYED) == 0;
}

}  // namespace

BlendDocumentState ReadBlendDocumentState() {
  BlendDocumentState state;
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  // Without a document the popup still needs a state to be set up for, so fixed values are used,
  // with the clear and behind modes off.
  if (document == nullptr) {
    state.targetMode = 3;
    state.transparencyTargeted = true;
    state.clearAndBehindUsable = false;
    return state;
  }
  const ChannelMaskBits target = view->TargetMask();
  // The transparency channel is taken out because only the colour channels decide the mode. With
  // transparency alone targeted nothing is left, and the multichannel mode is used.
  const ChannelMaskBits colours = target & ~ChannelMask(kTransparencySlot);
  bool all = false;
  state.targetMode = colours == 0 ? kMultichannelMode : GetTargetChannelMode(document->Mode(), colours, &all);
  state.transparencyTargeted = ChannelInMask(kTransparencySlot, target);
  const TLayeredImage* image = document->GetLayeredImage();
  state.layerTransparency =
      state.transparencyTargeted && image != nullptr && image->CurrentLayerHasTransparency(true);
  // Clear and behind need a targeted transparency on the current layer, and are off while
  // FloatChannelsMatch holds for the target.
  state.clearAndBehindUsable = state.layerTransparency && !document->FloatChannelsMatch(target);
  return state;
}

// ---- Blend readout ----

void TBlendReadout::FinishBuild(TBaseDocument* document) {
  TView::FinishBuild(document);
  slider_ = NewMultiThumbSlider(this, FourCC("slid"), FourCC("perc"), 0, 1, 100, 100);
}

void TBlendReadout::SetOptions(TPaintModeTool* tool) {
  tool_ = tool;
  // No title has been shown for this tool yet; -1 differs even from 0, the value for no title, so
  // Update writes or clears the text.
  shownTitle_ = -1;
  Update();
}

// A strength label of 0 means the tool has no strength: the title is emptied and the slider
// disabled, with its value left as it was. The popup comes first because it may replace the mode
// that the check boxes depend on.
void TBlendReadout::Update() {
  UpdatePopup(true);
  if (tool_ == nullptr) return;
  const int16_t title = tool_->GetStrengthLabel();
  if (title != shownTitle_) {
    if (auto* text = dynamic_cast<TStaticText*>(FindSubView(FourCC("stit")))) {
      if (title != 0)
        text->SetTextFromList(int16_t(kApplicationTexts), title, true);
      else
        text->SetText(CountedString(), true);
    }
    shownTitle_ = title;
  }
  if (slider_ != nullptr) {
    if (title != 0) slider_->SetValue(tool_->GetOpacity(), true, true);
    slider_->SetEnabled(title != 0, true);
  }
  UpdateCheckBoxes(true);
}

void TBlendReadout::Reset() {
  ShownBlendState().reset();
  Update();
}

// Sets up the menu for the document, then brings popup and tool to the same mode. The state is
// recorded even when there is no popup or tool, so the shared copy matches the document just read.
void TBlendReadout::UpdatePopup(bool force) {
  const BlendDocumentState state = ReadBlendDocumentState();
  const bool changed = !ShownBlendState() || *ShownBlendState() != state;
  ShownBlendState() = state;
  auto* popup = dynamic_cast<TPopup*>(FindSubView(FourCC("bpop")));
  if (popup == nullptr || tool_ == nullptr) return;
  const BlendMode* list = tool_->ModeList();
  PopupMenuRef menu = popup->GetMenu();
  if ((changed || force) && menu != nullptr) {
    const int count = Services().menuItemCount ? Services().menuItemCount(menu) : 0;
    // Menu items and list entries run in parallel, both with separators, so the item number also
    // finds the mode.
    for (int item = 1; item <= count; ++item) {
      const BlendMode mode = ModeOfItem(list, item);
      if (!IsModeItem(mode)) continue;
      if (Services().enableMenuItem) Services().enableMenuItem(menu, item, ModeUsable(mode, state));
      // Only the normal mode's item changes its wording; all others are done once enabled or
      // dimmed.
      if (mode != kBlendNormal || !Services().menuItemText || !Services().setMenuItemText) continue;
      // Bitmap and indexed images have no blending: their normal mode thresholds.
      const uint16_t textItem =
          state.targetMode == kBitmapMode || state.targetMode == kIndexedMode ? kThresholdModeText : kNormalModeText;
      const CountedString text = ListString(kApplicationTexts, textItem);
      CountedString shown;
      Services().menuItemText(menu, item, shown);
      // Compared first, so that an unchanged text causes no redraw of the popup.
      if (shown.View() != text.View()) {
        Services().setMenuItemText(menu, item, text);
        popup->InvalidateRect(popup->GetExtent());
      }
    }
  }
  // The tool's mode, or the list's first when its item is off.
  BlendMode mode = tool_->GetMode();
  int16_t item = IndexOfBlendModeInList(mode, list);
  // An index below 1 means the mode is not in this tool's list. The menu is asked as well, since
  // an item may be grayed there although the mode itself is usable.
  if (item < 1 || !ModeUsable(mode, state) || !MenuItemEnabled(menu, item)) {
    mode = list[0];
    item = 1;
  }
  if (popup->GetCurrentItem() != item) popup->SetCurrentItem(item, true);
  // The replacement is stored in the tool, not just shown. Going back to a document that allows
  // the earlier mode therefore does not bring it back.
  if (mode != tool_->GetMode()) tool_->SetMode(mode);
}

void TBlendReadout::UpdateCheckBoxes(bool redraw) {
  if (tool_ == nullptr) return;
  // Uses the state UpdatePopup recorded, so that the boxes and the popup describe the same
  // document.
  const BlendDocumentState state = ShownBlendState().value_or(ReadBlendDocumentState());
  const bool titled = tool_->GetStrengthLabel() != 0;
  const BlendMode mode = tool_->GetMode();
  if (TView* clip = FindSubView(FourCC("clip"))) {
    // The box shows the flag inverted.
    const BoxControls box{clip};
    // Flag A at 0 is passed on as checked. DoEvent inverts it the same way: checking the box
    // stores 0, unchecking it stores 1.
    SetupBlendControls(&box, mode, tool_->OptionFlagA() == 0, state.layerTransparency && titled, false, redraw);
  }
  if (TView* wet = FindSubView(FourCC("wete"))) {
    const BoxControls box{wet};
    // Only the box is cleared, and flag B in the tool is not written here. The box shows the flag
    // again once the mode needs blending arithmetic and the tool has a strength.
    if (!titled || !BlendModeNeedsMath(mode, state.targetMode)) {
      box.SetChecked(false, redraw);
      box.SetDimmed(true, redraw);
    } else {
      box.SetDimmed(false, redraw);
      box.SetChecked(tool_->OptionFlagB() != 0, redraw);
    }
  }
}

int32_t TBlendReadout::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (tool_ != nullptr) {
    auto* popup = dynamic_cast<TPopup*>(FindSubView(FourCC("bpop")));
    TView* clip = FindSubView(FourCC("clip"));
    TView* wet = FindSubView(FourCC("wete"));
    if ((code == kSliderValueSetEvent || code == kSliderReleasedEvent) && source == slider_ && slider_ != nullptr) {
      tool_->SetOpacity(int16_t(slider_->GetValue()), false);
    } else if (code == kPopupChoiceEvent && popup != nullptr && source == popup) {
      const BlendMode mode = ModeOfItem(tool_->ModeList(), popup->GetCurrentItem());
      // Choosing a separator leaves the tool's mode unchanged.
      if (IsModeItem(mode)) tool_->SetMode(mode);
      // Whether the two boxes apply depends on the mode, so they are set up again after a choice.
      UpdateCheckBoxes(true);
    } else if (code == kCheckBoxEvent && clip != nullptr && source == clip) {
      tool_->SetOptionFlagA(BoxChecked(clip) ? 0 : 1);
    } else if (code == kCheckBoxEvent && wet != nullptr && source == wet) {
      tool_->SetOptionFlagB(BoxChecked(wet) ? 1 : 0);
    }
  }
  return TView::DoEvent(code, source, data);
}

void TBlendReadout::Redraw(int16_t kind) {
  // The document or its target may have changed while the view was inactive, so the state is read
  // again before drawing.
  if (kind == kRedrawActivate) {
    UpdatePopup(true);
    UpdateCheckBoxes(true);
  }
  TView::Redraw(kind);
}

// ---- Fade-out readout ----

TMiniCheckBox* TFadeoutReadout::Box() { return dynamic_cast<TMiniCheckBox*>(FindSubView(FourCC("fbox"))); }
// The four controls are looked up on every call instead of being kept, so each result has to be
// tested for null.
TFixedPoint* TFadeoutReadout::Distance() { return dynamic_cast<TFixedPoint*>(FindSubView(FourCC("dist"))); }
TPopup* TFadeoutReadout::Popup() { return dynamic_cast<TPopup*>(FindSubView(FourCC("fpop"))); }
TStaticText* TFadeoutReadout::Text() { return dynamic_cast<TStaticText*>(FindSubView(FourCC("ftxt"))); }

void TFadeoutReadout::SetSettings(TBrushTool* tool) {
  tool_ = tool;
  if (tool_ != nullptr) SetFade(tool_->GetFadeoutSteps(), false);
}

void TFadeoutReadout::Refresh() {
  if (tool_ != nullptr) SetFade(tool_->GetFadeoutSteps(), IsShown());
}

// Packs three controls into one signed number: 0 is off, popup item 1 gives a positive and item 2
// a negative value. A distance of 25 with item 2 chosen gives -25; an unchecked box gives 0
// whatever the field holds.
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
      // Read before the field is cleared, so that switching the fade on again can restore the
      // distance.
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
    if (remembered_ != 0)
      distance->SetValue(remembered_, true);
    else
      distance->Clear(true);
    if (select) distance->SelectAll();
  }
  if (TStaticText* text = Text()) text->SetDimmed(false, true);
  // With no distance remembered the popup stays dimmed; DoEvent lights it once a non-zero number
  // has been typed.
  if (popup != nullptr && remembered_ != 0) popup->SetDimmed(false, true);
}

void TFadeoutReadout::SetFade(int32_t value, bool redraw) {
  const int32_t magnitude = std::abs(value);
  TMiniCheckBox* box = Box();
  // A dimmed box means SetFadeEnabled has switched the readout off, and then no value is shown at
  // all.
  if (box == nullptr || box->IsDimmed()) return;
  box->SetState(value != 0, redraw);
  // Set before EnableDistance, which fills the field from it. For -25 the field gets 25, and the
  // sign goes into the popup as item 2.
  remembered_ = magnitude;
  EnableDistance(value != 0, false);
  if (TFixedPoint* distance = Distance(); distance != nullptr && value != 0) distance->SetValue(magnitude, redraw);
  if (TPopup* popup = Popup()) {
    popup->SetCurrentItem(value < 0 ? 2 : 1, redraw);
    popup->SetDimmed(value == 0, redraw);
  }
}

// The box's dimmed state doubles as the record of being switched off. A second call with the same
// value returns early and so cannot overwrite rememberedOn_ with the cleared box.
void TFadeoutReadout::SetFadeEnabled(bool enable, bool redraw) {
  TMiniCheckBox* box = Box();
  if (box == nullptr) return;
  if (!enable) {
    if (box->IsDimmed()) return;
    // Has to come before the box is unchecked, because GetFade returns 0 for an unchecked box.
    rememberedOn_ = box->IsChecked() && GetFade() != 0;
    box->SetState(false, redraw);
    box->SetDimmed(true, redraw);
    EnableDistance(false, false);
    return;
  }
  if (!box->IsDimmed()) return;
  box->SetDimmed(false, redraw);
  box->SetState(rememberedOn_, redraw);
  // If the fade was off before, the field and popup stay disabled until the box is checked.
  if (rememberedOn_) EnableDistance(true, false);
}

void TFadeoutReadout::Commit() {
  TMiniCheckBox* box = Box();
  // Validated first, so that GetFade sees the accepted number. A checked box with a distance of 0
  // means no fade, so the box is then unchecked.
  if (TFixedPoint* distance = Distance()) distance->Validate();
  if (box != nullptr && box->IsChecked() && GetFade() == 0) box->SetState(false, true);
}

int32_t TFadeoutReadout::DoEvent(EventCode code, THandlerNode* source, void* data) {
  TMiniCheckBox* box = Box();
  TFixedPoint* distance = Distance();
  bool changed = false;
  if (code == kCheckBoxEvent && box != nullptr && source == box) {
    // Text that is not a number is removed before the field is enabled and selected for typing.
    if (distance != nullptr && box->IsChecked() && !distance->ParseText()) distance->Clear(true);
    EnableDistance(box->IsChecked(), true);
    changed = true;
  } else if ((code == kTextChangedEvent || code == kFieldValueChangedEvent) && distance != nullptr &&
             source == distance) {
    // The popup's choice means something only for a non-zero distance, so it is dimmed while the
    // field is blank, zero or unreadable.
    const bool valid = distance->ParseText() && !distance->IsBlank() && distance->GetValue() != 0;
    if (TPopup* popup = Popup()) popup->SetDimmed(!valid, true);
    changed = true;
  } else if (code == kPopupChoiceEvent && Popup() != nullptr && source == Popup()) {
    changed = true;
  }
  if (changed && tool_ != nullptr) {
    // GetFade is read after the controls have been brought up to date, so one call covers the box,
    // the field and the popup alike.
    tool_->SetFadeoutSteps(int16_t(GetFade()));
    EndActivePaintStroke();
  }
  return TView::DoEvent(code, source, data);
}

void TFadeoutReadout::Redraw(int16_t kind) {
  // Leaving the view ends the editing of the distance, so a half-finished entry is settled here.
  if (kind == kRedrawDeactivate) Commit();
  TView::Redraw(kind);
}

// ---- Stylus readout ----

namespace {
// The position in this array is the option number given to GetStylusOption and SetStylusOption, so
// the order must not change.
constexpr FourCharCode kStylusBoxes[4] = {FourCC("size"), FourCC("colr"), FourCC("opac"), FourCC("pres")};
}  // namespace

void TStylusReadout::Attach(TBrushTool* tool) {
  tool_ = tool;
  Update(false);
}

void TStylusReadout::SetEnabled(bool enabled, bool redraw) {
  enabled_ = enabled;
  Update(redraw);
}

// Both conditions are needed: the readout has been enabled and a pressure tablet is available now.
// The tablet is asked about each time and the answer is not kept.
bool TStylusReadout::IsReadoutEnabled() { return enabled_ && IsPressureTabletAvailable(); }

void TStylusReadout::Update(bool redraw) {
  const bool on = IsReadoutEnabled() && tool_ != nullptr;
  for (int i = 0; i < 4; ++i) {
    TView* view = FindSubView(kStylusBoxes[i]);
    if (view == nullptr) continue;
    const BoxControls box{view};
    if (on) {
      box.SetDimmed(false, redraw);
      view->SetEnabledAndRedraw(true, redraw);
      box.SetChecked(tool_->GetStylusOption(i), redraw);
    } else {
      // The boxes are shown unchecked while off, but the tool's options are not written, so they
      // reappear when the readout is on again.
      box.SetChecked(false, redraw);
      box.SetDimmed(true, redraw);
      view->SetEnabledAndRedraw(false, redraw);
    }
  }
  if (auto* label = dynamic_cast<TControl*>(FindSubView(FourCC("slab")))) label->SetDimmed(!on, redraw);
}

int32_t TStylusReadout::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kCheckBoxEvent && tool_ != nullptr) {
    for (int i = 0; i < 4; ++i) {
      TView* box = FindSubView(kStylusBoxes[i]);
      if (box == nullptr || source != box) continue;
      if (QueryAltKeyState()) {
        // Alt sets all four as the clicked box now is.
        const bool on = BoxChecked(box);
        // If an Alt-click has just checked "colr", all four options become true; Update then shows
        // this in the other boxes.
        for (int j = 0; j < 4; ++j) tool_->SetStylusOption(j, on);
        Update(true);
      } else {
        // The option is flipped, not copied from the box, so box and tool must agree before the
        // click; Update sees to that.
        tool_->SetStylusOption(i, !tool_->GetStylusOption(i));
      }
      EndActivePaintStroke();
      break;
    }
  }
  return TView::DoEvent(code, source, data);
}

void RegisterToolReadouts() {
  RegisterObjectClass<TBlendReadout>("TBlendReadout");
  RegisterObjectClass<TFadeoutReadout>("TFadeoutReadout");
  RegisterObjectClass<TStylusReadout>("TStylusReadout");
}
