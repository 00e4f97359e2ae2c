#pragma once
// Erase All: the whole current layer (or the target channels) cleared to
// transparency where the layer has it, else to the background value, after
// the person confirms it.
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"

inline constexpr CommandNumber kEraseAllCommand = 5023;

class TRasterView;

class TEraseAllCommand : public TImageCommand {
 public:
  ~TEraseAllCommand() override;
  void InitEraseAll(TView* view);

  ChannelMaskBits Mask() const { return mask_; }

 protected:
  void Prepare() override;
  // Exchanges the cleared planes with the layer's channels; undo and redo
  // exchange them again.
  void DoImage() override;

 private:
  ChannelMaskBits mask_ = 0;
  ChannelPlanes cleared_;
};

TEraseAllCommand* NewEraseAllCommand(TView* view);

// The alert that asks before erasing with this target: 3013 (the composite
// of a layer without transparency), 3014 (with transparency), 3015 (one
// channel, or any channel of a multichannel image), 3016 (several).
int16_t EraseAllAlertFor(const TImageDocument& document, ChannelMaskBits mask);

// Asks with the alert for the view's target and posts Erase All when the
// person answers with the first item.
void DoEraseAll(TView* view);
