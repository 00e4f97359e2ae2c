#pragma once
// Defloat: commits the floating selection before an edit. The float's
// pixels already are in the target, so the command only takes the float
// and its backup planes out of the image and turns its shape into the
// selection; when the float reaches beyond the image over a layer whose
// transparency it may change, the layer's saved planes grow to keep the
// outside parts.
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/FloatImage.h"

inline constexpr CommandNumber kDefloatCommand = 5008;

class TDefloatCommand : public TImageCommand {
 public:
  ~TDefloatCommand() override;
  void InitDefloat(TImageDocument* document, bool mayGrow);
  // The layer's saved planes were exchanged with grown ones.
  bool Grew() const { return grow_; }

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;

 private:
  bool grow_ = false;
  ChannelPlanes grown_;
  PlaneRef grownMask_;
  ChannelPlanes backup_;
  FloatImageRef float_;
};

TDefloatCommand* NewDefloatCommand(TImageDocument* document, bool mayGrow);

// Planes for the layer that cover its content and the float's parts outside
// the image, the float blended into those parts; otherwise the layer's
// saved planes (or nothing when the float's planes miss a layer channel).
void GrowLayerForFloat(const SheetRef& layer, TFloatImage& floatImage, TImageDocument& document,
                       ChannelPlanes& planes);
