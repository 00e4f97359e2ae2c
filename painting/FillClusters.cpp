/*
 * Runs the two control groups of the fill and outline dialogs, turning stored settings into
 * control states and back. Init has to come first: it finds the controls, works out from the
 * view's document what can be offered, disables popup items that do not apply and selects a usable
 * one. While the dialog is up, DoEvent keeps the check box in step with the mode and lets Alt pick
 * a paint colour. Store then reads the controls back, falling back to the normal mode or the
 * foreground when the popup gives nothing usable.
 */
#include "painting/FillClusters.h"

#include <algorithm>
#include <array>

#include "color/PaintColors.h"
#include "framework/controls/Button.h"
#include "framework/controls/ControlServices.h"
#include "framework/controls/FixedPoint.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/ImageMode.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "painting/FillCommand.h"
#include "painting/SavedImagePainters.h"
#include "toolbox/ChannelLists.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int16_t kFillSourceItems = 10;
// Indexed by popup item minus one; 0 marks an item without a kind. Popup order differs from the
// numeric kinds: item 8 is black (kind 6), item 9 gray (kind 8) and item 10 white (kind 7), so
// convert with KindOfItem and ItemOfKind.
constexpr std::array<int16_t, kFillSourceItems> kKindOfItem = {
    kFillSourceForeground, kFillSourceBackground, 0, kFillSourcePattern, kFillSourceSaved,
    kFillSourceKeptPlanes, 0, kFillSourceBlack, kFillSourceGray, kFillSourceWhite};

const ControlServices& Services() { return GetControlServices(); }

void EnableItem(TPopup* popup, int16_t item, bool enable) {
  if (popup == nullptr || popup->GetMenu() == nullptr || !Services().enableMenuItem) return;
  Services().enableMenuItem(popup->GetMenu(), item, enable);
}

