#pragma once
// The selection edits that layer and float commands chain in front of their
// own work: Deselect (commits any float, then keeps and clears the
// selection) and Delete (clears the selected pixels of the target, then
// deselects), and the cleared copy of a target area that both Delete and
// lifting a selection into a float exchange with the target.
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/FloatImage.h"

inline constexpr CommandNumber kDeselectCommand = 5001;
inline constexpr CommandNumber kDeleteCommand = 106;

// Deselect: keeps the selection and drops it; undo puts it back. It causes
// no change of the document's pixels.
class TDeselectCommand : public TImageCommand {
 public:
  ~TDeselectCommand() override;

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  PlaneRef saved_;
};

// Deselect under the number given (0: a sub-command without one), with the
// Defloat command (growth allowed as given) first.
TDeselectCommand* NewDeselectCommandNumbered(TImageDocument* document, bool mayGrow, CommandNumber number);
// The same numbered 5001.
TDeselectCommand* NewDeselectCommand(TImageDocument* document, bool mayGrow);

// Takes the floating selection away: the pixels under it come back and the
// float goes; undo puts the float back and blends it over them again.
class TFloatDeleteCommand : public TImageCommand {
 public:
  ~TFloatDeleteCommand() override;
  void InitFloatDelete(TImageDocument* document, const LongRect& area);

 protected:
  void DoImage() override;
  void UndoImage() override;

 private:
  LongRect area_;
  ChannelMaskBits mask_ = 0;
  FloatImageRef float_;
  ChannelPlanes backup_;
};

TFloatDeleteCommand* NewFloatDeleteCommand(TImageDocument* document, const LongRect& area);

// Delete: when, as it runs, the floating selection holds exactly the target
// channels it is taken away (a float delete sub-command); otherwise a float
// is merged and the selected pixels of the target are cleared. Then the
// selection is kept and cleared.
class TDeleteCommand : public TImageCommand {
 public:
  ~TDeleteCommand() override;
  void InitDelete(TView* view, const LongRect* area);

  bool DeletesFloat() const { return floatDelete_; }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override { DoImage(); }

 private:
  void SwapCleared();

  ChannelPlanes cleared_;
  ChannelMaskBits mask_ = 0;
  LongRect area_;
  bool hasArea_ = false;
  bool floatDelete_ = false;
  PlaneRef kept_;
};

// Delete over the area (none: the selection), deselecting after it.
TDeleteCommand* NewDeleteAndDeselectCommand(TView* view, const LongRect* area);

// New planes over the document bounds ∩ area ∩ the erase mask's bounds for
// the channels of the mask (and the transparency when the target has usable
// transparency) holding the target with the masked pixels cleared to the
// channels' erase values (0 for transparency). No erase mask clears the
// whole area. The target is not changed.
void ClearLayerArea(TImageDocument& document, ChannelMaskBits mask, ChannelPlanes& out, const PlaneRef& eraseMask,
                    const LongRect* area);
