/*
 * Implements the clipboard commands on a view: Cut and Copy build a clip and install it, and the
 * pastes draw the current clip into a floating layer. TClipboardCommand builds its clip in Prepare
 * and gives it away in DoImage, so the clipboard keeps its old content until then. TPasteCommand
 * does its work in BuildFloat, which picks a place, draws the clip there and masks it by the
 * selection if the kind asks for it. Paste as Layer has no drawing of its own and chains four
 * subcommands. The Post functions create a command and post it.
 */
#include "formats/clipboard/ClipboardCommands.h"

#include <algorithm>

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardExportView.h"
#include "framework/commands/ClipboardHandler.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayerDialogs.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Applied to the suggested name before the dialog opens.
constexpr int kLongestLayerName = 31;

// Null is possible here, and BuildFloat treats it like an empty clip.
TClipboardExportView* CurrentClip() { return AsInternalClip(GetClipboardHandler().GetClipboardView()); }

// The rectangle moved by the offset.
LongRect Moved(const LongRect& r, int32_t v, int32_t h) { return {r.top + v, r.left + h, r.bottom + v, r.right + h}; }

}  // namespace

ClipboardCommandServices& GetClipboardCommandServices() {
  // One shared table for the program. Its hooks may be unset, so the code here tests each one
  // before calling it.
  static ClipboardCommandServices services;
  return services;
}

// ---- Cut and Copy ----

TClipboardCommand::~TClipboardCommand() {
  // Still set only when DoImage never took the clip, for instance when the command was cancelled
  // after Prepare.
  if (clip_ != nullptr) clip_->Free();
}

void TClipboardCommand::InitClipboardCommand(CommandNumber number, TView* view) {
  InitForView(number, view, true, number == kCutCommand);
  SetChangesClipboard(true);
  // This subcommand is what sets Cut apart from Copy: it removes the pixels and the selection,
  // while Copy leaves the image as it was.
  if (number == kCutCommand) AddSubCommand(NewDeleteAndDeselectCommand(view, nullptr));
}

void TClipboardCommand::Prepare() {
  PollEventsAndCheckCancel(true);
  TImageDocument* clip = BuildClipDocument(View());
  // Frees the document if making the export view raises. Once the view exists it holds the
  // document, and freeing clip_ is enough.
  FailureCleanup freeClip([&] { clip->Free(); });
  clip_ = NewClipboardExportView(clip);
  freeClip.Unregister();
}

void TClipboardCommand::DoImage() {
  TClipboardExportView* clip = clip_;
  // Cleared before the call, so the destructor cannot free a view that has been handed to the
  // clipboard.
  clip_ = nullptr;
  InstallClipboardView(this, clip);
}

// ---- Paste, Paste Into, Paste Outside ----

void TPasteCommand::InitPaste(CommandNumber number, TView* view, PasteKind kind) {
  kind_ = kind;
  InitLayerCommand(number, view, false, nullptr);
}

