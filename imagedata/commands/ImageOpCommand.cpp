/*
 * Carries out a pixel operation in two states, engaged (result in place) and disengaged (old
 * pixels back), with the operation itself left to the virtual steps of a subclass. InitImageOp
 * resolves the target once; after that DoImage, UndoImage, Preview and ProcessVisibleRect move
 * between the states and process rectangles through the same steps. The flags buffersPrepared_,
 * computed_ and engaged_ record how far the command has come, so repeated calls skip finished
 * work. For a preview at a reduced zoom the same fields are pointed at a small copy of the source
 * command's image, which is filled tile by tile on demand.
 */
#include "imagedata/commands/ImageOpCommand.h"

#include "imagedata/PlaneReduction.h"
#include "imagedata/TileIterator.h"
#include "imagedata/TileSet.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

// Returns a reference so that callers can clear the flag and set it again; ProcessVisibleRect
// reads it to decide whether a refused rectangle raises a failure.
bool& ImageViewInteractionFlag() {
  // On while the views draw at idle, their usual way.
  static bool flag = true;
  return flag;
}

TImageOpCommand::~TImageOpCommand() {
  // The document was handed this copy as a plain pointer, so it is withdrawn before the reference
  // is dropped. The comparison leaves alone a copy that another command has put there.
  if (reducedCopy_ && Document() != nullptr && Document()->PreviewCopy() == reducedCopy_.Get())
    Document()->SetPreviewCopy(nullptr, 1);
  reducedCopy_.Clear();
  if (touched_ != nullptr) {
    touched_->Free();
    touched_ = nullptr;
  }
  selection_.Clear();
  floatImage_.Clear();
}

void TImageOpCommand::Free() {
  // Runs the virtual ReleaseBuffers while the object is still whole, so a subclass's override is
  // reached; from the destructor it would not be.
  ReleaseBuffers();
  TImageCommand::Free();
}

void TImageOpCommand::InitImageOp(CommandNumber number, TView* view, TImageOpCommand* source) {
  // A failure in any step below frees this very object, so the caller must not touch or free the
  // command afterwards.
  FailureCleanup freeIt([&] { Free(); });
  InitForView(number, view, true, true);
  AddSubCommand(NewChannelSnapshotCommand(view));
  sourceCommand_ = source;
  // The order matters: PrepareTarget needs the document set by InitForView, ValidateTarget narrows
  // the rectangles PrepareTarget set, and the Defloat test needs onFloat_. A float that is itself
  // the target is edited in place and not merged.
  PrepareTarget();
  ValidateTarget();
  if (!onFloat_ && Document()->GetLayeredImage()->HasFloat()) AddSubCommand(NewDefloatCommand(Document(), true));
  freeIt.Unregister();
}

ChannelMaskBits TImageOpCommand::GetTargetChannels() const { return ViewTargetMask(View(), Document()); }

// Sets the target fields from the document's present state. onFloat_ only says that the float has
// the target channels; when the selection is ignored, working_ is the document image even if
// onFloat_ is true.
void TImageOpCommand::PrepareTarget() {
  TImageDocument* document = Document();
  targetMask_ = GetTargetChannels();
  onFloat_ = document->FloatHasChannels(targetMask_);
  documentImage_ = document->GetLayeredImage();
  if (!onFloat_ || IgnoresSelection()) {
    floatImage_.Clear();
    working_ = documentImage_;
  } else {
    floatImage_ = document->FloatRef();
    working_ = floatImage_.Get();
  }
  LongRect area;
  PlaneRef mask;
  bool isFull = true;
  masked_ = false;
  if (IgnoresSelection()) {
    area = document->BoundsRef();
  } else if (onFloat_) {
    document->GetSelectionArea(area, mask, isFull);
  } else if (document->HasSelection()) {
    document->GetSelectionAreaClipped(area, mask, isFull);
    // A full selection is described by its rectangle alone, so its mask is dropped and masked_
    // stays false. In the float case above, the mask is kept in selection_ but masked_ stays false
    // too.
    masked_ = mask && !isFull;
    if (!masked_) mask.Clear();
  } else {
    area = document->BoundsRef();
  }
  workRect_ = area;
  selection_ = mask;
  // A float can reach past the image edge, so only the redraw area is clipped. With rows -10 to 50
  // in the float, workRect_ keeps all 60 rows and invalidRect_ covers 0 to 50.
  invalidRect_ = area.Intersect(document->BoundsRef());
}

