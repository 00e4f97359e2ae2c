/*
 * Builds and runs the commands that change a document's selection, and serves the menu items that
 * post them. A command gets its new plane either when it is made, as Select All does, or in
 * Prepare; DoImage then warns about an empty result if asked and goes on to RedoImage, which saves
 * the old plane and installs the new one. UndoImage puts the saved plane back. Where the affected
 * rectangle is known, UpdateOutline limits the outline work to it.
 */
#include "editing/SelectionCommands.h"

#include "imagedata/PlaneMasking.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "framework/commands/ApplicationServices.h"
#include "appframe/MenuManager.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/EngineGeometry.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

void Poll() { PollEventsAndCheckCancel(true); }

}  // namespace

// ---- The base ----

TSelectionCommand::~TSelectionCommand() {
  newPlane_.Clear();
  oldPlane_.Clear();
}

void TSelectionCommand::Init(CommandNumber number, TView* view, bool warnIfEmpty) {
  InitForView(number, view, true, false);
  warnIfEmpty_ = warnIfEmpty;
  // affected_ stays empty on this path, so UpdateOutline returns at once for such commands.
  AddSubCommand(NewDefloatCommand(Document(), true));
}

void TSelectionCommand::InitWithRect(CommandNumber number, TView* view, const LongRect& affected, bool warnIfEmpty) {
  InitForView(number, view, true, false);
  warnIfEmpty_ = warnIfEmpty;
  affected_ = affected;
  TImageDocument* document = Document();
  PlaneRef plane;
  bool plain = false;
  // The area and emptiness before the change are noted while the old selection is still there;
  // UpdateOutline needs them later for comparison.
  document->GetSelectionArea(areaBefore_, plane, plain);
  emptyBefore_ = document->SelectionIsEmpty();
  if (document->HasSelection()) AddSubCommand(NewDeselectCommand(document, true));
}

void TSelectionCommand::DoImage() {
  // An empty new plane means that nothing will stay selected. The long operation is ended before
  // the alert goes up, and whether one was open has to be asked before that.
  if (warnIfEmpty_ && !newPlane_) {
    const bool busy = IsBusyPeriodOpen();
    EndLongOperation();
    const ApplicationServices& services = GetApplicationServices();
    if (services.showAlert) services.showAlert(kEmptySelectionAlert, {});
    if (busy) PollEventsAndCheckCancel(false);
  }
  RedoImage();
}

void TSelectionCommand::RedoImage() {
  TImageDocument* document = Document();
  // The old plane must be fetched before the selection is dropped, or undo would have nothing to
  // restore. This happens on every redo as well.
  document->GetSelectionPlaneRef(oldPlane_, false);
  document->DropSelection();
  // With no new plane the command amounts to a deselect, and the state after it keeps its initial
  // values.
  if (!newPlane_) return;
  document->SetSelection(newPlane_);
  PlaneRef plane;
  bool plain = false;
  document->GetSelectionArea(areaAfter_, plane, plain);
  emptyAfter_ = document->SelectionIsEmpty();
  document->SetPendingUpdate();
  UpdateOutline(true);
}

void TSelectionCommand::UndoImage() {
  TImageDocument* document = Document();
  document->DropSelection();
  // No old plane means that nothing was selected before, so dropping the selection is the whole
  // undo.
  if (oldPlane_) document->SetSelection(oldPlane_);
  UpdateOutline(false);
}

void TSelectionCommand::UpdateOutline(bool redo) {
  // The partial update is for a selection that existed both before and after, or neither time, and
  // for commands that know their rectangle.
  if (affected_.IsEmpty() || emptyAfter_ != emptyBefore_) return;
  TImageDocument* document = Document();
  // Zoomed out by n, an image pixel's outline may sit n pixels away.
  int32_t grow = -1;
  TRasterView* active = ActiveImageView();
  // A negative inset enlarges the rectangle: at zoom -4 it grows by 4 pixels on each side, at any
  // zoom above -2 by 1.
  if (active != nullptr && active->Document() == document && active->Zoom() <= -2) grow = active->Zoom();
  LongRect area = affected_;
  area.Inset(grow, grow);
  document->ClipToBounds(area);
  // Limited further to the area of the selection being replaced: the earlier one on redo, the
  // later one on undo.
  area = area.Intersect(redo ? areaBefore_ : areaAfter_);
  document->UpdateSelectionOutlineFor(area);
}

// ---- Select All, None, Invert ----

TSelectAllCommand* NewSelectAllCommand(TView* view) {
  return InitializedCommand(new TSelectAllCommand, [&](TSelectAllCommand* c) {
    c->Init(kSelectAllCommand, view, false);
    // The plane is complete here, so this command needs no Prepare. One block of 255 covers the
    // document's bounds as they are when the command is made.
    PlaneRef all = NewSingleBlockPlane(c->Document()->BoundsRef(), 8, 255);
    c->SetNewPlane(all);
  });
}

void PostSelectAll(TView* view) { PostImageCommand(NewSelectAllCommand(view)); }

