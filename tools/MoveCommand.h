#pragma once
// The command behind every move of image content by an offset: the selected
// pixels (lifted into a float first), the selection outline alone, the
// current layer with the layers linked to it, or, in a flat image or a
// single-channel target, the target channels shifted inside the image.
// Moves of the same thing one after another merge into one command.
#include <cstdint>
#include <vector>

#include "imagedata/ChannelMasks.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "toolbox/LongRect.h"

class TImageDocument;
class TRasterView;

inline constexpr CommandNumber kMoveCommand = 5002;
inline constexpr CommandNumber kDuplicateMoveCommand = 5003;
inline constexpr CommandNumber kMoveOutlineCommand = 5005;
inline constexpr FourCharCode kMoveCommandClassID = FourCC("move");

class TMoveCommand : public TImageCommand {
 public:
  ~TMoveCommand() override;
  FourCharCode GetClassID() const override { return kMoveCommandClassID; }
  void DoIt() override;

  void InitMove(TView* view, LongPoint offset, bool outlineOnly, bool duplicate, bool drawAtOnce);
  // Adds a further offset to this performed move; false when the caller
  // must make a new command instead.
  bool Extend(LongPoint delta, bool outlineOnly, bool drawAtOnce);

  LongPoint Offset() const { return offset_; }
  bool OutlineOnly() const { return outlineOnly_; }
  bool LeavesImage() const { return leavesImage_; }
  bool MovesLayers() const { return movesLayers_; }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;

 private:
  // The selection's area after a move by the offset, clipped to the image;
  // leaves: no selected pixel lands inside.
  void ComputeMovedArea(LongPoint offset, bool clipFirst, LongRect& area, bool& leaves) const;
  void OffsetLayers(LongPoint offset);
  void ShiftPlanes();
  void DrawMovedAreaNow(const LongRect& area);
  // The current layer and the layers linked with it, in index order.
  std::vector<int16_t> LayersThatMove() const;

  bool hasSelection_ = false;
  LongPoint offset_;
  bool outlineOnly_ = false;
  bool duplicate_ = false;
  MessageNumber operationName_ = 0;
  LongRect selectionArea_;
  LongRect movedArea_;
  bool leavesImage_ = false;
  bool floatHoldsTarget_ = false;
  ChannelMaskBits channelMask_ = 0;
  bool drawAtOnce_ = false;
  bool movesLayers_ = false;
  ChannelPlanes sourcePlanes_;
  ChannelPlanes shiftedPlanes_;
  std::vector<int16_t> layerList_;
  int16_t shiftedPlaneCount_ = 0;
};

TMoveCommand* NewMoveCommand(TView* view, LongPoint offset, bool outlineOnly, bool duplicate, bool drawAtOnce);

// The view moves whole layers: a layered document whose layer channels are
// all targeted.
bool TargetsWholeLayer(const TImageDocument* document, ChannelMaskBits channelMask);

// The view's last command when it is a performed move, else none.
TMoveCommand* LastPerformedMove(TView* view);