void TImageOpCommand::ValidateTarget() {
  TImageDocument* document = Document();
  const ChannelMaskBits composite = ChannelMask(document->CompositeChannel());
  const PlaneRef& transparency = documentImage_->GetChannelRef(kTransparencySlot);
  // The checks below apply only when nothing but composite channels is targeted and the image has
  // a transparency plane; any other target keeps its full rectangle.
  if ((targetMask_ & ~composite) != 0 || !transparency) return;
  LongRect candidate = workRect_;
  if (!onFloat_) transparency->TrimToContent(candidate, 0);
  // With a selection, emptiness is only tested and the work rectangle is not narrowed. With
  // refuseEmpty_ off, an empty target is accepted silently.
  if (document->HasSelection()) {
    if (candidate.IsEmpty() && refuseEmpty_) RaiseFailure(kNothingToLiftError);
    return;
  }
  if (candidate.IsEmpty()) {
    if (refuseEmpty_) RaiseFailure(kNoPixelsError);
    return;
  }
  // Narrows the work to whole tiles around the content. With tiles of 100 rows, content in rows
  // 130 to 250 becomes 100 to 300; if the work rectangle ended at 280 it would not contain that
  // and would stay as it was.
  transparency->AlignRectToTiles(candidate);
  if (workRect_.ContainsRect(candidate)) {
    workRect_ = candidate;
    invalidRect_ = invalidRect_.Intersect(candidate);
  }
}

// The tile set is built on the first channel's plane, the same plane ProcessWithProgress takes its
// tile indexes from. The flag is set last, so a failure here makes the next DoImage prepare again.
void TImageOpCommand::PrepareBuffers() {
  if (onFloat_) {
    PlaneRef first;
    working_->GetFirstChannelRef(first);
    if (touched_ != nullptr) touched_->Free();
    touched_ = NewTileSet(first);
  }
  NoOpHook();
  buffersPrepared_ = true;
}

void TImageOpCommand::ReleaseBuffers() {
  if (touched_ != nullptr) touched_->Free();
  touched_ = nullptr;
  buffersPrepared_ = false;
  ForgetTouchedTiles();
}

// Returns the old setting so that a caller can put it back after a temporary change.
bool TImageOpCommand::SetDeferRedraw(bool defer) {
  const bool old = deferRedraw_;
  deferRedraw_ = defer;
  return old;
}

bool TImageOpCommand::SetKeepEngaged(bool keep) {
  const bool old = keepEngaged_;
  keepEngaged_ = keep;
  return old;
}

// computed_ is set only after Compute returns, so a failed computation is tried again next time.
void TImageOpCommand::EnsureComputed() {
  if (computed_) return;
  Compute();
  computed_ = true;
}

// Does nothing when already engaged, so Apply and Unapply strictly alternate. The flag changes
// after the step succeeds, and no redraw is requested while redraw is deferred or the command is
// kept engaged.
void TImageOpCommand::Engage() {
  if (engaged_) return;
  EnsureComputed();
  Apply();
  engaged_ = true;
  if (!deferRedraw_ && !keepEngaged_) InvalidateResult(invalidRect_);
}

void TImageOpCommand::Disengage() {
  if (!engaged_) return;
  Unapply();
  engaged_ = false;
  if (!deferRedraw_ && !keepEngaged_) InvalidateResult(invalidRect_);
}

// The command number doubles as the id of the progress text.
void TImageOpCommand::BeginProgress() { BeginProgressTaskFromStringId(GetCommandNumber()); }

void TImageOpCommand::ProcessVisibleRect(const LongRect& rect) {
  const LongRect r = rect.Intersect(workRect_);
  if (r.IsEmpty()) return;
  const bool engaged = engagedByPreview_ || keepEngaged_;
  if (engaged && !ImageViewInteractionFlag() && !CanProcessRect(r)) RaiseFailure(kBackgroundInterruptedError);
  ProcessWithProgress(r, engaged);
}

// Deferred mode re-blends the whole rectangle without looking at marks, so none are set. Before
// PrepareBuffers there is no tile set and the call does nothing.
void TImageOpCommand::MarkAllTouched() {
  if (onFloat_ && !deferRedraw_ && touched_ != nullptr) touched_->SetAll();
}

void TImageOpCommand::MarkTouched(const LongRect& rect) {
  if (onFloat_ && touched_ != nullptr) touched_->MarkRect(rect);
}

void TImageOpCommand::InvalidateResult(const LongRect& rect) {
  TImageDocument* document = Document();
  if (redrawAllViews_) {
    const ImageViewServices& services = GetImageViewServices();
    if (services.updateDisplay) document->EachView([&](TView* view) { services.updateDisplay(view, true); });
    return;
  }
  ChannelMaskBits mask = targetMask_;
  // The float's own channels are added to the target's, since re-blending the float can change
  // them as well.
  if (onFloat_ && floatImage_) mask |= floatImage_->TargetChannelsMask();
  document->InvalidateChannelsInRect(mask, rect.Intersect(document->BoundsRef()));
}

