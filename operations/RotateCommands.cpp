/*
 * Flips and turns a whole image or its selection, and keeps the angle of the numeric rotate
 * dialog. Menu commands come in through DoMenuCommand and end in FlipDocument or RotateDocument,
 * which post a command for the selection if there is one, else for the document. The selection
 * commands work on the floating selection: DoImage finds the channels and the box, Transform
 * builds new planes, and Exchange swaps them with the float's. If nothing of the result lies
 * inside the document, the selection is deleted instead and Exchange does nothing.
 */
#include "operations/RotateCommands.h"

#include <algorithm>

#include "framework/controls/FixedPoint.h"
#include "framework/controls/UnitEditText.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/GeometricTransforms.h"
#include "operations/Resampling.h"
#include "appframe/MenuManager.h"
#include "editing/Defringe.h"
#include "toolbox/Progress.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

CommandNumber FlipNumber(bool horizontal, bool vertical) {
  // Mirroring both ways is a half turn, so it carries the rotate command's number.
  if (horizontal && vertical) return kRotateCommand;
  if (horizontal) return kFlipHorizontalCommand;
  if (vertical) return kFlipVerticalCommand;
  return kFlipCommand;
}

// A plane sharing the source's tiles, limited to the rectangle.
PlaneRef Within(const PlaneRef& source, const LongRect& rect) {
  // Writing through the view changes the source plane itself, since the tiles are shared; the
  // selection flip fills its new planes this way.
  PlaneRef view = NewPlaneView(source, {0, 0});
  view->SetBounds(rect.Intersect(source->Bounds()));
  return view;
}

ChannelMaskBits TargetMaskOf(TView* view) {
  const ImageViewServices& services = GetImageViewServices();
  return services.targetMask ? services.targetMask(view) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole images

void TFlipImageCommand::Initialize(TImageDocument* document, bool horizontal, bool vertical) {
  const LongPoint size = document->BoundsRef().Size();
  TGeometryCommand::Initialize(FlipNumber(horizontal, vertical), document, {0, 0, size.v, size.h}, false, false, true);
  horizontal_ = horizontal;
  vertical_ = vertical;
}

void TFlipImageCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t, int16_t) {
  FlipBuffer(source, destination, horizontal_, vertical_, false);
}

void TRotateImageCommand::Initialize(TImageDocument* document, int32_t angle) {
  const LongPoint size = RotatedSize(document->BoundsRef().Size(), angle);
  TGeometryCommand::Initialize(kRotateCommand, document, {0, 0, size.v, size.h}, false, false, true);
  angle_ = angle;
}

void TRotateImageCommand::TransformPlane(const PlaneRef& source, const PlaneRef& destination, int16_t layer,
                                         int16_t channel) {
  // Channel 0 of an indexed document holds colour table positions, and a blend of two positions
  // would name an unrelated colour, so RotateImage is told.
  const bool index = Document()->Mode() == kModeIndexed && channel == 0;
  RotateImage(source, destination, angle_, index, CanvasFillValue(*this, layer, channel));
}

// ---------------------------------------------------------------------------
// Selections

TSelectionOrientationCommand::~TSelectionOrientationCommand() = default;

void TSelectionOrientationCommand::Initialize(CommandNumber number, TView* view) {
  InitForView(number, view, true, true);
  mask_ = TargetMaskOf(view);
  // If the float does not already hold the target channels, a sub-command to lift the selection is
  // added; DoImage needs a float and raises without one.
  if (!Document()->FloatChannelsMatch(mask_)) {
    FloatImageRef lifted;
    AddSubCommand(NewFloatSelectionCommand(number, view, false, lifted));
  }
}

PlaneRef TSelectionOrientationCommand::NewMaskPlane(const LongRect& rect) {
  ChannelPlanes one;
  AllocateChannelPlanes(one, ChannelMask(0), rect, 8);
  return one[0];
}

// Tests the overlap first, so a mask wholly outside the document counts as empty without being
// scanned. TrimToContent then shrinks the overlap to what is not 0.
bool TSelectionOrientationCommand::EmptyInDocument(const PlaneRef& mask) const {
  LongRect inside = mask->Bounds().Intersect(Document()->BoundsRef());
  if (inside.IsEmpty()) return true;
  mask->TrimToContent(inside, 0);
  return inside.IsEmpty();
}

void TSelectionOrientationCommand::DeleteSelection() {
  // Makes Exchange, which DoImage calls after Transform, return at once, as there is nothing left
  // to swap.
  deleted_ = true;
  TImageCommand* erase = NewDeleteAndDeselectCommand(View(), nullptr);
  // Until AddSubCommand takes it over, the erase command belongs to this method and is freed if
  // DoIt fails. The cleanup is withdrawn before the hand-over, so that the command never has two
  // owners.
  FailureCleanup free([&] { erase->Free(); });
  erase->DoIt();
  free.Unregister();
  AddSubCommand(erase);
}

