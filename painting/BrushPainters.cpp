/*
 * Makes the painters for brush strokes and pairs each stroke kind with its command number, failure
 * message, factory and repeat interval. A factory receives only the setup, so the pencil's
 * auto-erase option reaches it through a file-level flag that has to be set before the painter is
 * made. The painter keeps its own copy and uses it at the first sample to choose between
 * foreground and background.
 */
#include "painting/BrushPainters.h"

#include "imagedata/document/ImageDocument.h"
#include "painting/RetouchPainters.h"
#include "painting/SavedImagePainters.h"
#include "painting/StrokeApplier.h"
#include "editing/MouseSample.h"
#include "imageviews/RasterView.h"

namespace {

bool gPencilAutoErase = false;

constexpr uint16_t kFailureMessageList = 1001;

}  // namespace

void SetPencilAutoErase(bool on) { gPencilAutoErase = on; }

void TPencilPainter::StrokeStartHook(const MouseSample& first) {
  const bool shiftLine = Applier() != nullptr && !Applier()->IsFresh() && first.modifiers.shift;
  // A shift-click that continues an earlier stroke leaves before the colour choice is reset, so
  // the painter's background setting stays as it was.
  if (shiftLine) return;
  SetUseBackground(false);
  if (!autoErase_) return;
  // Image points count 32nds of a pixel and the shift rounds down: 100 gives 3, while -1 gives -1
  // and not 0, so a press just above or left of the origin is not taken for the first pixel.
  const LongPoint pixel{first.imagePoint.v >> 5, first.imagePoint.h >> 5};
  TImageDocument* document = Document();
  if (!document->BoundsRef().ContainsPoint(pixel)) return;
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!ChannelInMask(c, TargetMask()) || !planes.Holds(c)) continue;
    // One differing channel is enough to keep the foreground chosen above.
    if (planes[c]->GetPixel(pixel.v, pixel.h) != View()->ForegroundFillValue(c)) return;
  }
  SetUseBackground(true);
}

TPainter* NewPencilPainter(const PainterSetup& setup) {
  TPencilPainter* painter = MakePainter<TPencilPainter>(setup);
  painter->SetAutoErase(gPencilAutoErase);
  return painter;
}
TPainter* NewPaintbrushPainter(const PainterSetup& setup) { return MakePainter<TPaintbrushPainter>(setup); }
TPainter* NewAirbrushEraserPainter(const PainterSetup& setup) { return MakePainter<TAirbrushEraserPainter>(setup); }
TPainter* NewEraseToSavedPainter(const PainterSetup& setup) { return MakePainter<TEraseToSavedPainter>(setup); }
TPainter* NewBlockEraserPainter(const PainterSetup& setup) { return MakePainter<TBlockEraserPainter>(setup); }
TPainter* NewBlockEraseToSavedPainter(const PainterSetup& setup) {
  return MakePainter<TBlockEraseToSavedPainter>(setup);
}

PaintStrokeSpec PaintStrokeSpecFor(PaintStrokeKind kind) {
  auto message = [](uint16_t item) { return MakeMessage(kFailureMessageList, item); };
  switch (kind) {
    case PaintStrokeKind::kPencil: return {5009, message(14), NewPencilPainter, 0};
    case PaintStrokeKind::kPaintbrush: return {5010, message(15), NewPaintbrushPainter, 0};
    case PaintStrokeKind::kEraserPaintbrush: return {5021, message(27), NewPaintbrushPainter, 0};
    case PaintStrokeKind::kEraserAirbrush: return {5021, message(27), NewAirbrushEraserPainter, 6};
    case PaintStrokeKind::kEraserPencil:
      // NewPencilPainter would copy the pencil's auto-erase flag; made directly, this painter
      // keeps auto-erase off.
      return {5021, message(27), [](const PainterSetup& s) -> TPainter* { return MakePainter<TPencilPainter>(s); },
              0};
    case PaintStrokeKind::kEraserBlock: return {5021, message(27), NewBlockEraserPainter, 0};
    case PaintStrokeKind::kEraseToSavedPaintbrush: return {5022, message(28), NewEraseToSavedPainter, 0};
    case PaintStrokeKind::kEraseToSavedAirbrush: return {5022, message(28), NewEraseToSavedPainter, 6};
    case PaintStrokeKind::kEraseToSavedPencil: return {5022, message(28), NewEraseToSavedPainter, 0};
    case PaintStrokeKind::kEraseToSavedBlock: return {5022, message(28), NewBlockEraseToSavedPainter, 0};
    case PaintStrokeKind::kSharpen: return {5013, message(18), NewSharpenPainter, 0};
    case PaintStrokeKind::kSmudge: return {5014, message(21), NewSmudgePainter, 0};
  }
  // Reached only by a value outside the enumerators, which then paints as the paintbrush.
  return {5010, message(15), NewPaintbrushPainter, 0};
}