void TImageOpCommand::ProcessWithProgress(const LongRect& rect, bool engaged) {
  if (rect.IsEmpty()) return;
  LongRect r = rect;
  PlaneRef first;
  if (working_ != nullptr) working_->GetFirstChannelRef(first);
  // Float marks are kept per tile, so the rectangle grows to whole tiles before it is clipped to
  // the work area again; otherwise a tile could lose its mark after being processed only in part.
  if (onFloat_ && !deferRedraw_ && first) first->AlignRectToTiles(r);
  r = r.Intersect(workRect_);
  // The reduced copy gets its pixels before they are processed.
  if (reducedCopy_) FillReducedCopy(r);
  {
    // On a float, part of the progress is kept for the re-blending below. With both weights 0 the
    // processing gets 1/2; with weights 1 and 2 it gets 4/5.
    const double fraction = onFloat_ ? (weightA_ + weightB_ + 1.0) / (weightA_ + weightB_ + 2.0) : 1.0;
    TProgressRange range(showsProgress_ ? fraction : 1.0);
    // The two branches mirror each other: Apply comes before engaged processing, and Unapply comes
    // after the disengaged pass, which may therefore still find the command engaged.
    if (engaged) {
      Engage();
      ProcessEngaged(r);
    } else {
      ProcessRect(r);
      Disengage();
    }
  }
  // Views draw the reduced copy's composite: its tiles here are stale now.
  if (reducedCopy_) reducedCopy_->InvalidateCompositeRect(r);
  if (!onFloat_ || r.IsEmpty()) return;
  if (deferRedraw_) {
    documentImage_->RecompositeFloat(r, true);
    return;
  }
  if (touched_ == nullptr || !first) return;
  TTileIterator tiles;
  tiles.InitOnPlane(first.Get(), r, false);
  TilePiece piece;
  while (tiles.Next(piece)) {
    const uint16_t index = first->TileIndexAt(piece.rect.top, piece.rect.left);
    // Only tiles marked since the last pass are blended again. The mark is cleared here, so a
    // subclass has to mark the tiles it changes in each pass.
    if (!touched_->IsMarked(index)) continue;
    touched_->SetMarked(index, false);
    documentImage_->RecompositeFloat(piece.rect, true);
  }
}

// Also serves as redo: buffers and computation are then normally still valid, and only the last
// step runs. Neither frame calls Catch, unlike the one in Preview, so a failure passes on at Pop
// after progress has been tidied up.
void TImageOpCommand::DoImage() {
  if (showsProgress_) BeginProgress();
  FailureFrame frame;
  if (!frame.Try([&] {
        PollEventsAndCheckCancel(true);
        if (!showsProgress_) SuspendProgress();
        FailureFrame inner;
        inner.Try([&] {
          if (!buffersPrepared_) {
            TProgressRange range(0.01);
            PrepareBuffers();
          }
          // Puts old pixels back before anything is computed, so that Compute, reached through
          // Engage below, does not start from an earlier result left by a preview.
          if (!computed_) {
            TProgressRange range(0.05);
            ProcessRect(workRect_);
            Disengage();
          }
        });
        if (!showsProgress_) ResumeProgress();
        inner.Pop();
        ProcessWithProgress(workRect_, true);
      })) {
    InvalidateResult(invalidRect_);
  }
  if (showsProgress_) EndProgressTask();
  frame.Pop();
}

void TImageOpCommand::UndoImage() {
  // Cleared first, so that rectangles drawn from now on are no longer processed as engaged.
  engagedByPreview_ = false;
  if (buffersPrepared_) ProcessWithProgress(workRect_, false);
}

// Switching on only engages; the pixels follow as views ask for them through ProcessVisibleRect.
// Switching off processes the whole work rectangle, since any part of it may have been shown.
void TImageOpCommand::Preview(bool engage) {
  FailureFrame frame;
  if (!frame.Try([&] {
        if (engage) {
          if (!computed_) {
            ProcessRect(workRect_);
            Disengage();
          }
          Engage();
          engagedByPreview_ = true;
        } else {
          ProcessRect(workRect_);
          Disengage();
          engagedByPreview_ = false;
        }
      })) {
    frame.Catch();
    ShowFailureAlert(frame.Error(), frame.Message());
  }
  frame.Pop();
}

