#pragma once
// A document changes its image mode through one undoable command: the new
// channels (or, layer by layer, a whole new layered image) are made once,
// and do, undo and redo exchange them with the document's together with
// the mode, depth, resolution, bounds, channel records, grey range and
// colour table. One subclass per kind of conversion makes and fills the
// new channels of a flat conversion.
#include <array>
#include <cstdint>

#include "color/GrayRange.h"
#include "color/HalftoneScreen.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/ImageMode.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/ChannelInfo.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/modes/ModeConversionSettings.h"
#include "toolbox/LongRect.h"

class TRasterView;

inline constexpr CommandNumber kModeChangeCommand = 5024;

class TModeChangeCommand : public TImageCommand {
 public:
  ~TModeChangeCommand() override;
  // flat = flatten, or the document is flat; the old and new mode, bounds,
  // depth and resolution start as the document's.
  using TImageCommand::Init;
  void Init(TView* view, ImageMode newMode, bool flatten, CommandNumber number = kModeChangeCommand);

  bool IsFlat() const { return flat_; }
  ImageMode OldMode() const { return oldMode_; }
  ImageMode NewMode() const { return newMode_; }
  const LongRect& NewBounds() const { return newBounds_; }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;
  // Makes the destination planes of a flat conversion; ConvertFlat fills them.
  virtual void PrepareFlat() {}
  virtual void ConvertFlat() {}
  virtual void ResetView(TRasterView* view, bool flag);

  // The document's channels from index `from` on, with their records, after
  // the leading planes already made.
  void AppendExtraChannels(int16_t from);
  const PlaneRef& DocumentChannel(int16_t index) const;

  bool flat_ = true;
  ImageMode oldMode_ = kModeRGB, newMode_ = kModeRGB;
  LongRect oldBounds_, newBounds_;
  int16_t oldDepth_ = 8, newDepth_ = 8;
  int32_t oldResolution_ = 0, newResolution_ = 0;
  int16_t oldUnit_ = 1, newUnit_ = 1;
  ChannelPlanes planes_;
  LayeredImageRef layered_;
  int16_t newChannelCount_ = 0;
  std::array<ChannelInfo, kChannelSlotCount> records_{};
  TGrayRange grayRange_;
  std::array<uint8_t, 768> colorTable_{};

 private:
  void ConvertLayers();
  void Install(bool toNew);
  void UpdateViews(bool undo);

  ChannelMaskBits savedTarget_ = 0, savedShown_ = 0;
  int16_t savedAlpha_ = -1;
};

// Grey (or one channel) to bitmap at an output resolution by a method.
class TBitmapModeCommand : public TModeChangeCommand {
 public:
  void InitBitmap(TView* view, Fixed resolution, int16_t unit, int16_t method, const THalftoneScreen& screen);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;

 private:
  Fixed resolution_ = 0;
  int16_t unit_ = 1;
  int16_t method_ = 3;
  int16_t channel_ = 0;
  THalftoneScreen screen_;
};

// Bitmap to greyscale, each ratio x ratio block one grey pixel.
class TBitmapToGrayCommand : public TModeChangeCommand {
 public:
  void InitRatio(TView* view, int16_t ratio);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;

 private:
  int16_t ratio_ = 1;
};

class TGrayscaleModeCommand : public TModeChangeCommand {
 public:
  void InitGray(TView* view, bool keepOne, bool flatten);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;

 private:
  bool keepOne_ = false;
  int16_t kept_ = 0;
};

class TIndexedModeCommand : public TModeChangeCommand {
 public:
  void InitIndexed(TView* view, bool exact, int16_t dither, const std::array<uint8_t, 768>& table);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;

 private:
  bool exact_ = false;
  int16_t dither_ = kDiffusionDither;
};

class TGrayToIndexedCommand : public TModeChangeCommand {
 public:
  void InitGrayToIndexed(TView* view);

 protected:
  void ConvertFlat() override;
};

class TRGBModeCommand : public TModeChangeCommand {
 public:
  void InitRGB(TView* view, bool flatten);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;
};

// 16 bits per channel to 8: the high byte of every sample.
class TSameModeCommand : public TModeChangeCommand {
 public:
  void InitSame(TView* view);

 protected:
  void PrepareFlat() override;
  void ConvertFlat() override;
};

// The cube table of pattern-dithered indexed images: the screen dither's
// palette index to the system palette's entry.
uint8_t CubeIndexToTableEntry(int32_t index);
