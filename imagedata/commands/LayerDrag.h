#pragma once
// Copying a layer or an image from one document window into another: the
// drop tests the Layers palette and the move tool ask while tracking, Drag
// Layer (a copy of a layer as a new layer of the target), the copy Duplicate
// Layer makes, and Drag Selection and Drag Image (a copy as a floating
// selection of the target).
#include <cstdint>

#include "framework/commands/Command.h"
#include "imagedata/commands/FloatCommands.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TNewLayerCommand;
class TView;
struct SheetOptions;

inline constexpr CommandNumber kDuplicateLayerCommand = 1135;
inline constexpr CommandNumber kDragLayerCommand = 5057;

// A layer or image may be dropped on the target: not the locked scratch
// palette, a source of at most 8 bits per channel, and a target that can
// take a layer and targets its composite.
bool CanDropImageOn(TView* source, int16_t layer, TView* target);
// The floating selection may be copied: another view, not the locked
// scratch palette, both documents of at most 8 bits per channel.
bool CanCopyLayerBetween(TView* source, TView* target);

// A New Layer command numbered as given that inserts a copy of the source's
// layer (any layer of a flat image: the image) into the target at the index
// (-1: on top). Without options the copy takes the layer's own (defaults for
// a plain layer) under a name new to the target. Between documents of other
// sizes the layer's content is centred on the point, unless Alt is held.
TNewLayerCommand* NewLayerCopyCommand(CommandNumber number, TView* source, int16_t layer, TView* target,
                                      int16_t insertIndex, LongPoint point, const SheetOptions* options);
// Drag Layer onto a point of the target; false (nothing posted) when it
// cannot be dropped there.
bool DoDragLayer(TView* source, int16_t layer, TView* target, LongPoint point);
// The copy Duplicate Layer posts, centred in the target.
void DuplicateLayerInto(TView* source, int16_t layer, TView* target, int16_t insertIndex,
                        const SheetOptions& options);

inline constexpr CommandNumber kDragSelectionCommand = 5055;
inline constexpr CommandNumber kDragImageCommand = 5056;

// Drag Selection (the source has a selection) or Drag Image: a copy of what
// the source view would copy becomes a floating selection of the target,
// centred on the point between documents of other sizes unless Alt is held.
class TDragImageCommand : public TLayerCommand {
 public:
  ~TDragImageCommand() override;
  // With ownsSource the command frees the source document (and its views)
  // when it goes.
  void InitDragImage(TView* source, TView* target, LongPoint point, bool ownsSource);

 protected:
  void BuildFloat() override;

 private:
  TView* source_ = nullptr;
  TImageDocument* sourceDocument_ = nullptr;
  LongPoint point_;
  bool ownsSource_ = false;
};

// Drag Selection or Drag Image onto a point of the target; false (nothing
// posted) when the copy cannot go there.
bool DoDragImage(TView* source, TView* target, LongPoint point, bool ownsSource);
