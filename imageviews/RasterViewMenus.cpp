// What the image view answers to the user beyond drawing: its menu set-up
// and menu commands (handed first to the feature units through the view's
// menu state), its keys, and the colour services tools ask of it.
#include <algorithm>

#include "color/ColorValue.h"
#include "framework/commands/EventRecord.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/PreviewDialogLink.h"
#include "appframe/MenuManager.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"
#include "imageviews/SamplingDialogs.h"
#include "imageviews/ViewMenuState.h"
#include "imageviews/ViewServices.h"

namespace {

bool IsArrowKeyCode(uint8_t code) { return code >= 28 && code <= 31; }

// With no arrowKey hook installed this returns false and the key stays unhandled. The commandKey
// flag is how the hook tells the two callers apart: HandleKeyDown passes false, HandleCommandKey
// true.
bool HandleArrowKey(TRasterView* view, const EventRecord& event, bool commandKey) {
  const auto& arrow = GetImageViewHooks().arrowKey;
  return arrow && arrow(view, event, commandKey);
}

}  // namespace

namespace {

constexpr CommandNumber kCutCommand = 103;
constexpr CommandNumber kCopyCommand = 104;
constexpr CommandNumber kPasteCommand = 105;
constexpr CommandNumber kDeleteCommand = 106;
constexpr CommandNumber kCopySourceCommand = 1038;
constexpr CommandNumber kCopyMergedCommand = 1039;
constexpr CommandNumber kPasteIntoCommand = 1040;
constexpr CommandNumber kFillCommand = 1042;
constexpr CommandNumber kOutlineCommand = 1043;
constexpr CommandNumber kPasteAsLayerCommand = 1107;

constexpr uint8_t kBackspaceKey = 8;
constexpr int16_t kCMYKColorSpace = 2;
constexpr int16_t kLabColorSpace = 7;

// Not owned, and null when no view qualifies. Each DoSetupMenus works it out afresh, so between
// set-ups it holds the last answer or whatever SetCopySourceView stored.
TRasterView* gCopySource = nullptr;

// Runs an edit command's entry; one that is not there yet says so.
template <class Entry, class... Args>
void RunEntry(const Entry& entry, Args&&... args) {
  // DoSetupMenus enables these commands without looking at their hooks, so a missing hook first
  // shows up here, when the command is run.
  if (!entry) RaiseFailure(kUnimplemented, 0);
  entry(std::forward<Args>(args)...);
}

}  // namespace

TRasterView* CopySourceView() { return gCopySource; }
void SetCopySourceView(TRasterView* view) { gCopySource = view; }

// The inherited set-up runs first and the state is gathered once for all the tests below. The
// direct calls here only turn commands on, so an item whose condition fails stays as the earlier
// set-up left it.
void TRasterView::DoSetupMenus() {
  TView::DoSetupMenus();
  ViewMenuState state;
  BuildViewMenuState(*this, state);
  if (state.targetsEditable) {
    SetCommandEnabled(kFillCommand, true);
    if (state.hasSelection) {
      SetCommandEnabled(kCutCommand, true);
      SetCommandEnabled(kCopyCommand, true);
      SetCommandEnabled(kDeleteCommand, true);
      // A selection can exist and still be empty, so outlining asks for more than cut, copy and
      // delete do.
      if (!document_->SelectionIsEmpty()) SetCommandEnabled(kOutlineCommand, true);
    } else if (!state.noLayerList && state.targetsLayerChannels && state.hasTransparency) {
      SetCommandEnabled(kOutlineCommand, true);
    }
  }
  // The edges item and the colour-mode check marks, as the dialogs keep them.
  DialogMenuSetup(this);
  const ImageViewHooks& hooks = GetImageViewHooks();
  // Without the hook, or with nothing suitable on the scrap, none of the three paste commands is
  // enabled here.
  if (hooks.scrapHoldsPasteKind && hooks.scrapHoldsPasteKind(this)) {
    if (state.targetsEditable) {
      SetCommandEnabled(kPasteCommand, true);
      if (state.hasSelection && state.targetsWithinLayerChannels) SetCommandEnabled(kPasteIntoCommand, true);
    }
    // This stands outside the targetsEditable test: pasting as a layer depends on whether a layer
    // can be added, not on the present targets being editable.
    if (CanAddLayer(this, state.targetsComposite)) SetCommandEnabled(kPasteAsLayerCommand, true);
  }
  // The copy source: the scratch view's usable selection first, else this
  // view's.
  gCopySource = nullptr;
  // The pointer was cleared just above, so a set-up without a usable selection also drops a view
  // stored earlier.
  if (state.hasSelection && state.selectionUsable) gCopySource = this;
  if (gCopySource != nullptr) SetCommandEnabled(kCopySourceCommand, true);
  if (state.depth != 16) SetCommandEnabled(kCopyMergedCommand, true);
  // The feature units come last, with the same state, and so see the menus after the settings
  // above.
  SetupLinkedPrefsUnitMenus(state);
}

