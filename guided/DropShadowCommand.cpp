#include "guided/DropShadowCommand.h"

#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardCommands.h"
#include "framework/commands/ClipboardHandler.h"
#include "imagedata/commands/CopySource.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/commands/MaskSource.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"
#include "painting/FillCommand.h"
#include "toolbox/Failure.h"
#include "tools/MoveCommand.h"

namespace {

// The copied shape as a fill mask: the copy's mask, or its whole rectangle
// when every pixel was taken whole.
class TCopyMaskSource final : public TMaskSource {
 public:
  TCopyMaskSource(const LongRect& rect, const PlaneRef& mask) : rect_(rect), mask_(mask) {}
  void GetMaskBounds(LongRect& rect) const override { rect = rect_; }
  void RenderMaskInto(const PlaneRef& plane) const override {
    plane->FillAll(0);
    if (mask_)
      mask_->CopyOverlapTo(plane, rect_, false);
    else
      plane->FillRect(rect_.Intersect(plane->Bounds()), 255);
  }

 private:
  LongRect rect_;
  PlaneRef mask_;
};

}  // namespace

TDropShadowCommand::~TDropShadowCommand() {
  // The copy step alone answers for the clip it made.
  ForgetOldClipboardView();
  for (TImageCommand* step : steps_) step->Free();
}

void TDropShadowCommand::InitDropShadow(TView* view, LongPoint offset, const BlendState& state) {
  InitForView(kDropShadowCommand, view, true, true);
  // Its copy puts a clip on the clipboard: the handler commits the command
  // before that clip goes.
  SetChangesClipboard(true);
  view_ = view;
  offset_ = offset;
  state_ = state;
}

template <class Make>
void TDropShadowCommand::Perform(Make make) {
  TImageCommand* step = make();
  FailureCleanup freeStep([&] { step->Free(); });
  // Performed for the same handler, which then owns the copy's clip.
  step->SetPerformer(GetPerformer());
  step->DoIt();
  freeStep.Unregister();
  steps_.push_back(step);
}

void TDropShadowCommand::UndoSteps() {
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->UndoIt();
}

void TDropShadowCommand::DoImage() {
  TView* view = view_;
  FailureCleanup takeBack([&] {
    // What was performed is taken back; the failure passes on.
    PasteInPlaceFlag() = false;
    UndoSteps();
    for (TImageCommand* step : steps_) step->Free();
    steps_.clear();
  });
  // The paste below lands where the copy came from.
  RememberedCopyRect() = LongRect{0, 0, 0, 0};
  PasteInPlaceFlag() = true;
  Perform([&] { return NewCopyCommand(view); });
  // The copy is the shadow's own, not one the person made.
  GetClipboardHandler().MarkClipForOwnSteps();
  BuildShadow();
  takeBack.Unregister();
}

void TDropShadowCommand::BuildShadow() {
  TView* view = view_;
  TImageDocument* document = Document();

  LongRect rect;
  PlaneRef mask;
  ChannelPlanes planes;
  GetCopySource(view, rect, mask, planes);
  MaskSourceRef shape(new TCopyMaskSource(rect, mask));

  Perform([&]() -> TImageCommand* {
    const TLayeredImage* image = document->GetLayeredImage();
    const bool flat = image->HasNoLayers();
    const int16_t index = flat ? 1 : int16_t(image->GetCurrentLayerIndex() + 1);
    SheetOptions options;
    MakeDefaultLayerName(options, index, image->IsBackgroundPlain());
    options.SetName(CountedString(kDropShadowLayerName));
    // The shadow's opacity is the layer's: the copy pasted over the shadow
    // then covers it wholly where the two overlap.
    options.opacity = state_.opacity;
    const uint8_t groupFlag = !flat && index < image->CountLayers() ? image->GetLayerListFlag(index) : 0;
    return NewAddLayerCommand(view, &options, groupFlag, index, false, false);
  });

  BlendState fill;
  fill.mode = kBlendNormal;
  fill.protectTransparency = 0;
  fill.optionFlag = 1;
  fill.opacity = 255;
  Perform([&] { return NewFillCommand(kSelectionFillCommand, view, fill, kFillSourceForeground, shape, 0); });
  Perform([&] { return NewMoveCommand(view, offset_, false, false, true); });
  Perform([&] { return NewPasteCommand(view, PasteKind::kInto, kPasteIntoCommand); });
  Perform([&] { return NewDeselectCommand(document, false); });
}

void TDropShadowCommand::UndoImage() { UndoSteps(); }

// The copy stays on the clipboard; the other steps are made again from
// the document as the undo left it, as the first time.
void TDropShadowCommand::RedoImage() {
  if (steps_.empty()) {
    DoImage();
    return;
  }
  while (steps_.size() > 1) {
    steps_.back()->Free();
    steps_.pop_back();
  }
  FailureCleanup takeBack([&] {
    PasteInPlaceFlag() = false;
    while (steps_.size() > 1) {
      steps_.back()->UndoIt();
      steps_.back()->Free();
      steps_.pop_back();
    }
  });
  PasteInPlaceFlag() = true;
  BuildShadow();
  takeBack.Unregister();
}

void TDropShadowCommand::CommitImage() {
  for (TImageCommand* step : steps_) step->Commit();
}

void PostDropShadowCommand(TView* view, LongPoint offset, const BlendState& state) {
  PostImageCommand(InitializedCommand(new TDropShadowCommand,
                                      [&](TDropShadowCommand* c) { c->InitDropShadow(view, offset, state); }));
}
