/*
 * Runs guided fills, deletions and gradients as compound commands built from posted steps. DoIt
 * may invert the selection, works on what is then selected, and takes the inversion back. The
 * steps are kept as pointers, and a null pointer means there is nothing to undo or redo for that
 * step. Undo goes through the work steps backwards and then restores the saved selection; redo
 * replays the kept steps instead of posting new ones.
 */
#include "guided/FillSequence.h"

#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/selection/SelectionModify.h"
#include "painting/FillCommand.h"
#include "editing/SelectionCommands.h"
#include "imageviews/RasterView.h"

namespace {

constexpr CommandNumber kGuidedGradientCommand = kGradientCommand;

}  // namespace

void TInvertingSequence::InvertFirst(bool invert) {
  if (!invert) return;
  // The plane must be fetched before the inversion step, because afterwards the document holds the
  // inverted selection.
  Document()->GetSelectionPlaneRef(before_, false);
  auto* view = static_cast<TRasterView*>(View());
  inversion_ = RunStep([&] { PostInvertSelection(view); });
}

// Undoes the kept step instead of posting a second inversion, so no further step arises.
void TInvertingSequence::InvertBack() {
  if (inversion_ != nullptr) inversion_->UndoIt();
}

// DoIt and RedoIt have already undone the inversion, so undo must not do it again and sets the
// saved plane instead. Without an inversion there is nothing to restore here.
void TInvertingSequence::RestoreSelectionBefore() {
  if (inversion_ == nullptr) return;
  TImageDocument* document = Document();
  document->DropSelection();
  // With no saved plane the document stays without a selection.
  if (before_) document->SetSelection(before_);
  document->SetPendingUpdate();
  document->UpdateSelectionOutline();
}

void TFillSequenceCommand::Init(TRasterView* view, int16_t radius, bool invert, bool erase,
                                const TColorValue& colour, const BlendState& blend, int16_t option) {
  InitCompound(kFillSequenceCommand, view);
  radius_ = radius;
  invert_ = invert;
  erase_ = erase;
  colour_ = colour;
  blend_ = blend;
  option_ = option;
}

void TFillSequenceCommand::DoIt() {
  auto* view = static_cast<TRasterView*>(View());
  InvertFirst(invert_);
  // Tested after the inversion, because inverting can leave nothing selected.
  if (Document()->HasSelection()) {
    // Feathering comes first so that the fill or deletion meets the softened edge; a radius of 0
    // skips it.
    if (radius_ > 0) feather_ = RunStep([&] { PostImageCommand(NewFeatherCommand(view, radius_)); });
    fill_ = RunStep([&] {
      if (erase_) {
        DoDelete(view);
      } else if (TFillCommand* fill = DoColorFill(view, colour_, blend_, option_)) {
        PostImageCommand(fill);
      }
    });
  }
  // Stands outside the test, so the inversion is taken back even when nothing was filled.
  InvertBack();
}

void TFillSequenceCommand::UndoIt() {
  if (fill_ != nullptr) fill_->UndoIt();
  if (feather_ != nullptr) feather_->UndoIt();
  RestoreSelectionBefore();
}

// The feather and fill were made on the inverted selection, so the inversion is redone before them
// and undone after them.
void TFillSequenceCommand::RedoIt() {
  if (Inversion() != nullptr) Inversion()->RedoIt();
  if (feather_ != nullptr) feather_->RedoIt();
  if (fill_ != nullptr) fill_->RedoIt();
  InvertBack();
}

TFillSequenceCommand* NewFillSequenceCommand(TRasterView* view, int16_t radius, bool invert, bool erase,
                                             const TColorValue& colour, const BlendState& blend, int16_t option) {
  return InitializedCommand(new TFillSequenceCommand, [&](TFillSequenceCommand* c) {
    c->Init(view, radius, invert, erase, colour, blend, option);
  });
}

void PostFillSequence(TRasterView* view, int16_t radius, int16_t kind, const TColorValue& colour) {
  const bool invert = kind == 2 || kind == 4;
  const bool erase = kind == 1 || kind == 2;
  const BlendState blend{kBlendNormal, 0, 0, 255};
  PostImageCommand(NewFillSequenceCommand(view, radius, invert, erase, colour, blend, kFillSourceForeground));
}

void TGuidedGradientCommand::Initialize(TRasterView* view, bool invert, LongPoint start, LongPoint end,
                                        const GradientSettings& settings, const BlendState& blend) {
  InitCompound(kGuidedGradientCommand, view);
  invert_ = invert;
  start_ = start;
  end_ = end;
  blend_ = blend;
  // Kept in the shared settings and not in the command: DoIt reads them from there, so it uses
  // whatever they hold at that moment.
  SharedGradientSettings() = settings;
}

void TGuidedGradientCommand::DoIt() {
  auto* view = static_cast<TRasterView*>(View());
  InvertFirst(invert_);
  if (Document()->HasSelection())
    gradient_ = RunStep([&] {
      PostImageCommand(NewGradientCommand(view, start_, end_, SharedGradientSettings(), blend_));
    });
  InvertBack();
}

void TGuidedGradientCommand::UndoIt() {
  if (gradient_ != nullptr) gradient_->UndoIt();
  RestoreSelectionBefore();
}

void TGuidedGradientCommand::RedoIt() {
  if (Inversion() != nullptr) Inversion()->RedoIt();
  if (gradient_ != nullptr) gradient_->RedoIt();
  InvertBack();
}

void InstallGuidedGradient() {
  GetDirectionalGradientServices().makeCommand = [](TRasterView* view, bool outside, LongPoint start, LongPoint end,
                                                    const GradientSettings& settings,
                                                    const BlendState& blend) -> TImageCommand* {
    return InitializedCommand(new TGuidedGradientCommand, [&](TGuidedGradientCommand* c) {
      c->Initialize(view, outside, start, end, settings, blend);
    });
  };
}