// The state is built again because none is kept from DoSetupMenus. Feature units get the command
// first, then the dialogs, then the switch, and TView takes the rest; 1 means handled. The
// copy-source and copy-merged commands have no case here, so they reach TView when neither units
// nor dialogs take them.
int32_t TRasterView::DoMenuCommand(CommandNumber command) {
  ViewMenuState state;
  BuildViewMenuState(*this, state);
  if (LinkedPrefsUnitsDoMenuCommand(command, state)) return 1;
  if (DialogMenuCommand(this, command)) return 1;
  const ImageViewHooks& hooks = GetImageViewHooks();
  switch (command) {
    case kCutCommand: RunEntry(hooks.postCut, this); return 1;
    case kCopyCommand: RunEntry(hooks.postCopy, this); return 1;
    case kPasteCommand: RunEntry(hooks.postPaste, this); return 1;
    case kDeleteCommand:
      // Without a selection nothing is deleted, yet the command still counts as handled; the
      // Backspace key in HandleKeyDown is passed on instead.
      if (state.hasSelection) DoDelete(this);
      return 1;
    case kPasteIntoCommand: RunEntry(hooks.postPasteInto, this, QueryAltKeyState()); return 1;
    case kFillCommand: RunEntry(hooks.fillDialog, this); return 1;
    case kOutlineCommand: RunEntry(hooks.outlineDialog, this); return 1;
    // Alt is read when the command runs and passed inverted: true for a plain command, false with
    // Alt down. Paste-into above passes it as it is.
    case kPasteAsLayerCommand: RunEntry(hooks.postPasteAsLayer, this, !QueryAltKeyState()); return 1;
    default: return TView::DoMenuCommand(command);
  }
}

bool TRasterView::HandleKeyDown(const EventRecord& event) {
  if (LinkedPrefsUnitsHandleViewEvent(kKeyDownEventCode, this)) return true;
  if (IsArrowKeyCode(event.CharacterCode())) return HandleArrowKey(this, event, false);
  if (event.CharacterCode() != kBackspaceKey) return false;
  // Beyond this point document_ is known to be non-null. A 16-bit document or unsuitable targets
  // leave Backspace unhandled.
  if (document_ == nullptr || document_->Depth() == 16 || !TargetsSuitEditing(*this)) return false;
  const ImageViewHooks& hooks = GetImageViewHooks();
  // Alt is tested before Shift, so Alt wins when both are down. Neither fill needs a selection;
  // only the plain key does.
  if (event.modifiers & kAltModifier) {
    RunEntry(hooks.quickFill, this);
    return true;
  }
  if (event.modifiers & kShiftModifier) {
    RunEntry(hooks.fillDialog, this);
    return true;
  }
  if (!document_->HasSelection()) return false;
  DoDelete(this);
  return true;
}

bool TRasterView::HandleCommandKey(const EventRecord& event) {
  if (LinkedPrefsUnitsHandleViewEvent(kControlKeyEventCode, this)) return true;
  return IsArrowKeyCode(event.CharacterCode()) && HandleArrowKey(this, event, true);
}

// ---------------------------------------------------------------------------
// Colours