void TSelectionOrientationCommand::DoImage() {
  TImageDocument* document = Document();
  TFloatImage* floating = document->GetFloat();
  if (floating == nullptr) RaiseFailure(kNoErr);
  const TProgressTask task{int32_t(GetCommandNumber())};
  ChannelPlanes all, source;
  floating->GetTargetChannels(all);
  // Only slots that are both targeted and present go on, so Transform can take a null slot as
  // nothing to do.
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (ChannelInMask(slot, mask_) && all[slot]) source[slot] = all[slot];
  LongRect bounds;
  PlaneRef mask;
  bool full = false;
  document->GetSelectionArea(bounds, mask, full);
  // The selection turns and mirrors about its own box.
  if (mask) {
    LongRect content;
    // The selection area can be larger than the mask's content, and mirroring about the larger box
    // would move the shape: content in columns 10 to 30 of a box from 0 to 100 would land at 70 to
    // 90.
    mask->GetContentBounds(content, 0);
    bounds = bounds.Intersect(content);
  }
  if (bounds.IsEmpty()) RaiseFailure(kNoErr);
  Transform(source, bounds, mask);
  Exchange();
}

void TSelectionOrientationCommand::Exchange() {
  if (deleted_) return;
  TImageDocument* document = Document();
  TFloatImage* floating = document->GetFloat();
  if (floating == nullptr) return;
  // After the swap planes_ holds the float's former planes, so calling Exchange again puts them
  // back.
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (planes_[slot]) floating->SwapChannelRef(slot, planes_[slot]);
  // No new mask means the selection had no mask plane; a rectangle mirrored about its own box
  // keeps its shape.
  if (newMask_) {
    PlaneRef old = floating->ShapePlane();
    floating->SetShapePlane(newMask_);
    newMask_ = old;
    SetRedrawPending();
    const ImageViewServices& services = GetImageViewServices();
    TView* front = services.activeImageView ? services.activeImageView() : nullptr;
    if (front != nullptr && ImageDocumentOfView(front) == document && services.invalidateRect)
      services.invalidateRect(front, bounds_);
  }
  document->SetPendingRedraw();
  document->InvalidateChannelsInRect(mask_, bounds_);
}

void TFlipSelectionCommand::Initialize(TView* view, bool horizontal, bool vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
  TSelectionOrientationCommand::Initialize(horizontal && vertical ? kRotateCommand : kFlipCommand, view);
}

void TFlipSelectionCommand::Transform(const ChannelPlanes& source, const LongRect& bounds, const PlaneRef& mask) {
  bounds_ = bounds;
  int32_t steps = 1;
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (source[slot]) ++steps;
  int32_t step = 0;
  // New planes like the float's, the box mirrored in them.
  auto mirrored = [&](const PlaneRef& from, PlaneRef& to) {
    from->Duplicate(to, false);
    FlipBuffer(Within(from, bounds), Within(to, bounds), horizontal_, vertical_, false);
  };
  if (mask) {
    const TProgressRange part(step++, steps);
    mirrored(mask, newMask_);
    // A box wholly inside the document stays there when mirrored, so the search for remaining
    // content is needed only for a box that crosses the edge. It runs before the channels are
    // mirrored, which saves that work if the selection goes.
    if (!Document()->BoundsRef().ContainsRect(bounds)) {
      const TProgressSuspension quiet;
      if (EmptyInDocument(newMask_)) {
        newMask_.Clear();
        DeleteSelection();
        return;
      }
    }
  }
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot) {
    if (!source[slot]) continue;
    const TProgressRange part(step++, steps);
    mirrored(source[slot], planes_[slot]);
  }
}

void TRotateSelectionCommand::Initialize(TView* view, int32_t angle) {
  angle_ = angle;
  TSelectionOrientationCommand::Initialize(kRotateCommand, view);
}

