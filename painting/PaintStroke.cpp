/*
 * Takes a paint tool from mouse press to finished command. RunPaintStroke posts the tracker that
 * MakePaintStroke returns; it drives either a new applier or the document's last stroke,
 * continued. The fresh flag decides ownership: the tracker holds a fresh applier until
 * TrackRelease posts it as a command, while a continued one already is the last command and is
 * neither posted again nor freed here.
 */
#include "painting/PaintStroke.h"

#include "painting/BrushFiles.h"
#include "painting/BrushOptionsDialogs.h"
#include "painting/BrushesPanel.h"
#include "painting/FillDialogs.h"
#include "painting/FillSettings.h"

#include <algorithm>
#include <cstdlib>

#include "framework/application/Application.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "painting/CurrentPaintStroke.h"
#include "painting/FillCommand.h"
#include "painting/StrokeApplier.h"
#include "toolbox/Ticks.h"
#include "editing/PaintTools.h"
#include "editing/TabletPressure.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"
#include "editing/ToolTargets.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"

void EndCurrentPaintStroke() {
  TStrokeApplier* stroke = CurrentPaintStroke();
  // Cleared before ReleasePainter, so code reached from there no longer finds this stroke as the
  // current one.
  ClearCurrentPaintStroke();
  if (stroke != nullptr) stroke->ReleasePainter();
}

// ---- The tracker ----

TStrokeTracker::~TStrokeTracker() {
  // Covers a drag that ends before its release: a fresh applier has not been posted yet and would
  // leak. After posting, the pointer is null.
  if (applier_ != nullptr && applier_->IsFresh()) applier_->Free();
}

void TStrokeTracker::Initialize(TRasterView* view, const MouseSample& first, TStrokeApplier* applier,
                                bool pressureStroke, int16_t repeatInterval) {
  SetView(view, first, 0);
  // Every movement paints: the drag distances serve the Shift constraint only.
  dragDistance_ = hysteresis;
  hysteresis = ShortPoint{0, 0};
  applier_ = applier;
  pressureStroke_ = pressureStroke;
  repeatInterval_ = repeatInterval;
  spacedPainter_ = applier->Painter()->HasSpacing();
  useSampleRing = spacedPainter_ ? 1 : 0;
  failureMessage = applier->Painter()->Message();
}

uint8_t TStrokeTracker::PressureOf(const MouseSample& s) const {
  // Strokes without pressure paint at the full 255; otherwise a sample of -1 counts as 0 and 300
  // as 255.
  return pressureStroke_ ? uint8_t(std::clamp<int16_t>(s.pressure, 0, 255)) : 255;
}

void TStrokeTracker::ConstrainMove(MouseSample&, MouseSample& p, MouseSample& s, bool& moved) {
  ClampToLimits(s);
  const MouseSample& first = FirstSample();
  // The first clear direction frees its axis, and the other stays locked for the rest of the drag.
  // With a drag distance of 4, dh = 10 and dv = 3 free the horizontal, since 10 > 7. This runs
  // without Shift too, so pressing Shift later uses the direction already found.
  if (lockHorizontal_ && lockVertical_) {
    const int32_t dv = std::abs(s.viewPoint.v - first.viewPoint.v), dh = std::abs(s.viewPoint.h - first.viewPoint.h);
    if (dh > dv + dragDistance_.h)
      lockHorizontal_ = false;
    else if (dv > dh + dragDistance_.v)
      lockVertical_ = false;
  }
  if (s.modifiers.shift) {
    if (lockHorizontal_) {
      s.imagePoint.h = first.imagePoint.h;
      s.viewPoint.h = first.viewPoint.h;
    }
    if (lockVertical_) {
      s.imagePoint.v = first.imagePoint.v;
      s.viewPoint.v = first.viewPoint.v;
    }
  }
  // Compared after the constraint, so movement along a locked axis alone does not count as a move.
  moved = s.viewPoint != p.viewPoint;
}

TMouseTracker* TStrokeTracker::TrackBegin(MouseSample& s) {
  applier_->StrokeStartHook(s);
  applier_->StartStroke();
  const uint8_t pressure = PressureOf(s);
  // With Shift, a continued stroke is joined to the new press by a line. A fresh stroke has no
  // earlier point to draw from.
  if (s.modifiers.shift && !applier_->IsFresh() && spacedPainter_)
    applier_->LineTo(s.imagePoint, pressure);
  else
    applier_->BeginAt(s.imagePoint, pressure, false);
  lastDabTick_ = GetTicks();
  return this;
}