TInvertSelectionCommand* NewInvertSelectionCommand(TView* view) {
  return InitializedCommand(new TInvertSelectionCommand,
                            [&](TInvertSelectionCommand* c) { c->Init(kInvertSelectionCommand, view, true); });
}

void PostInvertSelection(TView* view) { PostImageCommand(NewInvertSelectionCommand(view)); }

void PostSelectNone(TView* view) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  PostImageCommand(NewDeselectCommandNumbered(document, true, kSelectNoneCommand));
}

// Splits the image into what lies outside the selection, what is partly selected and what is
// wholly selected, then builds the simplest plane that holds the inverse. If nothing would be
// selected, the result stays empty and DoImage shows the alert.
void TInvertSelectionCommand::Prepare() {
  TProgressTask task{int32_t(kInvertSelectionCommand)};
  Poll();
  TImageDocument* document = Document();
  const LongRect image = document->BoundsRef();
  LongRect area;
  PlaneRef plane;
  bool plain = false;
  document->GetSelectionAreaClipped(area, plane, plain);
  // A plain selection counts as wholly selected: without a plane, partly stays empty below.
  if (plain) plane.Clear();
  // What lies outside the selected area, as one box.
  LongRect outside;
  if (area.IsEmpty()) {
    outside = image;
  } else {
    TRectDifference bands;
    bands.Construct(area, image);
    LongRect band;
    while (bands.Next(band)) outside = outside.IsEmpty() ? band : outside.Union(band);
  }
  // The part of the area that is not wholly selected.
  LongRect partly;
  if (plane) {
    partly = area;
    plane->TrimToContent(partly, 255);
  }
  PlaneRef result;
  if (partly.IsEmpty()) {
    // The box around the outside may overlap the selection. With an image of 100 x 100 and columns
    // 0 to 40 selected, outside is columns 40 to 100 and one solid block will do; a selected
    // square in the middle makes outside the whole image, so a hole of 0 has to be cut.
    const LongRect inside = area.Intersect(outside);
    if (inside.IsEmpty()) {
      if (!outside.IsEmpty()) result = NewSingleBlockPlane(outside, 8, 255);
    } else {
      result = NewTiledPlane(outside, 8);
      result->FillAll(255);
      result->FillRect(inside, 0);
    }
  } else if (outside.IsEmpty()) {
    // The selection reaches over the whole image, so only its partly selected area can hold
    // anything afterwards. All zero becomes solid 255, all 255 becomes nothing, and anything else
    // is copied inverted.
    bool allZero = false, all255 = false;
    GetMaskUniformity(plane, partly, allZero, all255, false);
    if (allZero)
      result = NewSingleBlockPlane(partly, 8, 255);
    else if (!all255)
      plane->CopyRectToNew(result, partly, true);
  } else {
    outside = outside.Union(partly);
    result = NewTiledPlane(outside, 8);
    result->FillAll(255);
    const LongRect inside = outside.Intersect(area);
    // Order matters: everything is set to 255, the selected area is cleared, and the inverted
    // partial values go on top. Clearing is skipped where the copy would overwrite all of it.
    if (!inside.IsEmpty() && inside != partly) result->FillRect(inside, 0);
    plane->CopyTo(result, partly, true);
  }
  newPlane_ = result;
}

// ---- Selection change ----

TSelectionChangeCommand::~TSelectionChangeCommand() { source_.Clear(); }

void TSelectionChangeCommand::SetChange(int32_t combineMode, const MaskSourceRef& source) {
  combineMode_ = combineMode;
  source_ = source;
}

TSelectionChangeCommand* NewSelectionChangeCommand(CommandNumber number, TView* view, int32_t combineMode,
                                                   const MaskSourceRef& source) {
  return InitializedCommand(new TSelectionChangeCommand, [&](TSelectionChangeCommand* c) {
    // Adding and subtracting change nothing beyond the bounds of the source, so those bounds can
    // serve as the affected rectangle. Replacing and intersecting can change the selection
    // anywhere.
    if (combineMode == kCombineAdd || combineMode == kCombineSubtract) {
      LongRect bounds;
      source->GetMaskBounds(bounds);
      c->InitWithRect(number, view, bounds, true);
    } else {
      c->Init(number, view, true);
    }
    c->SetChange(combineMode, source);
    c->AddSubCommand(NewDefloatCommand(c->Document(), false));
  });
}