void TRotateSelectionCommand::Transform(const ChannelPlanes& source, const LongRect& selection, const PlaneRef& mask) {
  TImageDocument* document = Document();
  int32_t steps = 2;
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (source[slot]) ++steps;
  int32_t step = 0;
  // The colours hidden around a cut-out object would bleed into its edge.
  if (source[kTransparencySlot]) {
    const TProgressRange part(step++, steps);
    ChannelPlanes work;
    const int16_t colours = document->ColorChannelCount();
    int16_t count = 0;
    for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
      if (source[slot] && (slot < colours || slot == kTransparencySlot)) {
        work[slot] = source[slot];
        ++count;
      }
    if (count > 1) DefringeSelection(work, 0);
  }
  const LongRect area = selection.Intersect(document->BoundsRef());
  LongRect turned;
  // Only the part of the selection inside the document turns. Its mask and channels are all laid
  // out in turned, the box that holds the result.
  RotatedBounds(area, area, angle_, turned);
  PlaneRef newMask = NewMaskPlane(turned);
  {
    const TProgressRange part(step++, steps);
    const PlaneRef from = mask ? Within(mask, area) : PlaneRef();
    // Corners of the turned box that the shape does not reach are filled with 0 and so stay
    // unselected.
    if (from)
      RotateImage(from, newMask, angle_, false, 0);
    else
      newMask->FillAll(255);
  }
  if (EmptyInDocument(newMask)) {
    DeleteSelection();
    return;
  }
  LongRect kept;
  newMask->GetContentBounds(kept, 0);
  // The turned box can be larger than the shape. A circle 100 wide turned by 45 degrees gets a box
  // about 141 wide but still covers about 100, so the mask is cut to kept, and the channels must
  // match it.
  if (!kept.Equal(turned)) {
    PlaneRef cut;
    newMask->CopyRectToNew(cut, kept, false);
    newMask = cut;
  }
  newMask_ = newMask;
  bounds_ = kept;
  const bool indexed = document->Mode() == kModeIndexed;
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot) {
    if (!source[slot]) continue;
    const TProgressRange part(step++, steps);
    const PlaneRef from = Within(source[slot], area);
    planes_[slot] = NewTiledPlane(kept, source[slot]->Depth());
    if (kept.Equal(turned)) {
      RotateImage(from, planes_[slot], angle_, indexed && slot == 0, -1);
    } else {
      // Turned at the full size, as the mask was, and cut afterwards, so that pixels and mask stay
      // in line.
      PlaneRef whole = NewTiledPlane(turned, source[slot]->Depth());
      {
        const TProgressRange most(0.9);
        RotateImage(from, whole, angle_, indexed && slot == 0, -1);
      }
      whole->CopyTo(planes_[slot], kept, false);
    }
  }
}

void TRotateSelectionCommand::Exchange() {
  if (deleted_) return;
  TImageDocument* document = Document();
  TFloatImage* floating = document->GetFloat();
  if (floating == nullptr) return;
  const LongRect old = floating->Bounds();
  // Unlike a flip, a turn changes the float's box, so the bounds are exchanged along with the
  // planes, and bounds_ then holds the former box for the next exchange.
  floating->SetBounds(bounds_);
  bounds_ = old;
  document->GetLayeredImage()->RestoreUnderFloat(old);
  for (int16_t slot = 0; slot < kChannelSlotCount; ++slot)
    if (planes_[slot]) floating->SwapChannelRef(slot, planes_[slot]);
  PlaneRef shape = floating->ShapePlane();
  floating->SetShapePlane(newMask_);
  newMask_ = shape;
  SetRedrawPending();
  const LongRect both = old.Union(floating->Bounds());
  const ImageViewServices& services = GetImageViewServices();
  TView* front = services.activeImageView ? services.activeImageView() : nullptr;
  if (front != nullptr && ImageDocumentOfView(front) == document && services.invalidateRect)
    services.invalidateRect(front, both);
  document->SetPendingRedraw();
  document->InvalidateChannelsInRect(mask_, both);
}

// ---------------------------------------------------------------------------
// Entry points

TImageCommand* NewFlipCommand(TView* view, bool horizontal, bool vertical) {
  // Expects a view with a document; FlipDocument checks this before calling.
  TImageDocument* document = ImageDocumentOfView(view);
  if (document->HasSelection())
    return InitializedCommand(new TFlipSelectionCommand,
                              [&](TFlipSelectionCommand* c) { c->Initialize(view, horizontal, vertical); });
  return InitializedCommand(new TFlipImageCommand,
                            [&](TFlipImageCommand* c) { c->Initialize(document, horizontal, vertical); });
}

void FlipDocument(TView* view, bool horizontal, bool vertical) {
  if (ImageDocumentOfView(view) == nullptr) return;
  PostImageCommand(NewFlipCommand(view, horizontal, vertical));
}

// Brings hundredths of a degree into -17999 to 18000, so that a half turn has one form. -27000
// gives 18000 - 45000 % 36000 = 9000; 27000 gives 44999 % 36000 - 17999 = -9000; -18000 gives
// 18000. The 64-bit sums keep extreme angles from overflowing.
int32_t NormalizeRotation(int32_t angle) {
  if (angle < -17999) return 18000 - int32_t(uint32_t(18000 - int64_t(angle)) % 36000u);
  if (angle > 18000) return int32_t(uint32_t(int64_t(angle) + 17999) % 36000u) - 17999;
  return angle;
}