void TPasteCommand::BuildFloat() {
  TClipboardExportView* clip = CurrentClip();
  int32_t resolution = 0, reserved = 0;
  ImageMode mode = kModeGrayscale;
  LongPoint size{0, 0};
  if (clip != nullptr) clip->GetClipInfo(resolution, mode, reserved, size);
  // Size starts at zero, so a missing clip and a clip without pixels both end here, before the
  // document is touched.
  if (size.v <= 0 || size.h <= 0) RaiseFailure(kEmptyClipError, 0);
  TImageDocument* document = Document();
  const LongRect& bounds = document->BoundsRef();

  // Where it goes: the middle of the selection, else of what the view shows.
  LongRect target;
  PlaneRef selection;
  bool plainSelection = true;
  if (document->HasSelection()) {
    document->GetSelectionAreaClipped(target, selection, plainSelection);
  } else {
    const ClipboardCommandServices& services = GetClipboardCommandServices();
    // Without the hook, or when it reports no visible area, the whole image is the target. The
    // same fallback applies below when the visible part does not meet the image.
    if (!(services.visibleImageRect && services.visibleImageRect(View(), target))) target = bounds;
    target = target.Intersect(bounds);
    if (target.IsEmpty()) target = bounds;
  }
  // Centres by the sum of the edges: a target from 100 to 300 and a clip 50 high give (400 - 50) /
  // 2 = 175, so the clip spans 175 to 225. A clip larger than the target starts before it.
  const int32_t top = (target.top + target.bottom - size.v) / 2;
  const int32_t left = (target.left + target.right - size.h) / 2;
  LongRect place{top, left, top + size.v, left + size.h};
  if (hasTargetRect_) {
    // An explicit rectangle wins over both the centring above and paste in place. When not centred
    // it is used as given, so its size need not be the clip's.
    place = centred_ ? CentreClipInRect(size, targetRect_) : targetRect_;
  } else if (PasteInPlaceFlag()) {
    // Only the corner comes from the last copy; the size is the current clip's. The flag is then
    // cleared, so it serves one paste.
    const LongRect& from = RememberedCopyRect();
    place = {from.top, from.left, from.top + size.v, from.left + size.h};
    PasteInPlaceFlag() = false;
  }
  place = MoveRectInside(place, bounds);

  SaveLayerArea(place);
  clip->DrawIntoDocument(*document, *newFloat_);

  if (kind_ == PasteKind::kInto && selection) {
    // Shows only inside the selection.
    PlaneRef mask = selection;
    // The target was clipped, so it can be smaller than the selection's plane; the mask is then
    // cut down to match. Without a selection plane this branch is skipped and the paste shows in
    // full.
    if (!(target == selection->Bounds())) selection->CopyRectToNew(mask, target, false);
    newFloat_->SetLayerMaskPlane(mask);
  } else if (kind_ == PasteKind::kOutside) {
    // Shows only outside it.
    PlaneRef mask = NewTiledPlane(bounds, 8);
    // Starting at 255 everywhere leaves nothing cut out when there is no selection plane. A plain
    // selection is cut as a rectangle of zeros, any other through its own plane.
    mask->FillAll(255);
    if (selection) {
      if (plainSelection)
        mask->FillRect(target, 0);
      else
        selection->CopyTo(mask, target, true);
    }
    newFloat_->SetLayerMaskPlane(mask);
    newFloat_->SetMaskInverted(true);
  }
}

// Halving drops the odd pixel, so it is added back at the right or bottom. A clip 5 wide in a
// rectangle from 0 to 101 is centred on 50, gives 48 to 52, and is widened to 53.
LongRect CentreClipInRect(LongPoint clip, const LongRect& rect) {
  const int32_t v = rect.top + (rect.bottom - rect.top) / 2;
  const int32_t h = rect.left + (rect.right - rect.left) / 2;
  LongRect place{v - clip.v / 2, h - clip.h / 2, v + clip.v / 2, h + clip.h / 2};
  if (place.right - place.left != clip.h) ++place.right;
  if (place.bottom - place.top != clip.v) ++place.bottom;
  return place;
}

// Moves without resizing. The top and left tests come last, so a rectangle too large for the
// bounds ends at their top left corner: -25 to 125 in 0 to 100 first becomes -50 to 100, then 0 to
// 150.
LongRect MoveRectInside(const LongRect& rect, const LongRect& bounds) {
  LongRect place = rect;
  if (place.bottom > bounds.bottom) place = Moved(place, bounds.bottom - place.bottom, 0);
  if (place.right > bounds.right) place = Moved(place, 0, bounds.right - place.right);
  if (place.top < bounds.top) place = Moved(place, bounds.top - place.top, 0);
  if (place.left < bounds.left) place = Moved(place, 0, bounds.left - place.left);
  return place;
}

// ---- Paste as Layer ----