// The check box as the blend set-up wants it.
struct ClipBox {
  // Not owned and not tested for null here; SetUpBox returns before building a ClipBox when there
  // is no check box.
  TCheckBox* box;
  void SetChecked(bool on, bool redraw) const { box->SetChecked(on, redraw); }
  void SetDimmed(bool dimmed, bool redraw) const { box->SetDimmed(dimmed, redraw); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Blending

void TBlendingCluster::Init(TRasterView* view, const BlendMode* list, const BlendRecord& record) {
  // Kept as a pointer, so the list must outlive the cluster. Popup item n stands for list[n - 1],
  // and kBlendListEnd closes the list.
  list_ = list;
  opacity_ = dynamic_cast<TFixedPoint*>(FindSubView(FourCC("opac")));
  mode_ = dynamic_cast<TPopup*>(FindSubView(FourCC("mode")));
  clip_ = dynamic_cast<TCheckBox*>(FindSubView(FourCC("clip")));
  // The check box may be missing, and later code tests for that; opacity and mode may not.
  if (opacity_ == nullptr || mode_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);

  BlendMode mode = BlendMode(BlendModeFromRecord(record));
  TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  int16_t targetMode = kModeRGB;
  bool allComponents = true;
  bool hasTransparencyPlane = false;
  transparencyAvailable_ = false;
  if (document != nullptr) {
    // The mode rules are judged by the colour channels alone. With only transparency targeted
    // nothing is left, so multichannel rules apply and allComponents stays false.
    const ChannelMaskBits colours = view->TargetMask() & ~ChannelMask(kTransparencySlot);
    allComponents = false;
    targetMode = colours == 0 ? int16_t(kModeMultichannel) : GetTargetChannelMode(document->Mode(), colours, &allComponents);
    const TLayeredImage* image = document->GetLayeredImage();
    hasTransparencyPlane = image != nullptr && image->CurrentLayerHasTransparency(true);
    transparencyAvailable_ = allComponents && image != nullptr && image->CurrentLayerHasTransparency(false) &&
                             !document->FloatChannelsMatch(view->TargetMask());
  }
  // Set when all components are targeted and the layer has a transparency plane that cannot be
  // used, for instance because the floating selection matches the target. It is never true
  // together with transparencyAvailable_.
  transparencyProtected_ = !transparencyAvailable_ && allComponents && hasTransparencyPlane;
  // A stored mode may not suit this document. Falling back to normal here keeps the popup from
  // opening on an item that the loop below disables.
  if (!IsBlendModeAllowed(mode, targetMode, allComponents ? 1 : 0)) mode = kBlendNormal;
  if (!transparencyAvailable_ && IsClearOrBehindMode(mode)) mode = kBlendNormal;

  opacity_->SetRange(1, 100);
  // An emptied field is refused like any number out of range.
  opacity_->SetActive(true);
  opacity_->SetValue(std::clamp<int32_t>(record.opacity, 1, 100), false);
  mode_->SetCurrentItem(FindBlendModeInList(mode, list_), false);
  // Items count from 1 and separators use up a number too: a separator at list_[4] is item 5, and
  // the mode after it is item 6.
  for (int16_t n = 1; list_[n - 1] != kBlendListEnd; ++n) {
    const BlendMode each = list_[n - 1];
    if (each == kBlendListSeparator) continue;
    const bool usable = IsBlendModeAllowed(each, targetMode, allComponents ? 1 : 0) &&
                        (transparencyAvailable_ || !IsClearOrBehindMode(each));
    EnableItem(mode_, n, usable);
  }
  boxState_ = record.protectTransparency != 0;
  SetUpBox(false);
}

// The list is counted first so that an item number beyond its end gives the normal mode instead of
// a read past the end marker.
BlendMode TBlendingCluster::SelectedMode() {
  const int16_t item = mode_ != nullptr ? mode_->GetCurrentItem() : 1;
  int16_t count = 0;
  while (list_ != nullptr && list_[count] != kBlendListEnd) ++count;
  if (list_ == nullptr || item < 1 || item > count) return kBlendNormal;
  const BlendMode mode = list_[item - 1];
  return mode == kBlendListSeparator ? kBlendNormal : mode;
}

// boxState_ changes only in Init and on a click, so whatever SetupBlendControls shows for one mode
// does not overwrite the person's own choice when the mode changes again.
void TBlendingCluster::SetUpBox(bool redraw) {
  if (clip_ == nullptr) return;
  const ClipBox box{clip_};
  SetupBlendControls(&box, SelectedMode(), boxState_, transparencyAvailable_, transparencyProtected_, redraw);
}

void TBlendingCluster::Store(BlendRecord& record) {
  if (opacity_ != nullptr) {
    // Typed text has to be parsed before the value is read.
    opacity_->ParseText();
    record.opacity = int16_t(std::clamp<int32_t>(opacity_->GetValue(), 1, 100));
  }
  BlendModeToRecord(SelectedMode(), record);
  record.protectTransparency = 0;
}

int32_t TBlendingCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (mode_ != nullptr && source == mode_ && code == kPopupChoiceEvent) {
    SetUpBox(true);
  } else if (clip_ != nullptr && source == clip_ && code == kCheckBoxHitEvent) {
    boxState_ = clip_->IsChecked();
  }
  return TCluster::DoEvent(code, source, data);
}

// ---------------------------------------------------------------------------
// Fill source

int16_t TFillSourceCluster::KindOfItem(int16_t item) {
  return item >= 1 && item <= kFillSourceItems ? kKindOfItem[size_t(item - 1)] : 0;
}

// Kind 0 is excluded because it would match item 3. An unknown kind gives item 1, the foreground;
// kFillSourceGray (8) gives item 9.
int16_t TFillSourceCluster::ItemOfKind(int16_t kind) {
  for (int16_t item = 1; item <= kFillSourceItems; ++item)
    if (kind != 0 && kKindOfItem[size_t(item - 1)] == kind) return item;
  return 1;
}

// Without a document the plain colours, gray included, are still offered, but the saved version is
// not. A bitmap document refuses gray.
bool TFillSourceCluster::KindOffered(TRasterView* view, int16_t kind) {
  const TImageDocument* document = view != nullptr ? view->Document() : nullptr;
  switch (kind) {
    case kFillSourceForeground:
    case kFillSourceBackground:
    case kFillSourceBlack:
    case kFillSourceWhite: return true;
    case kFillSourceGray: return document == nullptr || document->Mode() != kModeBitmap;
    case kFillSourceSaved: return document != nullptr && SavedVersionAvailable(*document);
    // No document keeps planes for a fill here.
    case kFillSourceKeptPlanes:
    case kFillSourcePattern:
    default: return false;
  }
}

void TFillSourceCluster::Init(TRasterView* view, int16_t kind) {
  view_ = view;
  popup_ = dynamic_cast<TPopup*>(FindSubView(FourCC("src ")));
  if (popup_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  if (!KindOffered(view, kind)) kind = kFillSourceForeground;
  for (int16_t item = 1; item <= kFillSourceItems; ++item) {
    const int16_t each = KindOfItem(item);
    if (each != 0) EnableItem(popup_, item, KindOffered(view, each));
  }
  popup_->SetCurrentItem(ItemOfKind(kind), false);
}

int16_t TFillSourceCluster::Store() {
  // An item without a kind yields 0, which KindOffered refuses, so the result is a kind this view
  // can fill with.
  const int16_t kind = popup_ != nullptr ? KindOfItem(popup_->GetCurrentItem()) : 0;
  return KindOffered(view_, kind) ? kind : kFillSourceForeground;
}

int32_t TFillSourceCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (popup_ != nullptr && source == popup_ && code == kPopupChoiceEvent && QueryAltKeyState()) {
    // Alt picks the colour itself; a cancelled picker changes nothing.
    const int16_t kind = KindOfItem(popup_->GetCurrentItem());
    if (kind == kFillSourceForeground || kind == kFillSourceBackground)
      PickPaintColor(kind == kFillSourceForeground, view_);
  }
  return TCluster::DoEvent(code, source, data);
}

void RegisterFillClusters() {
  RegisterObjectClass<TBlendingCluster>("TBlendingCluster");
  RegisterObjectClass<TFillSourceCluster>("TFillSourceCluster");
}