void RotateDocument(TView* view, int32_t angle) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr) return;
  angle = NormalizeRotation(angle);
  // A half turn is an exact mirror both ways, so no pixel has to be interpolated.
  if (angle == 18000) {
    FlipDocument(view, true, true);
    return;
  }
  if (angle == 0) return;
  TImageCommand* command = nullptr;
  if (document->HasSelection())
    command = InitializedCommand(new TRotateSelectionCommand, [&](TRotateSelectionCommand* c) { c->Initialize(view, angle); });
  else
    command = InitializedCommand(new TRotateImageCommand, [&](TRotateImageCommand* c) { c->Initialize(document, angle); });
  PostImageCommand(command);
}

TDialogPosition& NumericRotateDialogPosition() {
  static TDialogPosition position(FourCC("rotL"));
  return position;
}

void RunNumericRotate(TView* view) {
  TRotatePrefsUnit& unit = RotatePrefsUnit();
  {
    // The inner block closes the window before the rotation starts.
    TTemplateWindow window(kNumericRotateDialogTemplate);
    auto* dialog = dynamic_cast<TTGDialog*>(window.Get());
    if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
    dialog->SetFixedPointDecimals(FourCC("angl"), 2);
    // The field works in hundredths, so the limits are 359.99 degrees either way.
    dialog->SetFixedPointRange(FourCC("angl"), -35999, 35999);
    dialog->SetFixedPointActive(FourCC("angl"), true);
    dialog->SetFixedPointValue(FourCC("angl"), unit.angle, false);
    dialog->SelectRadioByKey(FourCC("way "), unit.counterClockwise ? 2 : 1, false);
    NumericRotateDialogPosition().PoseModalExpectOK(dialog);
    unit.angle = dialog->GetFixedPointValue(FourCC("angl"));
    unit.counterClockwise = dialog->GetRadioIndexByKey(FourCC("way ")) == 2;
  }
  // Positive angles turn clockwise, so the counterclockwise choice changes the sign; a typed
  // -30.00 with that choice turns 30 degrees clockwise.
  RotateDocument(view, unit.counterClockwise ? -unit.angle : unit.angle);
}

// ---------------------------------------------------------------------------
// The 'rota' unit

TRotatePrefsUnit::TRotatePrefsUnit() : TLinkedPrefsUnit(FourCC("rota"), kVersion, "rota") {}

void TRotatePrefsUnit::ReadBlock(TStreamReader* reader) {
  if (reader == nullptr) {
    angle = 0;
    counterClockwise = false;
    return;
  }
  angle = reader->ReadLongClamped(-35999, 35999);
  counterClockwise = reader->ReadBoolean() != 0;
}

void TRotatePrefsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteLong(angle);
  writer.WriteBoolean(counterClockwise ? 1 : 0);
}

void TRotatePrefsUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  const bool any = state != nullptr && state->imageDocument != nullptr && state->depth != 16;
  for (CommandNumber command : {kFlipCommand, kFlipHorizontalCommand, kFlipVerticalCommand, kRotateCommand,
                                kRotateHalfCommand, kRotateRightCommand, kRotateLeftCommand})
    SetCommandEnabled(command, any);
  // Free angles are offered for 8-bit images only; the flips and fixed turns are offered for other
  // depths too, except 16.
  SetCommandEnabled(kNumericRotateCommand, any && state->depth == 8);
}

bool TRotatePrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  ViewMenuState* state = AsViewMenuState(context);
  // The state is tested again here, whatever the menu showed, and false means the command was not
  // carried out.
  if (state == nullptr || state->rasterView == nullptr || state->depth == 16) return false;
  TView* view = state->rasterView;
  switch (command) {
    case kFlipHorizontalCommand: FlipDocument(view, true, false); return true;
    case kFlipVerticalCommand: FlipDocument(view, false, true); return true;
    case kRotateHalfCommand: RotateDocument(view, 18000); return true;
    case kRotateRightCommand: RotateDocument(view, 9000); return true;
    case kRotateLeftCommand: RotateDocument(view, -9000); return true;
    case kNumericRotateCommand:
      if (state->depth != 8) return false;
      RunNumericRotate(view);
      return true;
    default: return false;
  }
}

TRotatePrefsUnit& RotatePrefsUnit() {
  static TRotatePrefsUnit unit;
  return unit;
}

void InstallOrientationCommands() {
  // Calling both accessors builds their static objects now instead of at first use.
  RotatePrefsUnit();
  NumericRotateDialogPosition();
}
