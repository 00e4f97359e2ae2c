// How a preview dialog draws and samples the document: the preview of an
// area of a view, whether the full-size or the reduced command draws it,
// and the colours sampled before and after the preview.
#include "operations/PreviewFilterDialog.h"

#include <algorithm>

#include "color/ColorValue.h"
#include "framework/application/Application.h"
#include "framework/controls/Button.h"
#include "framework/controls/StaticText.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/objects/CollectionAdornerList.h"
#include "framework/views/Adorner.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/PreviewProxy.h"
#include "operations/PreviewTasks.h"
#include "operations/SplineCurvePlot.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PortColors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/Ticks.h"
#include "pixels/OffsetRegion.h"
#include "imageviews/RasterView.h"

void TPreviewFilterDialog::PreviewArea(TView*, const LongRect& rect, bool useReduced, int16_t zoom) {
  if (command_ == nullptr) return;
  LongRect area;
  ScaleRectOutward(area, rect, zoom);
  {
    TBackgroundPolling polling;
    TProgressSuspension suspended;
    FailureFrame frame;
    if (!frame.Try([&] {
          // A pending restart runs first, so that the area is not drawn with outdated settings.
          if ((previewOn_ || proxy_ != nullptr) && restartPending_) RunRestart();
          TImageOpCommand* command = useReduced && reduced_ != nullptr ? reduced_ : command_;
          command->ProcessVisibleRect(area);
        })) {
      // The area cannot be drawn now: it is drawn again at idle.
      if (frame.CatchError(kBackgroundInterruptedError) && areaTask_ != nullptr) areaTask_->AddArea(area);
    }
    frame.Pop();
  }
  EndLongOperation();
}

// Chooses the command, planes and area to sample for a point. The point alone decides between
// inside and outside the work rectangle, even when the area crosses its edge.
void TPreviewFilterDialog::ChoosePreviewSource(TImageDocument* document, const LongRect& area, LongPoint point,
                                               int16_t zoom, TImageOpCommand*& command, TLayeredImage*& planes,
                                               LongRect& outArea, bool& inside) {
  command = command_;
  planes = document->GetLayeredImage();
  const LongRect& work = command_->WorkRect();
  inside = work.ContainsPoint(point);
  if (inside) {
    outArea = area.Intersect(work);
    TLayeredImage* copy = document->PreviewCopy();
    const int16_t factor = document->PreviewCopyFactor();
    // The reduced copy serves only when the zoom is a whole multiple of its factor: zoom -4 with
    // factor -2 fits, zoom -3 with factor -2 leaves a remainder of 1 and stays with the full-size
    // planes.
    if (reduced_ != nullptr && copy != nullptr && zoom <= -2 && factor <= -2 && (-zoom) % (-factor) == 0) {
      LongRect scaled;
      ScaleLongRect(scaled, outArea, factor);
      // An area too small to survive the scaling keeps the full-size source, so there are still
      // pixels to sample.
      if (!scaled.IsEmpty()) {
        outArea = scaled;
        planes = copy;
        command = reduced_;
      }
    }
    return;
  }
  // The larger of the cuts beyond the rectangle's edges, the vertical one on a tie.
  LongRect horizontal, vertical;
  // With work rows and columns 100 to 200, a point at h 90, v 150 and an area of rows 140 to 160,
  // columns 80 to 110, the horizontal cut is columns 80 to 100. The vertical one stays empty, so
  // the 20 by 20 cut is used and no pixel of the work rectangle is mixed in.
  if (point.h < work.left) horizontal = {area.top, area.left, area.bottom, std::min(area.right, work.left)};
  else if (point.h >= work.right) horizontal = {area.top, std::max(area.left, work.right), area.bottom, area.right};
  if (point.v < work.top) vertical = {area.top, area.left, std::min(area.bottom, work.top), area.right};
  else if (point.v >= work.bottom) vertical = {std::max(area.top, work.bottom), area.left, area.bottom, area.right};
  const auto size = [](const LongRect& r) {
    return r.IsEmpty() ? int64_t(0) : int64_t(r.bottom - r.top) * int64_t(r.right - r.left);
  };
  outArea = size(horizontal) > size(vertical) ? horizontal : vertical;
}

