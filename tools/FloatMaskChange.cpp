#include "tools/FloatMaskChange.h"

#include "imagedata/commands/SelectionCommands.h"
#include "imagedata/document/DocumentUpdatePasses.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/ProgressPolling.h"
#include "tools/SelectionCommands.h"
#include "views/RasterView.h"

namespace {
void Poll() { PollEventsAndCheckCancel(true); }
}  // namespace

TFloatMaskChangeCommand::~TFloatMaskChangeCommand() { source_.Clear(); }

void TFloatMaskChangeCommand::SetChange(int32_t combineMode, const MaskSourceRef& source) {
  combineMode_ = combineMode;
  source_ = source;
}

void TFloatMaskChangeCommand::Prepare() {
  // The source is needed only here.
  struct ReleaseSource {
    MaskSourceRef& source;
    ~ReleaseSource() { source.Clear(); }
  } release{source_};
  TImageDocument* document = Document();
  const LongRect bounds = document->BoundsRef();
  LongRect shape;
  source_->GetMaskBounds(shape);
  LongRect floatRect;
  PlaneRef mask;
  bool full = false;
  document->GetSelectionArea(floatRect, mask, full);
  const bool subtract = combineMode_ == kCombineSubtract;
  const LongRect cut = (subtract ? shape.Intersect(floatRect) : floatRect).Intersect(bounds);
  if (cut.IsEmpty()) RaiseFailure(0, 0);
  Poll();
  const LongRect keep = (subtract ? floatRect : shape.Intersect(floatRect)).Intersect(bounds);
  if (keep.IsEmpty()) {
    AddSubCommand(NewDeleteAndDeselectCommand(View(), nullptr));
    return;
  }
  PlaneRef kept;
  NewTiledPlane(kept, keep, 8);
  Poll();
  source_->RenderMaskInto(kept);
  Poll();
  CombineSelectionMasks(mask, kept, combineMode_);
  Poll();
  if (!kept) {
    AddSubCommand(NewDeleteAndDeselectCommand(View(), nullptr));
    return;
  }
  if (kept->Bounds() != floatRect) {
    FloatImageRef trimmed;
    document->GetFloat()->CloneWithMask(trimmed, kept);
    auto* swap = InitializedCommand(new TFloatSwapCommand, [&](TFloatSwapCommand* c) {
      c->InitPart(GetCommandNumber(), View(), cut);
      c->SetFloat(trimmed);
    });
    AddSubCommand(swap);
  } else {
    auto* swap = InitializedCommand(new TFloatMaskSwapCommand, [&](TFloatMaskSwapCommand* c) {
      c->InitPart(GetCommandNumber(), View(), cut);
      c->SetMask(kept);
    });
    AddSubCommand(swap);
  }
}

TFloatMaskChangeCommand* NewFloatMaskChangeCommand(CommandNumber number, TView* view, int32_t combineMode,
                                                   const MaskSourceRef& source) {
  return InitializedCommand(new TFloatMaskChangeCommand, [&](TFloatMaskChangeCommand* c) {
    c->InitForView(number, view, true, true);
    c->SetChange(combineMode, source);
  });
}

// ---- The exchanges ----

void TFloatPartCommand::InitPart(CommandNumber number, TView* view, const LongRect& rect) {
  InitForView(number, view, true, true);
  affected_ = rect.Intersect(Document()->BoundsRef());
  const auto* raster = dynamic_cast<const TRasterView*>(view);
  targets_ = raster != nullptr ? raster->TargetMask() : 0;
}

void TFloatPartCommand::Refresh() {
  SetRedrawPending();
  if (affected_.IsEmpty()) return;
  TImageDocument* document = Document();
  document->GetLayeredImage()->RecompositeFloat(affected_, true);
  document->InvalidateChannelsInRect(targets_, affected_);
  TRasterView* view = ActiveImageView();
  if (view != nullptr && view->Document() == document && !view->EdgesHidden()) {
    LongRect around = affected_;
    if (view->Zoom() > 0) around.Inset(-view->Zoom(), -view->Zoom());
    view->InvalidateImageRect(around);
  }
  document->UpdateSelectionOutlineFor(affected_);
}

TFloatMaskSwapCommand::~TFloatMaskSwapCommand() { mask_.Clear(); }

void TFloatMaskSwapCommand::DoImage() {
  TFloatImage* floating = Document()->GetFloat();
  if (floating == nullptr) return;
  const PlaneRef previous = floating->ShapePlane();
  floating->SetShapePlane(mask_);
  mask_ = previous;
  Refresh();
}

TFloatSwapCommand::~TFloatSwapCommand() { float_.Clear(); }

void TFloatSwapCommand::DoImage() {
  Document()->GetLayeredImage()->SwapFloat(float_);
  Refresh();
}
