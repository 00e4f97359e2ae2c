#pragma once
// The selection edits that layer and float commands chain in front of their
// own work: Deselect (commits any float, then keeps and clears the
// selection) and Delete (clears the selected pixels of the target, then
// deselects), and the cleared copy of a target area that both Delete and
// lifting a selection into a float exchange with the target.
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"

inline constexpr CommandNumber kDeselectCommand = 5001;
inline constexpr CommandNumber kDeleteCommand = 106;

class TDeselectCommand : public TImageCommand {
 public:
  ~TDeselectCommand() override;

 protected:
  // Exchanges the document's selection with the one kept (none at first).
  void DoImage() override;

 private:
  PlaneRef kept_;
};

// Deselect with the Defloat command (growth allowed as given) first.
TDeselectCommand* NewDeselectCommand(TImageDocument* document, bool mayGrow);

class TDeleteCommand : public TImageCommand {
 public:
  ~TDeleteCommand() override;
  void InitDelete(TView* view, const LongRect* area);

 protected:
  void Prepare() override;
  // Exchanges the cleared area with the target.
  void DoImage() override;

 private:
  ChannelPlanes cleared_;
  ChannelMaskBits mask_ = 0;
  LongRect area_;
  bool hasArea_ = false;
};

// Delete over the area (none: the selection), its chain ending with
// Deselect.
TDeleteCommand* NewDeleteAndDeselectCommand(TView* view, const LongRect* area);

// New planes over the document bounds ∩ area ∩ the erase mask's bounds for
// the channels of the mask (and the transparency when the target has usable
// transparency) holding the target with the masked pixels cleared to the
// channels' erase values (0 for transparency). The target is not changed.
void ClearLayerArea(TImageDocument& document, ChannelMaskBits mask, ChannelPlanes& out, const PlaneRef& eraseMask,
                    const LongRect* area);