void TPreviewFilterDialog::BringAreaUpToDate(TImageOpCommand* command, const LongRect& area) {
  if (!command->IsComputed()) {
    // The whole work rectangle is processed with redraw deferred. The cleanup puts the previous
    // setting back on failure, and the lines after Unregister do it on success.
    const bool direct = command->SetDeferRedraw(true);
    FailureCleanup restore([&] { command->SetDeferRedraw(direct); });
    command->ProcessWithProgress(command->WorkRect(), false);
    command->EnsureComputed();
    restore.Unregister();
    command->SetDeferRedraw(direct);
  }
  // Passing the present state keeps a shown result shown and a hidden one hidden.
  command->ProcessWithProgress(area, command->ResultShown());
}

bool TPreviewFilterDialog::SourceForView(TView* view, const LongRect& area, LongPoint point, PreviewSource& source) {
  auto* raster = dynamic_cast<TRasterView*>(view);
  if (raster == nullptr || command_ == nullptr || raster->Document() == nullptr) return false;
  ChoosePreviewSource(raster->Document(), area, point, raster->Zoom(), source.command, source.planes, source.area,
                      source.inside);
  source.mask = raster->TargetMask();
  // Settings changed since the last restart are pushed before sampling.
  if (source.inside && restartPending_) StoreSettings(false, source.command);
  return true;
}

bool TPreviewFilterDialog::SampleColorBeforeAfter(TView* view, const LongRect& area, LongPoint point,
                                                  TColorValue& before, TColorValue& after, bool& hasAfter) {
  // Cleared first, so every early return reports that there is no separate second colour.
  hasAfter = false;
  TProgressSuspension suspended;
  TCancelBlocker noCancel;
  PreviewSource source;
  if (!SourceForView(view, area, point, source)) return false;
  TImageOpCommand* command = source.command;
  TLayeredImage* planes = source.planes;
  const LongRect chosen = source.area;
  const ChannelMaskBits mask = source.mask;
  int16_t alpha = 0;
  bool sampled = false;
  if (source.inside && command->CanProcessRect(chosen)) {
    FailureFrame frame;
    if (frame.Try([&] {
          BringAreaUpToDate(command, chosen);
          const bool shown = command->ResultShown();
          const bool direct = command->SetDeferRedraw(true);
          // If sampling fails halfway, the area returns to the state it was in before the flip,
          // and the redraw setting after it.
          FailureCleanup restore([&] {
            command->ProcessWithProgress(chosen, shown);
            command->SetDeferRedraw(direct);
          });
          // The opposite state is sampled first, so that the second flip both prepares the other
          // sample and leaves the area as it was found.
          command->ProcessWithProgress(chosen, !shown);
          TColorValue other;
          const bool first = planes->AverageColor(chosen, mask, other, alpha);
          command->ProcessWithProgress(chosen, shown);
          TColorValue current;
          const bool second = planes->AverageColor(chosen, mask, current, alpha);
          restore.Unregister();
          command->SetDeferRedraw(direct);
          // With the result shown, the first sample was taken with it hidden and is the colour
          // before; with it hidden, the roles are exchanged.
          before = shown ? other : current;
          after = shown ? current : other;
          sampled = first && second;
        })) {
      frame.Pop();
      if (sampled) hasAfter = true;
      return sampled;
    }
    // A failure ends here as a plain false, with hasAfter still unset.
    frame.Catch();
    frame.Pop();
    return false;
  }
  // Outside the work rectangle, or when the command refuses the area, the planes are sampled as
  // they stand and both colours are the same.
  sampled = planes->AverageColor(chosen, mask, before, alpha);
  after = before;
  return sampled;
}

bool TPreviewFilterDialog::SampleColor(TView* view, const LongRect& area, LongPoint point, TColorValue& colour) {
  TProgressSuspension suspended;
  TCancelBlocker noCancel;
  PreviewSource source;
  if (!SourceForView(view, area, point, source)) return false;
  TImageOpCommand* command = source.command;
  const LongRect chosen = source.area;
  if (source.inside) {
    // A hidden result is brought up to date without asking. A shown one is updated only if the
    // command accepts the area; otherwise the sample comes from what the planes hold now.
    if (!command->ResultShown() || command->CanProcessRect(chosen)) {
      if (!IgnoreFailure([&] { BringAreaUpToDate(command, chosen); })) return false;
    }
  }
  int16_t alpha = 0;
  return source.planes->AverageColor(chosen, source.mask, colour, alpha);
}

