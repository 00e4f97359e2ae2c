#pragma once
// Subtracting a shape from, or intersecting it with, a floating selection
// that holds the view's targets trims the float itself: its mask (or, when
// the mask's bounds change, the whole float cut to them) is exchanged by
// sub-commands, so undo and redo exchange again. A float that loses
// everything is deleted.
#include <cstdint>

#include "imagedata/ChannelMasks.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/MaskSource.h"
#include "imagedata/document/FloatImage.h"
#include "toolbox/LongRect.h"

class TFloatMaskChangeCommand final : public TImageCommand {
 public:
  ~TFloatMaskChangeCommand() override;
  // With dropCutPart (the type lasso's trim) the part cut off the float
  // stays on the image instead of going with it.
  void SetChange(int32_t combineMode, const MaskSourceRef& source, bool dropCutPart);

 protected:
  void Prepare() override;

 private:
  int32_t combineMode_ = 2;
  MaskSourceRef source_;
  bool dropCutPart_ = false;
};

// The part of a float that a trim cuts off, blended into the pixels under
// the float: it stays in the image when the float is later merged or
// removed. Doing, undoing and redoing exchange those pixels' tiles.
class TDropFloatPartCommand final : public TImageCommand {
 public:
  ~TDropFloatPartCommand() override;
  void InitDrop(CommandNumber number, TView* view, const PlaneRef& cutMask);

 protected:
  void Prepare() override;
  void DoImage() override;

 private:
  PlaneRef cutMask_;
  LongRect cutBounds_;
  LongRect alignedRect_;
  ChannelPlanes planes_;
  ChannelMaskBits targets_ = 0;
};

// An exchange with the float over a rectangle, then the float's area drawn
// again and its outline recomputed.
class TFloatPartCommand : public TImageCommand {
 public:
  void InitPart(CommandNumber number, TView* view, const LongRect& rect);

 protected:
  void Refresh();

  LongRect affected_;
  ChannelMaskBits targets_ = 0;
};

class TFloatMaskSwapCommand final : public TFloatPartCommand {
 public:
  ~TFloatMaskSwapCommand() override;
  void SetMask(const PlaneRef& mask) { mask_ = mask; }

 protected:
  void DoImage() override;

 private:
  PlaneRef mask_;
};

class TFloatSwapCommand final : public TFloatPartCommand {
 public:
  ~TFloatSwapCommand() override;
  void SetFloat(const FloatImageRef& floating) { float_ = floating; }

 protected:
  void DoImage() override;

 private:
  FloatImageRef float_;
};

// Mode 2 (subtract) or 3 (intersect).
TFloatMaskChangeCommand* NewFloatMaskChangeCommand(CommandNumber number, TView* view, int32_t combineMode,
                                                   const MaskSourceRef& source, bool dropCutPart = false);
