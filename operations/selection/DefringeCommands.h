#pragma once
// Taking the old background's colours off an object's edge: Defringe gives
// the pixels within a width of the edge the colours of the nearest pixels
// further inside; the three matte commands undo the blending of edge pixels
// with black, grey or white by dividing by their coverage. Each works on the
// floating selection when it holds the targeted channels (its mask is the
// coverage), otherwise on the current layer (its transparency is). The new
// planes are made once; doing, undoing and redoing exchange them with the
// image's.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "pixels/BlendRoutines.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/LongRect.h"

inline constexpr CommandNumber kMattingMenuCommand = 2700;
inline constexpr CommandNumber kRemoveBlackMatteCommand = 2701;
inline constexpr CommandNumber kRemoveGreyMatteCommand = 2702;
inline constexpr CommandNumber kRemoveWhiteMatteCommand = 2703;

// The new planes are computed by Prepare into saved_; DoImage exchanges.
class TChannelExchangeCommand : public TImageCommand {
 public:
  ~TChannelExchangeCommand() override;

 protected:
  void DoImage() override;

  ChannelMaskBits channels_ = 0;
  ChannelPlanes saved_;
  LongRect area_;
  bool onFloat_ = false;
};

class TDefringeCommand final : public TChannelExchangeCommand {
 public:
  void SetDefringe(int16_t width, ErrorCode errorCode, ChannelMaskBits targets, bool onFloat);

 protected:
  void Prepare() override;

 private:
  void PrepareFloat();
  void PrepareLayer();

  int16_t width_ = 1;
  ErrorCode errorCode_ = 0;
};

// A matte routine: source, destination, coverage, rows, columns and the
// three row strides.
using MatteRemoval = CoverageRoutine*;

class TMatteCommand final : public TChannelExchangeCommand {
 public:
  void SetRoutines(MatteRemoval first, MatteRemoval other, MatteRemoval beyond, ChannelMaskBits targets);

 protected:
  void Prepare() override;

 private:
  MatteRemoval routines_[3] = {};
};

// The float form when `onFloat`, else the layer form (which keeps the
// layer's saved planes through a channel snapshot).
TDefringeCommand* NewDefringeFloatCommand(CommandNumber number, TView* view, int16_t width, ErrorCode errorCode);
TDefringeCommand* NewDefringeLayerCommand(CommandNumber number, TView* view, int16_t width, ErrorCode errorCode);
// 2701 black, 2702 grey, 2703 white; in a Lab document the a and b
// channels always take the grey form.
TMatteCommand* NewMatteCommand(CommandNumber number, TView* view);
