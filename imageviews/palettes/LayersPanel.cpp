/*
 * Keeps the blend mode popups, the opacity slider and the protect check box in step with the
 * current layer of the active view, or with the floating selection when its channels match the
 * view's target. SetUpLayersPanel has to run first: it looks up the controls and publishes the
 * panel in gLayersPanel, through which the free functions reach it. State flows to the controls
 * through UpdateControls; input flows back through DoEvent and the digit keys as compositing
 * changes or layer settings, while the check box writes to the current sheet directly.
 * InstallLayersPanel hooks two refresh functions into the image view services.
 */
#include "imageviews/palettes/LayersPanel.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/controls/TriangleSlider.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/BlendMode.h"
#include "imagedata/commands/CompositingChangeCommand.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "appframe/EditorApplication.h"
#include "appframe/MenuEditing.h"
#include "appframe/MenuManager.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/palettes/PaletteArrangement.h"
#include "imageviews/palettes/ThumbnailSize.h"

namespace {

constexpr int16_t kLayersTitleIndex = 5;
constexpr int16_t kLayersPaletteMenu = 41;
constexpr uint16_t kTransparencyLabel = 121;
// The two halves of the label that stand before and after the layer's name while a selection
// floats over an editable layer.
constexpr uint16_t kFloatOverLabel = 122;
constexpr uint16_t kFloatOverLabelEnd = 123;
constexpr int16_t kIconBarWidening = 15;
constexpr int16_t kScrollBarRoom = 15;
// Function keys come through with key codes from 96 up; digits of the main
// row and of the keypad with key code 0.
constexpr uint8_t kFirstFunctionKeyCode = 80;

// The panel set up last, or null; a plain pointer that owns nothing and is cleared by the panel's
// destructor.
TLayersPanel* gLayersPanel = nullptr;

// Both directions round to the nearest value, so a percentage from 0 to 100 survives the trip: 50
// gives (12750 + 50) / 100 = 128, and 128 gives (12800 + 127) / 255 = 50. Above 100 the result
// would no longer fit the byte.
uint8_t OpacityOfPercent(int32_t percent) { return uint8_t((percent * 255 + 50) / 100); }
int32_t PercentOfOpacity(uint8_t opacity) { return (opacity * 100 + 127) / 255; }

void SyncGuidedLayersPalette() {
  if (const auto& sync = GetImageViewServices().syncLayersPalette) sync();
}

// The id is four characters plus the terminating zero. A view that is missing or of another class
// ends in FailIfNull, so a template mismatch shows up during set-up and not at the first use of
// the control.
template <class T>
T* SubviewAs(TView& panel, const char (&id)[5]) {
  return FailIfNull(dynamic_cast<T*>(panel.FindSubView(FourCC(id))));
}

// Shows or hides a control; a control that goes is erased at once.
bool ShowControl(TView* view, bool shown) {
  if (view->IsShown() == shown) return false;
  // Has to come before SetShown, while the view still counts as visible and can be focused.
  if (!shown && view->IsVisibleInTree() && view->FocusDrawing()) view->InvalidateRect(view->GetExtent());
  view->SetShown(shown, true);
  return true;
}

// Enabled and undimmed, or disabled and dimmed.
bool EnableControl(TControl* control, bool enabled) {
  bool changed = false;
  if (control->IsHandlerEnabled() != enabled) {
    control->SetHandlerEnabled(enabled);
    changed = true;
  }
  // Equality means the dimming is wrong: dimmed though enabled, or undimmed though disabled. It is
  // tested apart from the handler state because either can be off alone.
  if (control->IsDimmed() == enabled) {
    control->SetDimmed(!enabled, true);
    changed = true;
  }
  return changed;
}

// Answers whether the item changed, so that UpdateControls redraws just when something did.
bool SetPopupItem(TPopup* popup, int16_t item) {
  if (popup->GetCurrentItem() == item) return false;
  popup->SetCurrentItem(item, true);
  return true;
}

// The floating selection over the view's target, or null.
TFloatImage* MatchingFloat(TRasterView* view) {
  // The document is used untested, so callers must have made sure that the view has one. Null also
  // comes back when the channels match but nothing floats.
  TImageDocument* document = view->Document();
  return document->FloatChannelsMatch(view->TargetMask()) ? document->GetFloat() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and sizes

TLayersPanel::~TLayersPanel() {
  // If another panel was set up later, the global points to that one and has to stay.
  if (gLayersPanel == this) gLayersPanel = nullptr;
}

void TLayersPanel::FinishBuild(TBaseDocument* document) {
  TPalettePanel::FinishBuild(document);
  SetUpLayersPanel();
}

void TLayersPanel::SetUpLayersPanel() {
  SetTitleIndex(kLayersTitleIndex);
  SetShowCommand(kShowLayersCommand);
  SetPopoutMenu(kLayersPaletteMenu);
  SetResizable(true);
  // Also the sign that set-up has happened: UpdateControls returns at once while this pointer is
  // null.
  layerMode_ = SubviewAs<TPopup>(*this, "bpop");
  floatMode_ = SubviewAs<TPopup>(*this, "fpop");
  opacityLabel_ = SubviewAs<TStaticText>(*this, "stit");
  protect_ = SubviewAs<TCheckBox>(*this, "tran");
  list_ = SubviewAs<TLayerListView>(*this, "list");
  iconBar_ = SubviewAs<TLayerIconView>(*this, "ibar");
  opacityLabel_->SetShown(false, false);
  opacity_ = FailIfNull(NewMultiThumbSlider(this, FourCC("slid"), FourCC("perc"), 0, 0, 100, 100));
  // Unhighlighted: no opacity can be edited yet.
  opacity_->SetEnabled(false, false);
  LongRect bar = iconBar_->GetFrame();
  bar.right += kIconBarWidening;
  iconBar_->SetFrame(bar, false);
  list_->AttachBuffer();
  // The list and its icon bar need each other, so the link is made in both directions.
  list_->SetIconBar(iconBar_);
  iconBar_->SetRowList(list_);
  // The size as built becomes the lower limit in GetBaseSize.
  const LongPoint size = GetSize();
  setUpExtent_ = {int16_t(size.v), int16_t(size.h)};
  gLayersPanel = this;
}

// The height is the list's preferred height plus what lies above the list and the icon bar below
// it, but at least the set-up height. With a list of 200, a top of 60 and a bar of 16 that is 276;
// a set-up height of 300 would win.
void TLayersPanel::GetBaseSize(ShortPoint& size) {
  const LongPoint natural = list_->GetPreferredSize();
  TView* scroller = list_->GetSuperview();
  // Inside a scroller the list's own frame is relative to the scroller, so the scroller's frame
  // gives the position in the panel. A list placed directly in the panel uses its own.
  const LongRect frame = scroller != nullptr && scroller != this ? scroller->GetFrame() : list_->GetFrame();
  const LongPoint bar = iconBar_->GetSize();
  size.v = int16_t(std::clamp<int32_t>(natural.v + frame.top + bar.v, setUpExtent_.v, INT16_MAX));
  size.h = int16_t(std::clamp<int32_t>(natural.h + frame.left + kScrollBarRoom, setUpExtent_.h, INT16_MAX));
}

// Keeps just the controls above the list: a list area starting at 60 gives 59.
int16_t TLayersPanel::GetCompactHeight() {
  TView* scroller = list_->GetSuperview();
  const LongRect frame = scroller != nullptr && scroller != this ? scroller->GetFrame() : list_->GetFrame();
  return int16_t(frame.top - 1);
}

void TLayersPanel::Redraw(int16_t kind) {
  if (kind == kRedrawActivate) {
    UpdateControls(true);
    // The guided palette is synced on deactivation too; other kinds of redraw go straight to the
    // inherited method.
    SyncGuidedLayersPalette();
  } else if (kind == kRedrawDeactivate) {
    SyncGuidedLayersPalette();
  }
  TPalettePanel::Redraw(kind);
}

// ---------------------------------------------------------------------------
// The controls

bool TLayersPanel::UpdateControls(bool postFix) {
  if (layerMode_ == nullptr) return false;
  // Without a document (the last one closed) the controls show no layer.
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  TLayeredImage* image = document != nullptr ? document->GetLayeredImage() : nullptr;
  const int16_t current = image != nullptr ? image->GetCurrentLayerIndex() : 0;
  CountedString label(GetAppString(kTransparencyLabel));
  bool layerEditable = false, layerProtect = false, floating = false, opacityOn = false, modeFixed = false;
  BlendMode mode = 0;
  uint8_t opacity = 0;
  bool changed = false;

  if (document != nullptr && !document->IsFlat()) {
    layerEditable = !image->IsPlainLayer(current);
    if (layerEditable) layerProtect = image->GetCurrentSheet()->protectTransparency != 0;
  }
  // A matching float takes precedence over the current layer: the popup and slider then show its
  // settings, and the layer's own mode and opacity are not read.
  if (TFloatImage* floatImage = document != nullptr ? MatchingFloat(view) : nullptr) {
    floating = true;
    FloatBlendSettings settings = floatImage->Blend();
    bool allComponents = false;
    const int16_t target = GetTargetChannelMode(int16_t(document->Mode()), view->TargetMask(), &allComponents);
    const bool hasTransparency = allComponents && image->CurrentLayerHasTransparency(false);
    mode = settings.blendMode;
    // A mode the target doesn't allow falls back to 0, and so does a clear or behind mode when the
    // layer offers no transparency to work on.
    if (!IsBlendModeAllowed(mode, target, allComponents ? 1 : 0)) mode = 0;
    if (!hasTransparency && IsClearOrBehindMode(mode)) mode = 0;
    EnableBlendModeMenuItems(static_cast<MenuRecord*>(floatMode_->GetMenu()), BlendModeListWithClear, target,
                             allComponents ? 1 : 0, hasTransparency);
    opacityOn = true;
    // The float still holds the disallowed mode, so the correction is posted to it and not merely
    // shown. This happens whatever postFix is, which is just passed on; the result tells the
    // caller that a change was posted.
    if (mode != settings.blendMode) {
      settings.blendMode = mode;
      PostCompositingChange(view, settings, postFix);
      modeFixed = true;
    }
    opacity = settings.opacity;
    if (layerEditable) {
      CountedString name;
      image->GetLayerName(current, name);
      label = CountedString(GetAppString(kFloatOverLabel) + name.ToString() + GetAppString(kFloatOverLabelEnd));
    }
  } else if (image != nullptr && !image->HasNoLayers()) {
    int16_t base = -1;
    // A layer's opacity can be edited only if it is not plain, is visible, has a channel shown in
    // the view, takes part in compositing and is not dimmed in the list. The base layer that
    // IsEyeDimmed hands back is not needed here.
    opacityOn = !image->IsPlainLayer(current) && image->IsLayerVisible(current) &&
                (view->VisibleMask() & document->LayerChannelsMask()) != 0 && image->NeedsComposite(true) &&
                !list_->IsEyeDimmed(current, base);
    if (opacityOn) {
      SheetOptions options;
      image->GetLayerOptions(current, options);
      opacity = options.opacity;
      mode = options.blendMode;
    }
    EnableBlendModeMenu(layerMode_->GetMenu(), document->Mode());
  }

  // Percentages are compared, not bytes: opacities 127 and 128 both show as 50, so moving between
  // them leaves the slider alone. With opacity off the old value stays.
  if (opacityOn && opacity_->GetValue() != PercentOfOpacity(opacity)) {
    opacity_->SetValue(PercentOfOpacity(opacity), true, true);
    changed = true;
  }
  if (opacity_->IsEnabled() != opacityOn) {
    opacity_->SetEnabled(opacityOn, true);
    changed = true;
  }
  // The call stands left of the || on purpose, here and below: the other way round it would be
  // skipped once changed is true.
  changed = ShowControl(opacityLabel_, opacityOn) || changed;

  if (floating) {
    BlendMode shown = mode;
    changed = SetPopupItem(floatMode_, FindBlendModeInList(shown, BlendModeListWithClear)) || changed;
  }
  changed = ShowControl(floatMode_, floating) || changed;
  changed = EnableControl(floatMode_, floating) || changed;

  // Three cases for the layer popup: an editable layer shows its mode, a layer without editable
  // opacity shows the item for mode 0, and under a float the popup keeps its item because it is
  // hidden.
  const bool layerOpacity = opacityOn && !floating;
  if (layerOpacity) {
    BlendMode shown = mode;
    changed = SetPopupItem(layerMode_, FindBlendModeInList(shown, LayerBlendModeList)) || changed;
  } else if (!floating) {
    changed = SetPopupItem(layerMode_, IndexOfBlendModeInList(0, LayerBlendModeList)) || changed;
  }
  changed = ShowControl(layerMode_, !floating) || changed;
  changed = EnableControl(layerMode_, layerOpacity) || changed;

  changed = EnableControl(protect_, layerEditable) || changed;
  // A layer that can't be edited shows an unchecked box, whatever its sheet holds.
  const bool state = layerEditable && layerProtect;
  if (protect_->IsChecked() != state) {
    protect_->SetChecked(state, true);
    changed = true;
  }
  CountedString title;
  protect_->GetTitle(title);
  if (title.ToString() != label.ToString()) {
    protect_->SetTitle(label, true);
    changed = true;
  }
  if (changed) ForceRedraw();
  return modeFixed;
}

int32_t TLayersPanel::DoEvent(EventCode code, THandlerNode* source, void* data) {
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  if (document != nullptr) {
    TLayeredImage* image = document->GetLayeredImage();
    const int16_t current = image->GetCurrentLayerIndex();
    TFloatImage* floatImage = MatchingFloat(view);
    // The float decides which popup is read, not the source, matching the one UpdateControls
    // shows.
    if (code == kPopupChoiceEvent && (source == layerMode_ || source == floatMode_)) {
      if (floatImage != nullptr) {
        const BlendMode mode = BlendModeListItem(floatMode_->GetCurrentItem(), BlendModeListWithClear);
        if (mode != floatImage->Blend().blendMode) {
          // Starts from a copy of the current settings so that the opacity is kept when the mode
          // changes, and the mode when the opacity does. An unchanged value posts nothing.
          FloatBlendSettings settings = floatImage->Blend();
          settings.blendMode = mode;
          PostCompositingChange(view, settings, true);
        }
      } else {
        SetLayerBlendMode(view, current, BlendModeListItem(layerMode_->GetCurrentItem(), LayerBlendModeList));
      }
    } else if (code == kSliderReleasedEvent && source == opacity_) {
      // Taken on release, so a drag makes one change. 75 percent gives (19125 + 50) / 100 = 191.
      const uint8_t opacity = OpacityOfPercent(opacity_->GetValue());
      if (floatImage != nullptr) {
        if (opacity != floatImage->Blend().opacity) {
          FloatBlendSettings settings = floatImage->Blend();
          settings.opacity = opacity;
          PostCompositingChange(view, settings, true);
        }
      } else {
        SetLayerOpacity(view, current, opacity);
      }
    } else if (code == kCheckBoxHitEvent && source == protect_) {
      ProtectClicked();
    }
  }
  return TPalettePanel::DoEvent(code, source, data);
}

void TLayersPanel::ProtectClicked() {
  TRasterView* view = ActiveImageView();
  TImageDocument* document = view->Document();
  if (document->IsFlat()) return;
  TLayeredImage* image = document->GetLayeredImage();
  const SheetRef& sheet = image->GetCurrentSheet();
  if (!sheet) return;
  // The flag is flipped in the sheet and not copied from the check box, so the two agree only if
  // UpdateControls had brought the box up to date before.
  sheet->protectTransparency = sheet->protectTransparency != 0 ? 0 : 1;
  // No command is posted for this edit, so the document's change count is raised by hand.
  document->SetChangeCount(document->GetChangeCount() + 1);
  const ImageViewServices& services = GetImageViewServices();
  if (services.endActivePaintStroke) services.endActivePaintStroke();
  // UpdateControls runs only when a float matches. If it posted a mode correction, the recomposite
  // here is skipped; otherwise the selection's area is recomposited and redrawn.
  if (MatchingFloat(view) != nullptr && !UpdateControls(false)) {
    LongRect area;
    PlaneRef plane;
    bool full = false;
    document->GetSelectionArea(area, plane, full);
    image->RecompositeFloat(area, true);
    document->InvalidateChannelsInRect(view->VisibleMask(), area);
  }
  if (services.invalidateLayerThumbnail) services.invalidateLayerThumbnail(document, -1, false);
  SyncGuidedLayersPalette();
  if (services.refreshToolTarget) services.refreshToolTarget();
}

void TLayersPanel::SetupPaletteMenus(bool alreadyHandled) {
  if (!alreadyHandled) SetCommandEnabled(kLayersPaletteOptionsCommand, true);
}

bool TLayersPanel::DoPaletteCommand(int32_t command) {
  if (command != kLayersPaletteOptionsCommand) return false;
  int16_t setting = LayerThumbnailSize();
  // The new size is stored before the thumbnails are invalidated and the rows recomputed, so both
  // work from it. Cancelling changes nothing, yet the command still counts as handled.
  if (ThumbnailSizeDialog(1, setting)) {
    SetLayerThumbnailSize(setting);
    InvalidateAllLayerThumbnails();
    list_->RecomputeRows();
    list_->ForceRedraw();
    SyncGuidedLayersPalette();
  }
  return true;
}

// ---------------------------------------------------------------------------
// The palette's services

TLayersPanel* GetLayersPanel() { return gLayersPanel; }

// Being visible is not enough: the panel must also be the front one of its palette.
bool IsLayersPanelShown() {
  if (gLayersPanel == nullptr || !gLayersPanel->IsVisibleInTree()) return false;
  const TFloatPalette* palette = gLayersPanel->GetPalette();
  return palette != nullptr && palette->GetFrontPanel() == gLayersPanel;
}

void ShowLayerRowForView(TView* view, int16_t layer) {
  // The list shows the active view's document, so a layer number from another view would scroll to
  // an unrelated row.
  if (view == nullptr || view != ActiveImageView() || !IsLayersPanelShown()) return;
  gLayersPanel->List()->ScrollToLayer(layer);
}

void RefreshLayersPanel(TImageDocument* document) {
  if (!IsLayersPanelShown()) return;
  TRasterView* view = ActiveImageView();
  // A null document refreshes for whatever is active; a given one counts only if the active view
  // shows it.
  if (document != nullptr && (view == nullptr || view->Document() != document)) return;
  TLayerListView* list = gLayersPanel->List();
  list->RecomputeRows();
  list->ForceRedraw();
  gLayersPanel->UpdateControls(false);
}

// Answers whether the key was used, so that a refused digit can go on to other handlers.
bool SetLayerOpacityFromDigitKey(const EventRecord& event) {
  TRasterView* view = ActiveImageView();
  const uint8_t character = event.CharacterCode();
  if (view == nullptr || view->Document() == nullptr || character < '0' || character > '9') return false;
  if (event.KeyCode() >= kFirstFunctionKeyCode) return false;
  if (gApplication != nullptr && gApplication->ModalLevel() > 1) return false;
  // '4' means 40 percent, stored as 102; '0' means 100 percent, so opacity 0 can't be reached by
  // key.
  const int32_t percent = character == '0' ? 100 : 10 * (character - '0');
  const uint8_t opacity = OpacityOfPercent(percent);
  TImageDocument* document = view->Document();
  if (TFloatImage* floatImage = MatchingFloat(view)) {
    if (opacity != floatImage->Blend().opacity) {
      FloatBlendSettings settings = floatImage->Blend();
      settings.opacity = opacity;
      PostCompositingChange(view, settings, true);
      if (IsLayersPanelShown()) gLayersPanel->UpdateControls(true);
    }
    // The digit is used up even if the float already had this opacity.
    return true;
  }
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t current = image->GetCurrentLayerIndex();
  // Without layers, or on a plain layer, there is no opacity to set and the key is left unused.
  if (image->HasNoLayers() || image->IsPlainLayer(current)) return false;
  SetLayerOpacity(view, current, opacity);
  if (IsLayersPanelShown()) gLayersPanel->UpdateControls(true);
  return true;
}

TLayersPanel* MakeLayersPanel() {
  TViewBuilder* builder = FailIfNull(GetViewBuilder());
  TView* view = builder->CreateViewHierarchy(nullptr, nullptr, kLayersPanelTemplate, LongPoint{0, 0});
  auto* panel = dynamic_cast<TLayersPanel*>(view);
  if (panel == nullptr) {
    // The cast also fails for a view of another class; that view is freed before the failure is
    // raised so that it doesn't leak.
    if (view != nullptr) view->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  return panel;
}

void InstallLayersPanel() {
  RegisterObjectClass<TLayersPanel>("TLayersPanel");
  ImageViewServices& services = GetImageViewServices();
  // Both hooks may be called before a panel exists, as IsLayersPanelShown then answers false and
  // they return.
  services.showLayerRow = ShowLayerRowForView;
  services.layersChanged = RefreshLayersPanel;
}