void TImageOpCommand::EnterReducedScale(int16_t factor) {
  if (factor >= -1 || sourceCommand_ == nullptr || sourceCommand_->documentImage_ == nullptr) return;
  const TImageOpCommand& source = *sourceCommand_;
  TLayeredImage* const full = source.documentImage_;
  // A float that has gone since the command was prepared leaves nothing to
  // reduce: the preview stays at full scale.
  if (onFloat_ && !full->FloatRef()) return;
  LongRect rect = source.workRect_.Intersect(full->Bounds());
  if (source.selection_) rect = rect.Intersect(source.selection_->Bounds());
  if (onFloat_ && source.floatImage_ && source.floatImage_->LayerMaskPlane())
    rect = rect.Intersect(source.floatImage_->LayerMaskPlane()->Bounds());
  // These are kept so that a failure midway can put the full-scale target back.
  TLayeredImage* const documentImage = documentImage_;
  TLayeredImage* const working = working_;
  const LongRect workRect = workRect_;
  const bool masked = masked_;
  FailureFrame frame;
  if (!frame.Try([&] {
        full->MakeReducedCopy(reducedCopy_, rect, factor, onFloat_);
        floatImage_.Clear();
        selection_.Clear();
        if (onFloat_)
          floatImage_ = reducedCopy_->FloatRef();
        else if (source.selection_)
          ReducePlaneForCopy(selection_, source.selection_, factor);
        documentImage_ = reducedCopy_.Get();
        working_ = onFloat_ ? static_cast<TLayeredImage*>(floatImage_.Get()) : reducedCopy_.Get();
        if (working_ == nullptr) RaiseFailure(kMemFullErr);
        // From here workRect_ is in the copy's coordinates, while invalidRect_ stays in the
        // document's, where redraws are requested.
        workRect_ = reducedCopy_->Bounds();
        if (selection_) workRect_ = workRect_.Intersect(selection_->Bounds());
        masked_ = !onFloat_ && selection_;
        scale_ = factor;
        PrepareBuffers();
        // Needs the tile set made by PrepareBuffers. With every tile marked, the first pass blends
        // the whole float into the copy.
        MarkAllTouched();
        // Comes last, so the document is shown the copy only once it is completely set up.
        Document()->SetPreviewCopy(reducedCopy_.Get(), factor);
      })) {
    frame.Catch();
    ReleaseBuffers();
    reducedCopy_.Clear();
    floatImage_.Clear();
    selection_.Clear();
    documentImage_ = documentImage;
    working_ = working;
    workRect_ = workRect;
    masked_ = masked;
    scale_ = 1;
  }
  frame.Pop();
}

void TImageOpCommand::LeaveReducedScale() {
  TImageDocument* document = Document();
  if (document != nullptr && document->PreviewCopy() != nullptr) {
    document->SetPreviewCopy(nullptr, 1);
    InvalidateResult(invalidRect_);
  }
  reducedCopy_.Clear();
  floatImage_.Clear();
  selection_.Clear();
  // The target is not resolved again here: working_ is null and workRect_ is unchanged, so
  // PrepareTarget must run before the command processes at full scale.
  working_ = nullptr;
  documentImage_ = document != nullptr ? document->GetLayeredImage() : nullptr;
  ReleaseBuffers();
  scale_ = 1;
}

void TImageOpCommand::FillReducedCopy(const LongRect& rect) {
  if (sourceCommand_ == nullptr) return;
  PlaneRef first;
  reducedCopy_->GetFirstChannelRef(first);
  if (!first) return;
  TImageOpCommand& source = *sourceCommand_;
  TTileIterator tiles(first, rect.Intersect(first->Bounds()));
  TilePiece piece;
  while (tiles.Next(piece)) {
    // A tile with data was filled by an earlier call. Skipping it keeps results already processed
    // in the copy and makes repeated calls cheap.
    if (first->TileHasDataAt(piece.rect.top, piece.rect.left)) continue;
    LongRect tile, full;
    first->TileBoundsAt(piece.rect.top, piece.rect.left, tile);
    // Rounds outward so that every source pixel that contributes to the reduced tile is included.
    ScaleRectOutward(full, tile, scale_);
    // Brings the source's pixels to their disengaged state first, so the copy is taken from
    // unedited pixels.
    source.ProcessRect(full);
    source.documentImage_->UpdateReducedCopy(*reducedCopy_, full, scale_);
    if (floatImage_ && source.floatImage_) {
      const TFloatImage& fullFloat = *source.floatImage_;
      fullFloat.UpdateReducedCopy(*floatImage_, full, scale_);
      // Single-block planes stay as they were made when the copy was set up; only tiled ones are
      // filled here.
      if (floatImage_->ShapePlane() && !floatImage_->ShapePlane()->IsSingleBlock())
        ReducePlaneRect(fullFloat.ShapePlane(), *floatImage_->ShapePlane(), full, scale_);
      if (floatImage_->LayerMaskPlane() && !floatImage_->LayerMaskPlane()->IsSingleBlock())
        ReducePlaneRect(fullFloat.LayerMaskPlane(), *floatImage_->LayerMaskPlane(), full, scale_);
    } else if (selection_ && source.selection_ && !selection_->IsSingleBlock()) {
      ReducePlaneRect(source.selection_, *selection_, full, scale_);
    }
  }
}