void TSelectionChangeCommand::Prepare() {
  // The local reference takes over, so the source is let go when Prepare ends and is not held for
  // as long as the command can be undone.
  MaskSourceRef source = source_;
  source_.Clear();
  TProgressTask task{int32_t(GetCommandNumber())};
  TImageDocument* document = Document();
  LongRect shape;
  source->GetMaskBounds(shape);
  LongRect area;
  PlaneRef old;
  bool plain = false;
  document->GetSelectionArea(area, old, plain);
  // Without an old selection every mode acts as replace, subtract and intersect included.
  if (!old) combineMode_ = kCombineReplace;
  LongRect rect;
  // The plane covers just what can be selected afterwards. For an old area of columns 0 to 20 and
  // a shape of 10 to 30, add takes 0 to 30, subtract 0 to 20, intersect 10 to 20 and replace 10 to
  // 30.
  switch (combineMode_) {
    case kCombineAdd: rect = shape.IsEmpty() ? area : shape.Union(area); break;
    case kCombineSubtract: rect = area; break;
    case kCombineIntersect: rect = area.Intersect(shape); break;
    default: rect = shape; break;
  }
  document->ClipToBounds(rect);
  newPlane_.Clear();
  // newPlane_ stays empty here, which DoImage takes as an empty selection.
  if (rect.IsEmpty()) return;
  PlaneRef plane = NewTiledPlane(rect, 8);
  Poll();
  source->RenderMaskInto(plane);
  Poll();
  // The shape alone is in the plane at this point; the old selection is worked into it in place.
  CombineSelectionMasks(old, plane, combineMode_);
  newPlane_ = plane;
}

int32_t CombineModeFromKeys(const TImageDocument* document, const ModifierState& keys) {
  if (document == nullptr || !document->HasSelection()) return kCombineReplace;
  if (keys.command && keys.shift) return kCombineIntersect;
  if (keys.command) return kCombineSubtract;
  if (keys.shift) return kCombineAdd;
  return kCombineReplace;
}

void CombineSelectionMasks(const PlaneRef& oldPlane, PlaneRef& newPlane, int32_t combineMode) {
  if (oldPlane && newPlane && combineMode != kCombineReplace) {
    // Only the overlap needs both masks. Without one, an intersection is empty and the plane is
    // cleared, while the other modes leave it as rendered.
    const LongRect both = oldPlane->Bounds().Intersect(newPlane->Bounds());
    if (!both.IsEmpty()) {
      switch (combineMode) {
        case kCombineAdd: MaskPlaneIntoEx(oldPlane, newPlane, newPlane, both, true, true, true); break;
        case kCombineSubtract: MaskPlaneIntoEx(oldPlane, newPlane, newPlane, both, false, true, false); break;
        case kCombineIntersect: MaskPlaneIntoEx(oldPlane, newPlane, newPlane, both, false, false, false); break;
        default: break;
      }
    } else if (combineMode == kCombineIntersect) {
      newPlane->FillAll(0);
    }
  }
  SimplifyMaskPlane(newPlane, newPlane);
}

// ---- Float/Defloat ----

void ToggleFloat(TView* view, bool alt) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  const ChannelMaskBits target = ViewTargetMask(view, document);
  FloatImageRef floating;
  // A float on channels other than the view's targets counts as no float, so the selection is
  // floated instead.
  if (!document->FloatChannelsMatch(target))
    PostImageCommand(NewFloatSelectionCommand(kFloatCommand, view, !alt, floating));
  else if (alt)
    PostImageCommand(NewFloatSelectionCommand(kStampFloatCommand, view, true, floating));
  else
    PostImageCommand(NewDefloatCommand(document, true));
}

// ---- The menu behaviour ----

SelectMenuBehaviour::SelectMenuBehaviour() : TLinkedPrefsUnit(FourCC("    "), 1, "select-menu") {}

void SelectMenuBehaviour::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  if (state->depth != 16) SetCommandEnabled(kSelectAllCommand, true);
  // Without a selection, Select All is the only item this can enable.
  if (!state->hasSelection) return;
  SetCommandEnabled(kSelectNoneCommand, true);
  // Inverting a selection that covers everything would leave nothing, so the item stays off.
  if (!state->imageDocument->SelectionCoversAll()) SetCommandEnabled(kInvertSelectionCommand, true);
  if (state->floatMatches) {
    CountedString text;
    GetCommandText(kDefloatCommand, text);
    SetCommandText(kFloatItemCommand, text);
  }
  SetCommandEnabled(kFloatItemCommand, true);
}

bool SelectMenuBehaviour::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  TView* view = static_cast<TView*>(context.view);
  switch (command) {
    case kSelectNoneCommand: PostSelectNone(view); return true;
    case kSelectAllCommand: PostSelectAll(view); return true;
    case kInvertSelectionCommand: PostInvertSelection(view); return true;
    // Alt is read when the command is dispatched, not when the menu was set up.
    case kFloatItemCommand: ToggleFloat(view, QueryAltKeyState()); return true;
    default: return false;
  }
}

// ---- Start ----

namespace {

// 'sepa' keeps nothing of its own in the preferences file.
class TSeparationUnit final : public TPrefsUnit {
 public:
  TSeparationUnit() : TPrefsUnit(FourCC("sepa"), 17) {}
};

}  // namespace

bool SecondModeCommandEnabled() { return false; }

void InstallSelectionCommands() {
  // Local statics are made on the first call and last until the program ends, so calling again
  // makes no second pair.
  static SelectMenuBehaviour selectMenu;
  static TSeparationUnit separation;
}