void TRasterView::AdjustColorForTarget(TColorValue& colour, int16_t space) const {
  if (document_ == nullptr) return;
  // A space of -1 means the space the colour itself carries.
  if (space == -1) space = colour.space;
  const ImageMode mode = document_->Mode();
  auto countTargeted = [&](int16_t channels) {
    int16_t n = 0;
    for (int16_t i = 0; i < channels; ++i) n += IsChannelTargeted(i) ? 1 : 0;
    return n;
  };
  // The table is three planes of 256 entries, red, green and blue: index 10 reads entries 10, 266
  // and 522.
  const auto& table = document_->ColorTable();
  auto fromTable = [&](uint8_t index) {
    colour.SetRGB8(table[index], table[256 + size_t(index)], table[512 + size_t(index)]);
  };
  switch (mode) {
    case kModeIndexed:
      // Only channel 0 holds table indices, so the colour snaps to the nearest table entry there;
      // with another target it falls through to grey.
      if (IsChannelTargeted(0)) {
        const Levels8 rgb = colour.GetRGB8();
        fromTable(document_->NearestTableColor(rgb.r, rgb.g, rgb.b));
        return;
      }
      break;
    case kModeDuotone:
      if (IsChannelTargeted(0)) {
        // Here the grey level itself is the table index, with no nearest-colour search.
        fromTable(colour.GetGrayLevel());
        return;
      }
      break;
    case kModeRGB:
    case kModeLab: {
      // Two or more targeted colour channels keep the colour. A single one keeps it only if its
      // space matches the mode: with one RGB channel targeted, an RGB colour stays and a Lab
      // colour turns grey.
      const int16_t n = countTargeted(3);
      if (n >= 2) return;
      if (n == 1 && space == (mode == kModeRGB ? int16_t(kRGBSpace) : kLabColorSpace)) return;
      break;
    }
    case kModeCMYK: {
      const int16_t n = countTargeted(4);
      if (n >= 2) return;
      if (n == 1 && space == kCMYKColorSpace) return;
      break;
    }
    default: break;
  }
  // Every case that broke out above ends here, with the colour replaced by its own grey level.
  colour.SetGrayLevel(colour.GetGrayLevel());
}

namespace {

// The image point under a view point (rounding down) and the area sampled
// around it: the view square of side 2r + 1 taken into the image (rounded
// outward) united with the image square of that side, within the image.
// False outside the image.
bool SampleArea(const TRasterView& view, LongPoint viewPoint, int16_t radius, LongPoint& point, LongRect& area) {
  const LongRect image = view.Document()->BoundsRef();
  // Going from view to image undoes the zoom, hence the negated factor.
  const int16_t factor = int16_t(-view.Zoom());
  MultiplyPointRounded(point, viewPoint, factor, false);
  if (!image.ContainsPoint(point)) return false;
  LongPoint topLeft, bottomRight;
  MultiplyPointRounded(topLeft, {viewPoint.v - radius, viewPoint.h - radius}, factor, false);
  // The extra 1 makes the bottom and right edges exclusive. With radius 1 at coordinate 10, zoom
  // -4 gives 36 to 48 from the view and 39 to 42 from the image square, so the view decides; zoom
  // 4 gives 2 to 3 and 1 to 4, so the image square does.
  MultiplyPointRounded(bottomRight, {viewPoint.v + radius + 1, viewPoint.h + radius + 1}, factor, true);
  const LongRect fromView{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  const LongRect imageSquare{point.v - radius, point.h - radius, point.v + radius + 1, point.h + radius + 1};
  area = fromView.Union(imageSquare).Intersect(image);
  return true;
}

}  // namespace

bool TRasterView::SampleColorAtPoint(LongPoint viewPoint, TColorValue& colour, int16_t radius, bool* usedPreview) {
  // Cleared before any test, so the early failure return reports false too.
  if (usedPreview != nullptr) *usedPreview = false;
  LongPoint point;
  LongRect area;
  if (document_ == nullptr || !SampleArea(*this, viewPoint, radius, point, area)) return false;
  // While a preview dialog is attached it answers in place of the layered image.
  if (TPreviewDialogLink* preview = document_->PreviewDialog()) {
    if (usedPreview != nullptr) *usedPreview = true;
    return preview->SampleColor(this, area, point, colour);
  }
  // AverageColor also reports an opacity, which this caller drops.
  int16_t alpha = -1;
  return document_->GetLayeredImage()->AverageColor(area, target_, colour, alpha);
}

bool TRasterView::SampleColorAndOpacity(LongPoint viewPoint, TColorValue& colour, int16_t& opacity, int16_t radius) {
  // Opacity stays -1 when the point lies outside the image or a preview dialog supplies the
  // colour, so callers must accept -1 as no value.
  opacity = -1;
  LongPoint point;
  LongRect area;
  if (document_ == nullptr || !SampleArea(*this, viewPoint, radius, point, area)) return false;
  if (TPreviewDialogLink* preview = document_->PreviewDialog()) return preview->SampleColor(this, area, point, colour);
  return document_->GetLayeredImage()->AverageColor(area, target_, colour, opacity);
}