void TPasteAsLayerCommand::InitPasteAsLayer(TView* view, bool layerFlag) {
  InitForView(kPasteAsLayerCommand, view, true, true);
  TImageDocument* document = Document();
  const TLayeredImage* image = document->GetLayeredImage();
  const bool flat = image->HasNoLayers();
  // The new layer goes just after the current one, so current layer 2 gives index 3; a document
  // without layers uses 1.
  const int16_t index = flat ? 1 : int16_t(image->GetCurrentLayerIndex() + 1);
  SheetOptions options;
  MakeDefaultLayerName(options, index, image->IsBackgroundPlain());
  CountedString name = options.name;
  MakeUniqueLayerNameFrom(name, *image);
  const ClipboardCommandServices& services = GetClipboardCommandServices();
  const bool guided = services.guidedActivityRunning && services.guidedActivityRunning();
  // Replaces the unique name, and is still subject to the truncation below.
  if (guided && services.guidedLayerName) name = CountedString(services.guidedLayerName());
  TruncateCountedString(name, kLongestLayerName);
  options.SetName(name);
  // Taken from the layer now at the insertion index; 0 when the document is flat or the new layer
  // goes at the end.
  uint8_t groupFlag = !flat && index < image->CountLayers() ? image->GetLayerListFlag(index) : 0;
  bool fill = layerFlag;
  // A guided activity skips the dialog and goes on with the values prepared above.
  if (!guided) RunNewLayerDialog(options, groupFlag, fill, document->Mode(), index > 0, !image->IsBackgroundPlain());
  // Performed in this order: the new layer, the paste into it, its
  // merging, and the selection dropped.
  AddSubCommand(NewAddLayerCommand(view, &options, groupFlag, index, fill, false));
  // An ordinary paste carrying Paste as Layer's number. It relies on the layer added just before
  // it, into which the next subcommand merges the float.
  AddSubCommand(NewPasteCommand(view, PasteKind::kPaste, kPasteAsLayerCommand));
  AddSubCommand(NewDefloatCommand(document, false));
  AddSubCommand(NewDeselectCommand(document, false));
}

// ---- making and posting ----

TClipboardCommand* NewCutCommand(TView* view) {
  return InitializedCommand(new TClipboardCommand,
                            [&](TClipboardCommand* c) { c->InitClipboardCommand(kCutCommand, view); });
}

TClipboardCommand* NewCopyCommand(TView* view) {
  return InitializedCommand(new TClipboardCommand,
                            [&](TClipboardCommand* c) { c->InitClipboardCommand(kCopyCommand, view); });
}

TPasteCommand* NewPasteCommand(TView* view, PasteKind kind, CommandNumber number) {
  return InitializedCommand(new TPasteCommand, [&](TPasteCommand* c) { c->InitPaste(number, view, kind); });
}

TPasteAsLayerCommand* NewPasteAsLayerCommand(TView* view, bool layerFlag) {
  return InitializedCommand(new TPasteAsLayerCommand,
                            [&](TPasteAsLayerCommand* c) { c->InitPasteAsLayer(view, layerFlag); });
}

void PostCutCommand(TView* view) { PostImageCommand(NewCutCommand(view)); }
void PostCopyCommand(TView* view) { PostImageCommand(NewCopyCommand(view)); }

void PostPasteCommand(TView* view) {
  // Quietly does nothing without a clipboard view. Paste Into and Paste Outside have no such test,
  // and BuildFloat raises kEmptyClipError for them.
  if (GetClipboardHandler().GetClipboardView() == nullptr) return;
  PostImageCommand(NewPasteCommand(view, PasteKind::kPaste, kPasteCommand));
}

void PostPasteIntoCommand(TView* view) {
  PostImageCommand(NewPasteCommand(view, PasteKind::kInto, kPasteIntoCommand));
}

void PostPasteInto5068Command(TView* view) {
  PostImageCommand(NewPasteCommand(view, PasteKind::kOutside, kPasteOutsideCommand));
}

void PostPasteAsLayerCommand(TView* view, bool layerFlag) {
  PostImageCommand(NewPasteAsLayerCommand(view, layerFlag));
}

void PostPasteIntoRectCommand(TView* view, const LongRect& rect, bool centred) {
  TPasteCommand* command = NewPasteCommand(view, PasteKind::kPaste, kPasteCommand);
  // Set before posting, because BuildFloat reads the rectangle when the command runs.
  command->SetTargetRect(rect, centred);
  PostImageCommand(command);
}

void DoNothingForView(TView*) {}
