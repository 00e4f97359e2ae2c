#pragma once
// The brush painters and the painter factories the brush tools hand to
// RunPaintStroke: the pencil (hard, with auto-erase), the paintbrush, the
// airbrush eraser, the erase-to-saved painters and the block erasers.
#include "painting/StrokePainter.h"
#include "toolbox/Failure.h"

class TPencilPainter : public TStrokePainter {
 public:
  void SetAutoErase(bool on) { autoErase_ = on; }
  // Decides auto-erase from the first sample: a stroke that starts on the
  // foreground colour in every targeted channel paints the background.
  void StrokeStartHook(const MouseSample& first) override;
  // The pencil's edges are always hard.
  bool AllowsSoftPainting() override { return false; }

 private:
  bool autoErase_ = false;
};

class TPaintbrushPainter : public TStrokePainter {};

class TAirbrushEraserPainter : public TStrokePainter {};

// Makes a painter: (command number, message number, view, tool, pressure
// stroke).
using PainterFactory = TPainter* (*)(const PainterSetup& setup);

// Read by the pencil factory: the pencil's 'auto' option at the stroke's start.
void SetPencilAutoErase(bool on);

TPainter* NewPencilPainter(const PainterSetup& setup);
TPainter* NewPaintbrushPainter(const PainterSetup& setup);
TPainter* NewAirbrushEraserPainter(const PainterSetup& setup);
TPainter* NewEraseToSavedPainter(const PainterSetup& setup);
TPainter* NewBlockEraserPainter(const PainterSetup& setup);
TPainter* NewBlockEraseToSavedPainter(const PainterSetup& setup);

// What a brush tool passes to RunPaintStroke.
struct PaintStrokeSpec {
  int16_t command;
  MessageNumber message;
  PainterFactory factory;
  int16_t repeatInterval;  // ticks; 0: no repetition while the pointer rests
};

enum class PaintStrokeKind {
  kPencil,
  kPaintbrush,
  kEraserPaintbrush,  // eraser mode 1
  kEraserAirbrush,    // mode 2
  kEraserPencil,      // mode 3
  kEraserBlock,       // mode 4
  kEraseToSavedPaintbrush,
  kEraseToSavedAirbrush,
  kEraseToSavedPencil,
  kEraseToSavedBlock,
  kSharpen,
  kSmudge,
};
PaintStrokeSpec PaintStrokeSpecFor(PaintStrokeKind kind);

// Makes a painter of the class through its factory setup: initialised, or
// freed when the initialisation fails.
template <class Painter>
Painter* MakePainter(const PainterSetup& setup) {
  auto* painter = new Painter;
  FailureCleanup freeIt([painter] { painter->Free(); });
  painter->Initialize(setup);
  freeIt.Unregister();
  return painter;
}
