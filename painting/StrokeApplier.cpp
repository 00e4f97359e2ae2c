#include "painting/StrokeApplier.h"

#include "imagedata/TileIterator.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "painting/Painter.h"
#include "painting/PaintStroke.h"
#include "painting/RectExtents.h"
#include "toolbox/Ticks.h"
#include "tools/ToolServices.h"
#include "views/RasterView.h"

namespace {
constexpr uint32_t kDisplayFlushTicks = 60;
}  // namespace

TStrokeApplier::~TStrokeApplier() {
  if (CurrentPaintStroke() == this) ClearCurrentPaintStroke();
  ReleasePainter();
}

void TStrokeApplier::ReleasePainter() {
  if (painter_ == nullptr) return;
  TPainter* painter = painter_;
  painter_ = nullptr;
  painter->Free();
}

void TStrokeApplier::Initialize(TRasterView* view, TPainter* painter, bool pressureStroke) {
  {
    FailureCleanup freePainter([painter] { painter->Free(); });
    InitForView(painter->Command(), view, true, true);
    freePainter.Unregister();
  }
  painter_ = painter;
  painter->SetApplier(this);
  paintsTransparency_ = painter->PaintsTransparency();
  pressureStroke_ = pressureStroke;
  view_ = view;
  targetMask_ = view->TargetMask();
  PreparePlanes();
}

void TStrokeApplier::PreparePlanes() {
  TImageDocument* document = Document();
  document->GetTargetChannelRefs(target_);
  const PlaneRef& transparency = document->GetLayeredImage()->GetUsableTransparency(targetMask_);
  if (transparency && BlendModeAppliesToTone(painter_->GetBlendMode())) target_[kTransparencySlot] = transparency;
  usableTransparency_ = target_.Holds(kTransparencySlot);
  painted_ = targetMask_ | (usableTransparency_ ? ChannelMask(kTransparencySlot) : 0);
  ReleaseChannelsOutsideMask(painted_, target_);
  AllocateChannelPlanes(undo_, painted_, document->BoundsRef(), document->Depth());
  area_ = document->BoundsRef();
  if (document->HasSelection()) {
    LongRect selection;
    PlaneRef mask;
    bool full = false;
    document->GetSelectionAreaClipped(selection, mask, full);
    area_ = selection;
  }
  if (area_.IsEmpty()) RaiseFailure(0);
  NewTiledPlane(coverage_, area_, 8);
}

void TStrokeApplier::StrokeStartHook(const MouseSample& first) { painter_->StrokeStartHook(first); }

void TStrokeApplier::StartStroke() {
  changed_ = pendingDisplay_ = LongRect{};
  DiscardChannelPlanes(undo_);
  painter_->PrepareStroke();
  displayFlushArea_ = painter_->DisplayFlushArea();
  paintBounds_ = area_;
  painter_->GetPaintBounds(paintBounds_);
  lastDisplayFlush_ = GetTicks();
  coverage_->FillAll(0);
}

void TStrokeApplier::BeginAt(LongPoint point, uint8_t pressure, bool scatter) {
  painter_->BeginAt(point, pressure, scatter);
}

void TStrokeApplier::LineTo(LongPoint point, uint8_t pressure) { painter_->LineTo(point, pressure); }

void TStrokeApplier::AddDab(const LongRect& rect) {
  const LongRect r = rect.Intersect(paintBounds_);
  if (!r.IsEmpty()) {
    FillEmptyTilesFrom(target_, undo_, r);
    const int16_t first = FirstChannelIndex(target_);
    TTileIterator tiles(coverage_, r);
    TilePiece piece;
    while (tiles.Next(piece)) {
      painter_->LayDabInMask(coverage_, piece.rect);
      if (first < kChannelSlotCount)
        ForEachPieceInBoth(coverage_.Get(), target_[first].Get(), piece.rect,
                           [&](const TilePiece& part) { painter_->LayDabInChannels(target_, part.rect); });
    }
    const LongRect pending = pendingDisplay_.IsEmpty() ? r : pendingDisplay_.Union(r);
    if (!pendingDisplay_.IsEmpty() && int64_t(RectRows(pending)) * RectColumns(pending) > displayFlushArea_)
      FlushDisplay();
    pendingDisplay_ = pendingDisplay_.IsEmpty() ? r : pendingDisplay_.Union(r);
  }
  if (GetTicks() - lastDisplayFlush_ > kDisplayFlushTicks) FlushDisplay();
}

void TStrokeApplier::FlushPending() {}

void TStrokeApplier::FlushDisplay() {
  if (!pendingDisplay_.IsEmpty()) {
    Document()->InvalidateChannels(painted_, pendingDisplay_, nullptr);
    if (view_ != nullptr && view_->FocusDrawing()) view_->RenderUpdateRegion(view_->ImageToViewRect(pendingDisplay_));
    changed_ = changed_.IsEmpty() ? pendingDisplay_ : changed_.Union(pendingDisplay_);
    pendingDisplay_ = LongRect{};
  }
  lastDisplayFlush_ = GetTicks();
}

void TStrokeApplier::FinishStroke() {
  if (view_ != nullptr) Document()->InvalidateChannels(painted_, changed_, view_);
}

void TStrokeApplier::DoImage() { SetCurrentPaintStroke(this); }

void TStrokeApplier::ExchangeUndoTiles() {
  if (changed_.IsEmpty()) return;
  FillEmptyTilesFrom(target_, undo_, changed_);
  SwapChannelPlanesRect(undo_, target_, changed_);
  Document()->InvalidateChannels(painted_, changed_, nullptr);
  EndActivePaintStroke();
}

void TStrokeApplier::UndoImage() { ExchangeUndoTiles(); }
void TStrokeApplier::RedoImage() { ExchangeUndoTiles(); }

TStrokeApplier* ChooseStrokeApplier(TRasterView* view, TPainter* painter, bool pressureStroke) {
  auto* applier = new TStrokeApplier;
  FailureCleanup freeApplier([applier] { applier->Free(); });
  applier->Initialize(view, painter, pressureStroke);
  freeApplier.Unregister();
  return applier;
}
