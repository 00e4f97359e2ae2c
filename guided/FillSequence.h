#pragma once
// The guided fill and gradient sequences: one undoable command each that
// may invert the selection, feather it, fill, delete or lay a gradient, and
// invert back, every step posted through the queue and kept for undo.
#include <cstdint>

#include "color/ColorValue.h"
#include "guided/GuideCompoundCommands.h"
#include "imagedata/TiledPlane.h"
#include "painting/Gradient.h"

constexpr CommandNumber kFillSequenceCommand = 20002;

// A sequence that inverts keeps the selection it found, and its undo puts
// that selection back once the steps are taken back.
class TInvertingSequence : public TGuideCompoundCommand {
 protected:
  // Runs the inversion step (when invert is set), noting the selection.
  void InvertFirst(bool invert);
  // The selection from before comes back after the steps were done.
  void InvertBack();
  // After the steps were undone.
  void RestoreSelectionBefore();
  TUndoableCommand* Inversion() const { return inversion_; }

 private:
  TUndoableCommand* inversion_ = nullptr;
  PlaneRef before_;
};

// The fill sequence: with invert set it works on the area outside the
// selection, and the selection from before comes back at the end.
class TFillSequenceCommand final : public TInvertingSequence {
 public:
  using TInvertingSequence::Init;
  void Init(TRasterView* view, int16_t radius, bool invert, bool erase, const TColorValue& colour,
            const BlendState& blend, int16_t option);
  void DoIt() override;
  void UndoIt() override;
  void RedoIt() override;

 private:
  int16_t radius_ = 0;
  bool invert_ = false;
  bool erase_ = false;
  TColorValue colour_;
  BlendState blend_;
  int16_t option_ = 0;
  TUndoableCommand* feather_ = nullptr;
  TUndoableCommand* fill_ = nullptr;
};

TFillSequenceCommand* NewFillSequenceCommand(TRasterView* view, int16_t radius, bool invert, bool erase,
                                             const TColorValue& colour, const BlendState& blend, int16_t option);
// Kinds: 1 delete the selection, 2 delete outside it, 4 fill outside it,
// any other fill the selection; each after feathering by the radius.
void PostFillSequence(TRasterView* view, int16_t radius, int16_t kind, const TColorValue& colour);

// The directional gradient of the guided face: around the gradient the
// selection may be inverted and taken back.
class TGuidedGradientCommand final : public TInvertingSequence {
 public:
  void Initialize(TRasterView* view, bool invert, LongPoint start, LongPoint end, const GradientSettings& settings,
                  const BlendState& blend);
  void DoIt() override;
  void UndoIt() override;
  void RedoIt() override;

 private:
  bool invert_ = false;
  LongPoint start_, end_;
  BlendState blend_;
  TUndoableCommand* gradient_ = nullptr;
};

// Hands the directional gradient the guided command (at start-up).
void InstallGuidedGradient();