TMouseTracker* TStrokeTracker::TrackMove(MouseSample&, MouseSample&, MouseSample& s, bool moved) {
  const uint8_t pressure = PressureOf(s);
  const uint32_t now = GetTicks();
  if (moved) {
    // Spaced painters take the older samples as well, so the line keeps to the mouse's path; the
    // others dab at the current sample alone.
    if (spacedPainter_)
      applier_->LineTo(s.imagePoint, pressure);
    else if (s.isCurrent)
      applier_->BeginAt(s.imagePoint, pressure, false);
    if (s.isCurrent) applier_->FlushDisplay();
    lastDabTick_ = now;
    return this;
  }
  // While Shift is down and no direction has been found, a resting mouse adds no dabs.
  const bool held = lockHorizontal_ && lockVertical_ && s.modifiers.shift;
  // An interval of 0 turns repeated dabs off. With 6, a dab at tick 100 is followed by the next at
  // 106 or later.
  if (s.isCurrent && !held && repeatInterval_ != 0 && now >= lastDabTick_ + uint32_t(repeatInterval_)) {
    applier_->BeginAt(s.imagePoint, pressure, true);
    applier_->FlushDisplay();
    lastDabTick_ = now;
  } else {
    applier_->FlushDisplay();
  }
  return this;
}

TMouseTracker* TStrokeTracker::TrackRelease(MouseSample&, MouseSample&) {
  if (applier_->Painter() != nullptr) applier_->Painter()->EndHook();
  applier_->FlushDisplay();
  applier_->FinishStroke();
  if (applier_->IsFresh()) {
    TStrokeApplier* applier = applier_;
    // Given up before posting, so that the destructor cannot free a command that has been handed
    // over.
    applier_ = nullptr;
    gApplication->PostCommand(applier);
  }
  return nullptr;
}

// ---- Starting a stroke ----

TStrokeApplier* ContinuePaintStroke(TRasterView* view, TTool* tool, bool pressureStroke) {
  TStrokeApplier* stroke = CurrentPaintStroke();
  if (stroke == nullptr) return nullptr;
  TImageDocument* document = view->Document();
  // Another command since, or an undo of the stroke, means a new stroke must be started.
  if (document->GetLastCommand() != stroke || !stroke->IsDone()) return nullptr;
  if (stroke->Defloated()) return nullptr;
  if (stroke->Document() != document || stroke->TargetMask() != view->TargetMask() ||
      stroke->PressureStroke() != pressureStroke)
    return nullptr;
  TPainter* painter = stroke->Painter();
  if (painter == nullptr || painter->Tool() != tool || painter->PaintsTransparency() != stroke->PaintsTransparency())
    return nullptr;
  stroke->Rebind(view);
  // Not fresh, so the tracker will not post it on release. The change count is therefore raised
  // here by hand, as the document changes without a new command.
  stroke->SetFresh(false);
  document->SetChangeCount(document->GetChangeCount() + 1);
  const ImageViewServices& services = GetImageViewServices();
  if ((view->TargetMask() & ModeCompositeMask(document->Mode())) != 0 && services.invalidateLayerThumbnail)
    services.invalidateLayerThumbnail(document, -1, false);
  return stroke;
}

TStrokeTracker* MakePaintStroke(int16_t command, MessageNumber message, TRasterView* view, const MouseSample& first,
                                TTool* tool, PainterFactory factory, int16_t repeatInterval) {
  // A first sample with pressure -1 makes the whole stroke one without pressure, even when a
  // tablet is available.
  const bool pressureStroke = IsPressureTabletAvailable() && first.pressure != -1;
  TStrokeApplier* applier = ContinuePaintStroke(view, tool, pressureStroke);
  if (applier == nullptr) {
    PainterSetup setup{.command = command,
                       .message = message,
                       .view = view,
                       .tool = dynamic_cast<TPaintModeTool*>(tool),
                       .pressureStroke = pressureStroke};
    applier = ChooseStrokeApplier(view, factory(setup), pressureStroke);
  }
  TStrokeTracker* tracker = nullptr;
  {
    // Until the tracker exists nothing else would free a fresh applier if the allocation failed. A
    // continued stroke is left alone, because the document still refers to it.
    FailureCleanup freeFresh([applier] {
      if (applier->IsFresh()) applier->Free();
    });
    tracker = new TStrokeTracker;
    freeFresh.Unregister();
  }
  tracker->Initialize(view, first, applier, pressureStroke, repeatInterval);
  return tracker;
}

void RunPaintStroke(int16_t command, MessageNumber message, TRasterView* view, const EventRecord& event,
                    PainterFactory factory, int16_t repeatInterval) {
  CheckToolTarget(view);
  view->FocusDrawing();
  MouseSample first;
  first.InitFirst(view, event);
  // The tool in effect comes before the selected one; ContinuePaintStroke compares it with the
  // painter's tool, so changing tools starts a new stroke.
  TTool* tool = EffectiveTool() != nullptr ? EffectiveTool() : SelectedTool();
  gApplication->PostCommand(MakePaintStroke(command, message, view, first, tool, factory, repeatInterval));
}

void InstallPainting() {
  ClearCurrentPaintStroke();
  // Ending a stroke through this hook clears the current pointer, so the next press cannot
  // continue it.
  GetToolServices().endActivePaintStroke = EndCurrentPaintStroke;
  GetImageViewHooks().quickFill = DoQuickFill;
  InstallBrushesPrefsUnit();
  InstallFillSettingsUnit();
  InstallFillDialogs();
  InstallBrushesPalette();
  RegisterBrushOptionsDialogs();
}
